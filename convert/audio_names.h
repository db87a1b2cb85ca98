#pragma once
// The file name extensions of the sound files conversion takes, for folder
// listings and file dialogs.
#include <span>
#include <string_view>

namespace sbf::convert {

// Lower case, without the dot.
std::span<const std::string_view> audioExtensions();
// Whether a file name ends in one of them, in any case.
bool hasAudioExtension(std::string_view name);

} // namespace sbf::convert
