// sbftool: batch work on SBF archives from a shell, on the editor's own
// archive code.
#include "check_command.h"
#include "command_line.h"
#include "edit_commands.h"
#include "export_commands.h"
#include "interruption.h"
#include "listing_commands.h"
#include "progress.h"
#include "tool_io.h"
#include "usage.h"

#ifdef SBFTOOL_HAVE_AUDIO
#include "play_command.h"
#endif

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace sbftool;

int usageError(ToolIo& io, const std::string& problem, const std::string& usage)
{
    io.err << "sbftool: " << problem << '\n' << usage;
    return kExitUsage;
}

// Runs a command whose arguments have the right count and known options.
int dispatch(const CommandSpec& spec, const Invocation& inv, ToolIo& io)
{
    const std::vector<std::string>& ops = inv.operands;
    const std::string_view name = spec.name;
    const auto index = [&](std::size_t at) { return parseIndex(ops[at]); };
    const auto badIndex = [&](std::size_t at) {
        return usageError(io, "INDEX must be a sample number counted from 0: " + ops[at], commandUsage(spec));
    };
    const std::string& output = inv.output ? *inv.output : ops[0];

    if (name == "list")
        return listArchive(ops[0], io);
    if (name == "verify")
        return verifyArchive(ops[0], io);
    if (name == "check")
        return checkFiles(ops, io);
    if (name == "export-all")
        return exportAll(ops[0], ops[1], io);
    if (name == "create")
        return createArchive(ops[0], {ops.begin() + 1, ops.end()}, io);
    if (name == "add") {
        std::optional<std::uint32_t> at;
        if (inv.at) {
            at = parseIndex(*inv.at);
            if (!at)
                return usageError(io, "--at needs a sample number counted from 0: " + *inv.at, commandUsage(spec));
        }
        return addSamples(ops[0], {ops.begin() + 1, ops.end()}, at, output, io);
    }

    // The rest take INDEX as their second operand.
    const auto sampleIndex = index(1);
    if (!sampleIndex)
        return badIndex(1);
    if (name == "export")
        return exportOne(ops[0], *sampleIndex, ops[2], io);
    if (name == "replace")
        return replaceSample(ops[0], *sampleIndex, ops[2], output, io);
    if (name == "remove")
        return removeSample(ops[0], *sampleIndex, output, io);
    if (name == "move") {
        if (ops[2] != "up" && ops[2] != "down")
            return usageError(io, "direction must be up or down: " + ops[2], commandUsage(spec));
        return moveSample(ops[0], *sampleIndex, ops[2] == "up" ? Direction::Up : Direction::Down, output, io);
    }
    if (name == "play") {
#ifdef SBFTOOL_HAVE_AUDIO
        return playArchiveSample(ops[0], *sampleIndex, io);
#else
        io.err << "sbftool: this build has no audio; play is not available\n";
        return kExitFailure;
#endif
    }
    return usageError(io, "unknown command: " + std::string(name), toolUsage());
}

int run(const std::vector<std::string>& args, ToolIo& io)
{
    if (args.empty())
        return usageError(io, "no command given", toolUsage());
    const std::string& first = args[0];
    if (first == "-h" || first == "--help" || (first == "help" && args.size() == 1)) {
        io.out << toolHelp();
        return kExitSuccess;
    }
    if (first == "--version") {
        io.out << "sbftool " SBFTOOL_VERSION "\n";
        return kExitSuccess;
    }
    if (first == "help") {
        if (args.size() > 2)
            return usageError(io, "help takes one command name", toolUsage());
        const CommandSpec* spec = findCommand(args[1]);
        if (!spec)
            return usageError(io, "unknown command: " + args[1], toolUsage());
        io.out << commandHelp(*spec);
        return kExitSuccess;
    }
    const CommandSpec* spec = findCommand(first);
    if (!spec)
        return usageError(io, "unknown command: " + first, toolUsage());
    const ParsedArguments parsed = parseArguments(*spec, std::span(args).subspan(1));
    if (!parsed.error.empty())
        return usageError(io, parsed.error, commandUsage(*spec));
    if (parsed.invocation.help) {
        io.out << commandHelp(*spec);
        return kExitSuccess;
    }
    return dispatch(*spec, parsed.invocation, io);
}

} // namespace

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    ToolIo io{std::cout, std::cerr, stderrIsTerminal()};
    catchInterruptions();
    int status = kExitFailure;
    try {
        status = run(std::vector<std::string>(argv + 1, argv + argc), io);
    } catch (const std::bad_alloc&) {
        std::cerr << "sbftool: not enough memory\n";
    } catch (const std::exception& e) {
        std::cerr << "sbftool: " << e.what() << '\n';
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "sbftool: cannot write to standard output\n";
        if (status == kExitSuccess)
            status = kExitFailure;
    }
    // Every file is closed and every temporary one removed by now.
    endIfInterrupted();
    return status;
}
