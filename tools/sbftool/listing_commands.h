#pragma once
// Commands that read an archive and describe it on stdout.
#include "command_line.h"
#include "tool_io.h"

#include <string>

namespace sbftool {

// One line per sample: the five texts of the editor's row, tab-separated.
int listArchive(const std::string& archivePath, ToolIo& io);

// What a reader meets in the file, one line per finding; the last line is
// "clean" or "not clean". Exit 0 only for a clean file.
int verifyArchive(const std::string& archivePath, ToolIo& io);

// The registry's entries for list and verify.
int runList(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runVerify(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);

} // namespace sbftool
