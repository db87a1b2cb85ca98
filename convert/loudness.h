#pragma once
// EBU R128 integrated loudness of mono audio, in LUFS.
#include <cstdint>
#include <optional>
#include <span>

namespace sbf::convert {

// nullopt for silence (nothing above the absolute gate). Sounds shorter than
// the 400 ms gating block are measured as if looped to fill one block, so a
// short voice line still gets a loudness of its own.
std::optional<double> integratedLoudness(std::span<const float> mono, std::uint32_t sampleRate);
std::optional<double> integratedLoudness(std::span<const std::int16_t> mono, std::uint32_t sampleRate);

} // namespace sbf::convert
