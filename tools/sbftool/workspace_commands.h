#pragma once
// index, search and dupes: a folder of archives through its workspace index.
#include "command_line.h"
#include "tool_io.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sbf::workspace {
struct Range;
struct UpdateReport;
class WorkspaceIndex;
}

namespace sbftool {

// "A-B", inclusive; either number may be negative ("-30--20"). Decimal
// point only, whatever the locale.
std::optional<sbf::workspace::Range> parseRange(std::string_view text);

// The index of the folder in operand 0 (--index FILE, else the default);
// when it may be written, with the passes every update runs. Throws
// sbf::workspace::IndexError.
std::unique_ptr<sbf::workspace::WorkspaceIndex> openIndex(const Invocation& invocation, bool readOnly);
// Brings the index up to date with a progress line; false when interrupted.
bool updateIndex(sbf::workspace::WorkspaceIndex& index, ToolIo& io, sbf::workspace::UpdateReport* result = nullptr);
// For a person: numbers in their locale.
std::string localNumber(double value, int decimals);

int runIndex(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runSearch(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);
int runDupes(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);

} // namespace sbftool
