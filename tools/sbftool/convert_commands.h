#pragma once
// --convert for add, replace, create and check: any sound file libsndfile
// reads, turned into the archive's 16-bit mono on the way in. Without
// --convert these commands are untouched.
#include "tool_io.h"
#include "usage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sbftool {

struct ConversionRequest {
    bool convert = false;
    std::optional<std::string> rate;     // --rate: keep, match or Hz
    std::optional<std::string> loudness; // --loudness: off, match or LUFS
};

bool takesConversion(std::string_view command);

// Takes --convert, --rate and --loudness out of args (up to "--"), so the
// command's own options are parsed as before. Returns a usage error, or
// an empty string.
std::string takeConversionOptions(std::string_view command, std::vector<std::string>& args,
                                  ConversionRequest& request);

// The options' help, for the commands that take them.
std::string conversionHelp(std::string_view command);

// Runs a command given with --convert; operands as the command's own.
int runConverted(const CommandSpec& spec, const std::vector<std::string>& operands,
                 const std::optional<std::string>& at, const std::optional<std::string>& output,
                 const ConversionRequest& request, ToolIo& io);

} // namespace sbftool
