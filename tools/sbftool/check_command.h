#pragma once
#include "command_line.h"
#include "tool_io.h"

#include <string>
#include <vector>

namespace sbftool {

// "FILE: ok", or "FILE: " and the editor's refusal, one line per file.
// Exit 0 only when every file can be imported.
int checkFiles(const std::vector<std::string>& wavPaths, ToolIo& io);

// The registry's entry for check.
int runCheck(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);

} // namespace sbftool
