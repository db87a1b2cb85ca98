#pragma once
// The editor's own texts, so that the tool and the window say the same thing.
#include <string_view>

namespace sbftool::message {

inline constexpr std::string_view kErrorLoading = "Error Loading SBF File";
inline constexpr std::string_view kErrorSaving = "Error Saving SBF File";
inline constexpr std::string_view kNoSamples = "SBF has no samples";
inline constexpr std::string_view kErrorImporting = "Error Importing Sample";
inline constexpr std::string_view kUnsupportedFormat = "Unsupported sample format. Ensure 16bit Mono RIFF.";
inline constexpr std::string_view kErrorExporting = "Error Exporting Sample";

} // namespace sbftool::message
