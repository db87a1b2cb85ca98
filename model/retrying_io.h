#pragma once
// POSIX reads and writes that finish what they were asked: retried after a
// signal (EINTR) and continued after a short transfer, so that callers see
// only the end of the file or a real error.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sbf {

// Calls call() again for as long as it fails with EINTR; for calls that
// return a negative value on failure (read, pwritev, fallocate, ...).
template <typename Call>
auto retryInterrupted(Call&& call) -> decltype(call())
{
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR))
            return result;
    }
}

// Reads until dst is full or the file ends: the count read, or nullopt with
// errno set.
std::optional<std::size_t> readFully(int fd, std::span<std::uint8_t> dst);
std::optional<std::size_t> readFullyAt(int fd, std::uint64_t offset, std::span<std::uint8_t> dst);

// Writes every byte, or returns false with errno set (EIO for a file that
// takes nothing).
bool writeFully(int fd, std::span<const std::uint8_t> src);
bool writeFullyAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> src);

} // namespace sbf
