#pragma once
// Splits a command's arguments into operands and the options its row of the
// command table accepts. Options may stand anywhere after the command name;
// "--" ends them.
#include "command_row.h"
#include "conversion_options.h"
#include "tool_io.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sbftool {

struct Invocation {
    std::vector<std::string> operands;
    std::optional<std::string> output; // -o, --output
    std::optional<std::string> at;     // --at
    std::optional<ConversionTarget> conversion; // --convert, with --rate and --loudness
    // The row's own options given, by long name; a flag's value is empty.
    std::map<std::string, std::string, std::less<>> named;
    bool help = false;
};

struct ParsedArguments {
    Invocation invocation;
    std::string error; // non-empty: a usage error, worded for the user
};

// args: what follows the command name.
ParsedArguments parseArguments(const CommandSpec& spec, std::span<const std::string> args);

// A sample index: decimal digits only, within 32 bits.
std::optional<std::uint32_t> parseIndex(std::string_view text);

// Says what is wrong and how the command is used; returns kExitUsage.
int usageError(ToolIo& io, const std::string& problem, const std::string& usage);

// Operand at as a sample index; nullopt after reporting a usage error.
std::optional<std::uint32_t> indexOperand(const CommandSpec& spec, const Invocation& invocation, std::size_t at,
                                          ToolIo& io);

// Where an editing command saves: -o OUT, or the archive itself.
const std::string& outputPath(const Invocation& invocation);

} // namespace sbftool
