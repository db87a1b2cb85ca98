// Starts an archive with its audio engine, as the editor does at start-up.
// Reaching the end means the engine started. With the argument "caller", a
// reporter of its own tells of a failure, as the editor's box does.
#include "sbffile.h"

#include <cstdio>
#include <cstring>

namespace {

void callersReporter(const char* message)
{
    std::fprintf(stderr, "caller's reporter: %s\n", message);
}

} // namespace

int main(int argc, char** argv)
{
    const bool caller = argc > 1 && std::strcmp(argv[1], "caller") == 0;
    {
        sbf::sbffile file(caller ? callersReporter : sbf::reportAudioStartupOnStderr);
    }
    std::puts("started");
    return 3;
}
