#pragma once
// Commands that read an archive and describe it on stdout.
#include "tool_io.h"

#include <string>

namespace sbftool {

// One line per sample: the five texts of the editor's row, tab-separated.
int listArchive(const std::string& archivePath, ToolIo& io);

// What a reader meets in the file, one line per finding; the last line is
// "clean" or "not clean". Exit 0 only for a clean file.
int verifyArchive(const std::string& archivePath, ToolIo& io);

} // namespace sbftool
