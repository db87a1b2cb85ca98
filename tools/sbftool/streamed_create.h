#pragma once
// create's build from WAV files, written to the output block by block: every
// file's header is read, and every refusal reported, before a byte is
// written; then each block goes out as its file is read, the audio copied
// inside the kernel. Memory stays the same whatever the archive's size.
#include "tool_io.h"

#include <string>
#include <vector>

namespace sbftool {

int createFromWavFiles(const std::vector<std::string>& wavPaths, const std::string& outputPath, ToolIo& io);

} // namespace sbftool
