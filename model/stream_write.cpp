/*
 * Writes a list of byte runs to a descriptor strictly in order, with no seeking. A run is one of
 * three kinds: bytes in memory, which go out in pieces of at most 1 MiB; a run with neither bytes
 * nor a file place, which is written as zeros from a shared 64 KiB buffer; and a file range, which
 * the RangeCopier reads into a 1 MiB buffer that is allocated at first need. Failure returns false
 * with errno set.
 */
#include "stream_write.h"

#include "range_copy.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <unistd.h>
#include <vector>

namespace sbf {
namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;

// A write interrupted by a signal is retried and short writes continue from where they stopped. A
// write that returns 0 would loop forever, so it is reported as EIO.
bool writeAll(int fd, const std::uint8_t* bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool writeRunsToStream(int fd, std::span<const ByteRun> runs, RangeCopier* source)
{
    static const std::vector<std::uint8_t> zeros(64 * 1024, 0);
    std::vector<std::uint8_t> buffer;
    for (const ByteRun& run : runs) {
        if (run.bytes) {
            for (std::uint64_t at = 0; at < run.length; at += kChunk)
                if (!writeAll(fd, run.bytes + at, static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, run.length - at))))
                    return false;
            continue;
        }
        if (!run.inFile()) {
            for (std::uint64_t left = run.length; left > 0;) {
                const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), left));
                if (!writeAll(fd, zeros.data(), take))
                    return false;
                left -= take;
            }
            continue;
        }
        // A run that lives in the file needs a copier to read it; without one the call fails with
        // EINVAL.
        if (!source) {
            errno = EINVAL;
            return false;
        }
        if (buffer.empty()) {
            try {
                buffer.resize(kChunk);
            } catch (const std::bad_alloc&) {
                errno = ENOMEM;
                return false;
            }
        }
        for (std::uint64_t at = 0; at < run.length;) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), run.length - at));
            const auto got = source->readAt(run.sourceOffset + at, std::span(buffer.data(), want));
            if (!got)
                return false;
            // A read of zero bytes means the source ended early; noteSourceEnded is given the
            // offset where the data ran out and decides the result.
            if (*got == 0)
                return source->noteSourceEnded(run.sourceOffset + at);
            if (!writeAll(fd, buffer.data(), *got))
                return false;
            at += *got;
        }
    }
    return true;
}

} // namespace sbf
