#pragma once
// --convert, --rate and --loudness, for the commands whose row accepts them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sbftool {

struct CommandSpec;

// What --rate and --loudness ask, before the replaced sample is known.
struct ConversionTarget {
    enum class Rate { Keep, Match, Value } rate = Rate::Keep;
    std::uint32_t hz = 0;
    enum class Loudness { Off, Match, Value } loudness = Loudness::Off;
    double lufs = 0.0;
};

// Takes --convert, --rate and --loudness out of args (up to "--"), so the
// command's other options are parsed as without them; target is set when
// --convert is given. Returns a usage error, or an empty string.
std::string takeConversionOptions(const CommandSpec& spec, std::vector<std::string>& args,
                                  std::optional<ConversionTarget>& target);

} // namespace sbftool
