#pragma once
// Output described as runs of bytes, some held in memory and some only
// implied zeros, written with few system calls and no buffer for the zeros.
#include <cstdint>
#include <span>

namespace sbf {

class RangeCopier;

inline constexpr std::uint64_t kNotInFile = ~std::uint64_t{0};

struct ByteRun {
    // Null for a run of zeros, or for bytes that stay in a source file.
    const std::uint8_t* bytes = nullptr;
    std::uint64_t length = 0;
    // Where the bytes stand in the source file, when they are copied from it.
    std::uint64_t sourceOffset = kNotInFile;

    static ByteRun fromFile(std::uint64_t offset, std::uint64_t length) { return {nullptr, length, offset}; }
    bool inFile() const { return sourceOffset != kNotInFile; }
};

std::uint64_t totalLength(std::span<const ByteRun> runs);

// Writes the runs one after the other from offset on, many at a time
// (pwritev); runs in a file are copied from source, which they need. False
// with errno set on the first failure, or with source->sourceChanged() when
// the source ended before a run it promised.
bool writeRunsAt(int fd, std::uint64_t offset, std::span<const ByteRun> runs, RangeCopier* source = nullptr);

// Asks the file system for length bytes from offset so that a full disk
// fails here rather than halfway through; true where the file system cannot
// reserve space ahead. Keeps the file's size as it is.
bool reserveSpace(int fd, std::uint64_t offset, std::uint64_t length);

} // namespace sbf
