#pragma once
// Any sound brought to what fingerprints are taken from: mono float at
// 11,025 Hz, through the conversion layer's decoder and resampler.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sbf::fingerprint {

// A clip longer than this is searched by its start: more only costs time.
inline constexpr double kLongestClipSeconds = 120.0;

// Nullopt, with error set, when the rate cannot be changed.
std::optional<std::vector<float>> toPrintRate(std::span<const float> mono, std::uint32_t rate, std::string& error);
std::optional<std::vector<float>> toPrintRate(std::span<const std::int16_t> mono, std::uint32_t rate,
                                              std::string& error);

// A sound file in any format the import takes; nullopt, with error set,
// when it cannot be opened or decoded.
std::optional<std::vector<float>> decodeClip(const std::string& path, std::string& error);

} // namespace sbf::fingerprint
