#pragma once
// Samples out of an archive as WAV files, each written whole or not at all.
#include "command_line.h"
#include "tool_io.h"

#include <cstdint>
#include <string>

namespace sbftool {

int exportOne(const std::string& archivePath, std::uint32_t index, const std::string& wavPath, ToolIo& io);

// Every sample as "DIR/Sample N.wav", DIR created if needed, flushed to disk
// in batches. Stops at the first file that cannot be written and reports it; the
// files of lower index stay, and any file that exists is complete.
int exportAll(const std::string& archivePath, const std::string& folder, ToolIo& io);

// "Sample N.wav": the editor's export name for sample N.
std::string exportFileName(std::uint32_t index);

// The registry's entries for export and export-all.
int runExport(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runExportAll(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);

} // namespace sbftool
