#pragma once
// Output described as runs of bytes, some held in memory and some only
// implied zeros, written with few system calls and no buffer for the zeros.
#include <cstdint>
#include <span>

namespace sbf {

struct ByteRun {
    // Null for a run of zeros.
    const std::uint8_t* bytes = nullptr;
    std::uint64_t length = 0;
};

std::uint64_t totalLength(std::span<const ByteRun> runs);

// Writes the runs one after the other from offset on, many at a time
// (pwritev). False with errno set on the first failure.
bool writeRunsAt(int fd, std::uint64_t offset, std::span<const ByteRun> runs);

// Asks the file system for length bytes from offset so that a full disk
// fails here rather than halfway through; true where the file system cannot
// reserve space ahead. Keeps the file's size as it is.
bool reserveSpace(int fd, std::uint64_t offset, std::uint64_t length);

} // namespace sbf
