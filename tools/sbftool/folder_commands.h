#pragma once
// The round trip through a folder: unpack, pack, and diff to see what changed.
#include "command_line.h"
#include "tool_io.h"

namespace sbftool {

int runUnpack(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runPack(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
// 0 same samples, 1 different (or a load error), 2 usage.
int runDiff(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);

} // namespace sbftool
