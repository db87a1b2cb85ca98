#pragma once
// sbftool's help and usage texts, drawn from the command table.
#include <string>

namespace sbftool {

struct CommandSpec;

std::string toolHelp();
std::string commandHelp(const CommandSpec& spec);
// Short form for usage errors: the synopsis and where to read more.
std::string toolUsage();
std::string commandUsage(const CommandSpec& spec);

} // namespace sbftool
