#pragma once
// What a sample's header says about its sound, for the properties the
// editor and sbftool's list show. Read from the header alone.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sbf {

class SbfArchive;

struct SampleProperties {
    std::uint32_t index = 0;
    std::string label;  // "Sample N"
    std::string tag;    // "DATA", "JUNK", "CUE" or "NONE"
    std::uint32_t offset = 0;
    std::uint32_t size = 0; // data bytes, as the header claims
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
    std::uint64_t frames = 0;  // size / block align; 0 when the header gives no block align
    double duration = 0.0;     // frames / rate, in seconds; 0 without a rate
};

SampleProperties sampleProperties(const SbfArchive& archive, std::uint32_t index);

// frames / rate in seconds, unrounded: what sums of playing time add up (the
// Length column's text keeps only hundredths). 0 without a rate or block align.
double sampleDuration(const SbfArchive& archive, std::uint32_t index);

// One property as other programs read it (sbftool list --format), its text
// in the C locale.
struct PropertyColumn {
    std::string_view name;
    bool number = true; // a number, else text (json quotes it)
    std::string (*text)(const SampleProperties& p) = nullptr;
};

// Every property, in the order the listing gives them.
std::span<const PropertyColumn> propertyColumns();
// The columns a listing adds when asked: the WAV image's SHA-256 and its
// integrated loudness.
inline constexpr std::string_view kDigestProperty = "sha256";
inline constexpr std::string_view kLoudnessProperty = "loudness";

// Fixed decimals, a full stop whatever the locale.
std::string fixedDecimals(double value, int decimals);

} // namespace sbf
