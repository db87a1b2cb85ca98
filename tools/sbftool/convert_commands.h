#pragma once
// The runners of add, replace, create, check and pack given --convert: any
// sound file libsndfile reads, turned into the archive's 16-bit mono on the
// way in.
#include "command_line.h"
#include "tool_io.h"

namespace sbftool {

int runAddConverted(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runReplaceConverted(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runCreateConverted(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runCheckConverted(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runPackConverted(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);

} // namespace sbftool
