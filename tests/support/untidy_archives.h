#pragma once
// Archives as found in the wild, built in code: blocks back to back, odd
// tags and sizes, junk between blocks, a last block cut off, trailing bytes,
// large blocks. Work that reads blocks from the file must give what the
// whole load gives on each.
#include "byte_builders.h"

#include <ostream>
#include <vector>

namespace sbftest {

// Built when the case runs, not when it is registered: every test process
// registers all cases, and the large ones cost seconds under a sanitizer.
struct ArchiveCase {
    const char* name;
    Bytes (*build)();
};

void PrintTo(const ArchiveCase& c, std::ostream* os);

std::vector<ArchiveCase> archiveCases();

// Three blocks with what a WAV file cannot hold: a "JUNK" tag with unusual
// chunk fields, and a "cue " block of cueSize bytes; fill that is not zero.
std::vector<Bytes> untidyBlocks(std::uint32_t cueSize);

} // namespace sbftest
