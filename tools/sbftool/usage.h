#pragma once
// sbftool's own help and usage texts, drawn from the whole command table.
#include <string>

namespace sbftool {

std::string toolHelp();
// Short form for usage errors: the synopsis and where to read more.
std::string toolUsage();

} // namespace sbftool
