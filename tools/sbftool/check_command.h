#pragma once
#include "tool_io.h"

#include <string>
#include <vector>

namespace sbftool {

// "FILE: ok", or "FILE: " and the editor's refusal, one line per file.
// Exit 0 only when every file can be imported.
int checkFiles(const std::vector<std::string>& wavPaths, ToolIo& io);

} // namespace sbftool
