/*
 * Wraps read/pread and write/pwrite in loops that keep calling until the whole span is
 * transferred. Each call goes through retryInterrupted, so EINTR never reaches the caller. An
 * optional offset chooses the positioned call.
 */
#include "retrying_io.h"

#include <sys/types.h>
#include <unistd.h>

namespace sbf {
namespace {

// at: a file position for pread/pwrite; none reads or writes at the file's
// own position (pipes, sockets).
std::optional<std::size_t> readLoop(int fd, std::optional<std::uint64_t> at, std::span<std::uint8_t> dst)
{
    std::size_t done = 0;
    while (done < dst.size()) {
        const ssize_t n = retryInterrupted([&] {
            // The offset grows with done, so a short pread continues where it stopped rather than
            // reading again from at.
            return at ? ::pread(fd, dst.data() + done, dst.size() - done, static_cast<off_t>(*at + done))
                      : ::read(fd, dst.data() + done, dst.size() - done);
        });
        if (n < 0)
            return std::nullopt;
        // Zero means end of file: the short count is returned, not an error, so a caller compares
        // it with dst.size().
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool writeLoop(int fd, std::optional<std::uint64_t> at, std::span<const std::uint8_t> src)
{
    std::size_t done = 0;
    while (done < src.size()) {
        const ssize_t n = retryInterrupted([&] {
            return at ? ::pwrite(fd, src.data() + done, src.size() - done, static_cast<off_t>(*at + done))
                      : ::write(fd, src.data() + done, src.size() - done);
        });
        if (n <= 0) {
            // A write that takes nothing would otherwise loop forever; EIO gives callers an errno
            // to report.
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::optional<std::size_t> readFully(int fd, std::span<std::uint8_t> dst)
{
    return readLoop(fd, std::nullopt, dst);
}

std::optional<std::size_t> readFullyAt(int fd, std::uint64_t offset, std::span<std::uint8_t> dst)
{
    return readLoop(fd, offset, dst);
}

bool writeFully(int fd, std::span<const std::uint8_t> src)
{
    return writeLoop(fd, std::nullopt, src);
}

bool writeFullyAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> src)
{
    return writeLoop(fd, offset, src);
}

} // namespace sbf
