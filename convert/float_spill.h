#pragma once
// Float audio set aside between a conversion's two passes: the first
// measures the whole sound (loudness, peaks), the second rounds it with the
// gain that measure gives. Kept in an unnamed temporary file, so memory holds
// only the 16-bit result; in memory where no temporary file can be made.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sbf::convert {

class FloatSpill {
public:
    FloatSpill();
    ~FloatSpill();
    FloatSpill(const FloatSpill&) = delete;
    FloatSpill& operator=(const FloatSpill&) = delete;

    // False when the frames cannot be kept; error() says why.
    bool append(std::span<const float> frames);
    std::uint64_t size() const { return frames_; }
    // Reads up to out.size() frames from the current read position; the
    // count read, 0 at the end or on failure (error() then says why).
    std::size_t read(std::span<float> out);
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::vector<float> memory_;
    std::uint64_t frames_ = 0;
    std::uint64_t readAt_ = 0;
    std::string error_;
};

} // namespace sbf::convert
