#pragma once
// --convert, --rate and --loudness, for the commands whose row accepts them.
#include "folder_conversion.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sbftool {

struct CommandSpec;

using ConversionTarget = sbf::convert::ConversionTarget;

// Takes --convert, --rate and --loudness out of args (up to "--"), so the
// command's other options are parsed as without them; target is set when
// --convert is given. Returns a usage error, or an empty string.
std::string takeConversionOptions(const CommandSpec& spec, std::vector<std::string>& args,
                                  std::optional<ConversionTarget>& target);

} // namespace sbftool
