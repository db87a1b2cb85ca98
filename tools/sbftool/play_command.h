#pragma once
#include "command_line.h"
#include "tool_io.h"

#include <cstdint>
#include <string>

namespace sbftool {

// Plays the sample through the editor's audio engine and returns when the
// sound has ended.
int playArchiveSample(const std::string& archivePath, std::uint32_t index, ToolIo& io);

// The registry's entry for play; without the audio layer it says play is not available.
int runPlay(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);

} // namespace sbftool
