#pragma once
// find: which samples of a folder's archives a sound clip, or what the
// desktop plays, comes from.
#include "command_line.h"
#include "tool_io.h"

namespace sbftool {

int runFind(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);

} // namespace sbftool
