#pragma once
// list --format: the samples' properties as a table other programs read.
#include "table_writer.h"
#include "tool_io.h"

#include <optional>
#include <string>
#include <string_view>

namespace sbftool {

std::optional<ListFormat> parseListFormat(std::string_view name);

struct PropertyColumns {
    bool hash = false;     // SHA-256 of the sample's WAV image, as export writes it
    bool loudness = false; // EBU R128 integrated loudness
};

int listProperties(const std::string& archivePath, ListFormat format, PropertyColumns columns, ToolIo& io);

} // namespace sbftool
