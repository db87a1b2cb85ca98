// sbftool: batch work on SBF archives from a shell, on the editor's own
// archive code.
#include "command_line.h"
#include "command_table.h"
#include "interruption.h"
#include "progress.h"
#include "tool_io.h"
#include "usage.h"

#include "project_info.h"

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace sbftool;

// The file a command works on, named when memory runs out where no closer
// report caught it.
std::string workingOn;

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
        io.out << "sbftool " SBF_VERSION "\n";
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
    if (!parsed.invocation.operands.empty())
        workingOn = parsed.invocation.operands.front();
    const CommandRunner run = parsed.invocation.conversion ? spec->convert.run : spec->run;
    return run(*spec, parsed.invocation, io);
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
        // Unwinding has removed every temporary file: nothing was written.
        std::cerr << "sbftool: not enough memory";
        if (!workingOn.empty())
            std::cerr << ": " << workingOn;
        std::cerr << '\n';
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
