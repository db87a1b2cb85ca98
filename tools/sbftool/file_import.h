#pragma once
// add's and create's import of several files, with or without --convert:
// progress while it runs, then every refusal (and conversion note) on
// stderr.
#include "conversion.h"
#include "sbf_archive.h"
#include "tool_io.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sbftool {

// Inserts the files from position at on. False when any was refused or a
// signal came: the archive must then not be saved.
bool importFiles(sbf::SbfArchive& archive, const std::vector<std::string>& paths, std::uint32_t at,
                 const std::optional<sbf::convert::ConvertOptions>& conversion, ToolIo& io);

} // namespace sbftool
