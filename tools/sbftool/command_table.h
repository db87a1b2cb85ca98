#pragma once
// The table of sbftool's commands: one row per command with its name, its
// help, the options it accepts and the functions that run it. main parses
// and dispatches from these rows alone; the help is drawn from them.
#include "command_row.h"

#include <span>
#include <string_view>

namespace sbftool {

// Every command, in the order the tool's help lists them.
std::span<const CommandSpec> commandTable();
const CommandSpec* findCommand(std::string_view name);

} // namespace sbftool
