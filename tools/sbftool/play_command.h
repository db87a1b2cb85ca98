#pragma once
#include "tool_io.h"

#include <cstdint>
#include <string>

namespace sbftool {

// Plays the sample through the editor's audio engine and returns when the
// sound has ended.
int playArchiveSample(const std::string& archivePath, std::uint32_t index, ToolIo& io);

} // namespace sbftool
