#pragma once
// The texts both front ends show when an archive or sample operation fails,
// so that the window and sbftool say the same thing.
#include <cstdint>
#include <string_view>

namespace sbf::message {

inline constexpr std::string_view kErrorLoading = "Error Loading SBF File";
inline constexpr std::string_view kErrorSaving = "Error Saving SBF File";
inline constexpr std::string_view kNoSamples = "SBF has no samples";
inline constexpr std::string_view kErrorImporting = "Error Importing Sample";
inline constexpr std::string_view kUnsupportedFormat = "Unsupported sample format. Ensure 16bit Mono RIFF.";
inline constexpr std::string_view kErrorExporting = "Error Exporting Sample";
inline constexpr std::string_view kErrorLoadingPatch = "Error Loading SBF Patch";
inline constexpr std::string_view kErrorSavingPatch = "Error Saving SBF Patch";

// The refusal for a checkSample, addSample or replaceSample result of 0 or below.
constexpr std::string_view importRefusal(std::int32_t result)
{
    return result < 0 ? kUnsupportedFormat : kErrorImporting;
}

} // namespace sbf::message
