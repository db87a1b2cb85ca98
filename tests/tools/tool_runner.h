#pragma once
// Runs the built sbftool as a child process and collects what it says.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tooltest {

struct RunResult {
    int status = -1; // exit status; 128 + signal when killed
    std::string out;
    std::string err;
};

struct RunOptions {
    // "NAME=VALUE" added to (or replacing in) the test's own environment.
    std::vector<std::string> environment;
    // Largest file the child may write, in bytes: a disk that fills up.
    std::optional<std::uint64_t> fileSizeLimit;
    // Asked every few milliseconds while the child runs; once it answers
    // true the child gets SIGINT, as from Ctrl+C.
    std::function<bool()> interruptWhen;
    // Standard output to this file instead of the captured pipe.
    std::string stdoutFile;
    // Standard error on a pseudo-terminal, as when a person watches.
    bool stderrTerminal = false;
    // Largest address space the child may have (RLIMIT_AS), in bytes: a
    // machine short of memory. Set in the child after fork, before exec.
    std::optional<std::uint64_t> addressSpaceLimit;
};

inline RunOptions withFileSizeLimit(std::uint64_t bytes)
{
    RunOptions options;
    options.fileSizeLimit = bytes;
    return options;
}

RunResult runTool(const std::vector<std::string>& args, const RunOptions& options = {});

} // namespace tooltest
