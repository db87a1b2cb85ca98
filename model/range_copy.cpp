/*
 * Copies byte ranges from one source descriptor, first with copy_file_range. Once the kernel
 * refuses it for these files, the copy goes through one lazily allocated 1 MiB buffer, for the
 * rest of that call and every later one. Both paths advance the offsets by what each call really
 * moved, so short transfers simply loop. Reaching the source's end early is recorded through
 * `sourceEnded` instead of failing with an errno.
 */
#include "range_copy.h"

#include "retrying_io.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <unistd.h>

namespace sbf {
namespace {

// Large enough that the calls cost little beside the copying.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
// copy_file_range moves at most this much per call anyway.
constexpr std::uint64_t kLargestCall = std::uint64_t{1} << 30;

// Errors meaning copy_file_range cannot serve these files; any other errno is a real failure.
bool refusedByKernel(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

} // namespace

RangeCopier::RangeCopier(int sourceFd, CopyMethod method) : fd_(sourceFd), method_(method) {}

// Clearing errno lets the caller tell a short source from an I/O error, as both return false.
bool RangeCopier::sourceEnded(std::uint64_t at)
{
    changed_ = true;
    changedAt_ = at;
    errno = 0;
    return false;
}

bool RangeCopier::copy(int out, std::uint64_t to, std::uint64_t from, std::uint64_t length)
{
    while (length > 0 && method_ == CopyMethod::Kernel) {
        // Explicit offsets leave both descriptors' file positions untouched.
        auto in = static_cast<off_t>(from);
        auto at = static_cast<off_t>(to);
        const ssize_t n = retryInterrupted([&] {
            // A 3 GiB length, for example, takes at least three calls.
            return ::copy_file_range(fd_, &in, out, &at, static_cast<std::size_t>(std::min(length, kLargestCall)), 0);
        });
        if (n < 0) {
            if (!refusedByKernel(errno))
                return false;
            // Refused for these files (other file systems, an old kernel):
            // the buffer does the rest, and every later copy.
            method_ = CopyMethod::Buffered;
            // The offsets already advanced let `copyBuffered` continue exactly where the kernel
            // stopped.
            break;
        }
        if (n == 0)
            return sourceEnded(from);
        from += static_cast<std::uint64_t>(n);
        to += static_cast<std::uint64_t>(n);
        length -= static_cast<std::uint64_t>(n);
    }
    return length == 0 || copyBuffered(out, to, from, length);
}

std::optional<std::size_t> RangeCopier::readAt(std::uint64_t from, std::span<std::uint8_t> dst) const
{
    return readFullyAt(fd_, from, dst);
}

bool RangeCopier::copyBuffered(int out, std::uint64_t to, std::uint64_t from, std::uint64_t length)
{
    // Allocated on the first buffered copy only; failure reports `ENOMEM`.
    if (buffer_.empty()) {
        try {
            buffer_.resize(kBufferBytes);
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            return false;
        }
    }
    while (length > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), length));
        // `pread` may return fewer bytes than `want`; only those are written before looping.
        const ssize_t got = retryInterrupted([&] { return ::pread(fd_, buffer_.data(), want, static_cast<off_t>(from)); });
        if (got < 0)
            return false;
        if (got == 0)
            return sourceEnded(from);
        if (!writeFullyAt(out, to, {buffer_.data(), static_cast<std::size_t>(got)}))
            return false;
        from += static_cast<std::uint64_t>(got);
        to += static_cast<std::uint64_t>(got);
        length -= static_cast<std::uint64_t>(got);
    }
    return true;
}

} // namespace sbf
