#pragma once
// sbftool patch: create, apply, info and check mod patches. The patch logic
// is the model's (archive_patch.h); this parses, reports and saves.
#include "tool_io.h"
#include "usage.h"

#include <string>
#include <vector>

namespace sbftool {

// The whole command from the words after "patch": its own options
// (--on-conflict, --choose, --partial, -o), then the subcommand.
int runPatchCommand(const CommandSpec& spec, std::vector<std::string> args, ToolIo& io);

// The registry's entry, for a patch command line already free of options.
int runPatch(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);

} // namespace sbftool
