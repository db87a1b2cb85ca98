// Starts an archive with its audio engine, as the editor does at start-up.
// Reaching the end means the engine started.
#include "sbffile.h"

#include <cstdio>

int main()
{
    {
        sbf::sbffile file;
    }
    std::puts("started");
    return 3;
}
