#pragma once
// sbftool patch: create, apply, info and check mod patches. The patch logic
// is the model's (archive_patch.h); this parses, reports and saves.
#include "command_line.h"
#include "tool_io.h"

#include <string>
#include <vector>

namespace sbftool {

// The command table's entry: the subcommand and its operands, with the
// row's options.
int runPatch(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);

} // namespace sbftool
