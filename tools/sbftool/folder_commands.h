#pragma once
// The round trip through a folder: unpack, pack, and diff to see what changed.
#include "archive_folder.h"
#include "command_line.h"
#include "tool_io.h"

#include <string>

namespace sbftool {

int runUnpack(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runPack(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
// pack with changed files taken by importChanged (pack --convert).
int packFolderTo(const std::string& folder, const std::string& outPath, const sbf::ChangedFileImport& importChanged,
                 ToolIo& io);
// 0 same samples, 1 different (or a load error), 2 usage.
int runDiff(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);

} // namespace sbftool
