#pragma once
// index, search and dupes: a folder of archives through its workspace index.
#include "command_line.h"
#include "tool_io.h"

#include <optional>
#include <string_view>

namespace sbf::workspace {
struct Range;
}

namespace sbftool {

// "A-B", inclusive; either number may be negative ("-30--20"). Decimal
// point only, whatever the locale.
std::optional<sbf::workspace::Range> parseRange(std::string_view text);

int runIndex(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runSearch(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runDupes(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);

} // namespace sbftool
