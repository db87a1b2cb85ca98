#pragma once
// How the editor writes a sample's properties: the list's columns and the
// Properties pane share these texts.
#include <QString>

#include <cstdint>
#include <optional>

namespace SBFManager {

// "m:ss.mmm" of frames at rate; empty without a rate.
QString durationText(std::uint64_t frames, std::uint32_t rate);
// The same written at the end of out: a scan of every row makes no string.
void appendDurationText(QString& out, std::uint64_t frames, std::uint32_t rate);
// A level to the decimals given ("-6.0"), "-∞" for silence; empty for none.
QString levelNumber(const std::optional<double>& level, int decimals);
// The same with its unit: "-6.0 dBFS", "-23.0 LUFS"; empty for none.
QString peakText(const std::optional<double>& dbfs, int decimals = 1);
QString loudnessText(const std::optional<double>& lufs, int decimals = 1);
QString rateText(std::uint32_t rate);

} // namespace SBFManager
