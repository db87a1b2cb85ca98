#pragma once
// The registry of sbftool's commands: what each takes, its help texts and the
// function that runs it. main parses and dispatches from this table alone.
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

struct CommandSpec {
    std::string_view name;
    std::string_view synopsis; // after "sbftool "
    std::string_view summary;  // one line for the tool's help
    std::string details;       // the rest of the command's help, some of it built from the model's texts
    std::size_t minOperands;
    std::size_t maxOperands;
    bool acceptsOutput; // -o OUT
    bool acceptsAt;     // --at INDEX
    CommandRunner run;
};

std::span<const CommandSpec> commandSpecs();
const CommandSpec* findCommand(std::string_view name);

std::string toolHelp();
std::string commandHelp(const CommandSpec& spec);
// Short form for usage errors: the synopsis and where to read more.
std::string toolUsage();
std::string commandUsage(const CommandSpec& spec);

} // namespace sbftool
