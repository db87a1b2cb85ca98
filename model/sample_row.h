#pragma once
// The texts of the sample list: one row per sample.
// The editor and sbftool both show samples through these.
#include <array>
#include <cstdint>
#include <string>

namespace sbf {

class SbfArchive;

// Six significant digits in general notation with a full stop, whatever the
// locale: 0, 2, 0.05, 123.457, 1e+06.
std::string formatLength(float seconds);

// "Sample N", tag, offset, "S bytes", "T secs".
std::array<std::string, 5> sampleRowTexts(const SbfArchive& archive, std::uint32_t index);

// "Sample N", the label a row carries and the name an export proposes.
std::string sampleLabel(std::uint32_t index);
std::string offsetText(const SbfArchive& archive, std::uint32_t index);

} // namespace sbf
