#pragma once
// Float audio set aside between a conversion's two passes: the first
// measures the whole sound (loudness, peaks), the second rounds it with the
// gain that measure gives. A short sound stays in memory; past a few MiB the
// audio moves to an unnamed temporary file, so memory holds little more than
// the 16-bit result. Where no temporary file can be made, it all stays in
// memory.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sbf::convert {

class FloatSpill {
public:
    // About 4 MiB of floats.
    static constexpr std::size_t kMemoryFrames = std::size_t{1} << 20;

    explicit FloatSpill(std::size_t memoryFrames = kMemoryFrames);
    ~FloatSpill();
    FloatSpill(const FloatSpill&) = delete;
    FloatSpill& operator=(const FloatSpill&) = delete;

    // False when the frames cannot be kept; error() says why.
    bool append(std::span<const float> frames);
    std::uint64_t size() const { return frames_; }
    // Whether the frames went to a temporary file.
    bool inFile() const { return fd_ >= 0; }
    // Reads up to out.size() frames from the current read position; the
    // count read, 0 at the end or on failure (error() then says why).
    std::size_t read(std::span<float> out);
    const std::string& error() const { return error_; }

private:
    bool writeToFile(std::span<const float> frames);

    std::size_t memoryFrames_;
    bool fileTried_ = false;
    int fd_ = -1;
    std::vector<float> memory_;
    std::uint64_t frames_ = 0;
    std::uint64_t fileFrames_ = 0;
    std::uint64_t readAt_ = 0;
    std::string error_;
};

} // namespace sbf::convert
