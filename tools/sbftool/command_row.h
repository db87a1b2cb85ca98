#pragma once
// One row of sbftool's command table, and the help drawn from a row alone.
// Below every command file: a command names its own row in its usage errors.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace sbftool {

struct CommandSpec;
struct Invocation;
struct ToolIo;

// Runs a command whose operands have the right count and whose options it
// accepts; returns the exit status.
using CommandRunner = int (*)(const CommandSpec& spec, const Invocation& invocation, ToolIo& io);

// --convert, with --rate and --loudness: any sound file, converted on the way in.
struct ConvertOption {
    bool accepted = false;
    // --rate match and --loudness match: the command puts a file in place of
    // a sample, whose rate and loudness can be matched.
    bool match = false;
    // The command's lines of the option's help, after what all share.
    std::string_view help;
    CommandRunner run = nullptr; // the command given with --convert
};

// An option only some commands take, beyond -o, --at and --convert.
struct NamedOption {
    std::string_view name;      // "--choose"
    std::string_view shortName; // "-o", or empty
    bool takesValue = true;     // a flag when false
};

struct CommandSpec {
    std::string_view name;
    std::string_view synopsis; // after "sbftool "
    std::string_view summary;  // one line for the tool's help
    std::string details;       // the rest of the command's help, some of it built from the model's texts
    std::size_t minOperands = 0;
    std::size_t maxOperands = 0;
    bool acceptsOutput = false; // -o OUT
    bool acceptsAt = false;     // --at INDEX
    ConvertOption convert;
    CommandRunner run = nullptr;
    std::span<const NamedOption> options; // the row's own options, its help describing them
};

// The command's full help, and the short form for usage errors: the synopsis
// and where to read more.
std::string commandHelp(const CommandSpec& spec);
std::string commandUsage(const CommandSpec& spec);

} // namespace sbftool
