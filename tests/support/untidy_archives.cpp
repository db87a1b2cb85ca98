/*
 * Builds the archives the untidy-archive tests read, out of the block, junk and concat builders;
 * each case is a lambda, so its bytes are made only when the case runs. withCode fills only a
 * header's chunk code and size on default-constructed HeaderFields.
 */
#include "untidy_archives.h"

#include <string>
#include <utility>

namespace sbftest {
namespace {

HeaderFields withCode(std::string code, std::uint32_t size)
{
    HeaderFields fields;
    fields.chunkCode = std::move(code);
    fields.size = size;
    return fields;
}

} // namespace

std::vector<Bytes> untidyBlocks(std::uint32_t cueSize)
{
    // chunkLength and chunkWord are overridden here, so this tag differs from what withCode alone
    // gives.
    HeaderFields junkTag = withCode("JUNK", 33);
    junkTag.chunkLength = 0xDEADBEEF;
    junkTag.chunkWord = 0xDEADBEEF;
    return {block(100), block(junkTag, 0x20), block(withCode("cue ", cueSize), 0x30)};
}

// Lets googletest print a case by its name instead of by its function pointer.
void PrintTo(const ArchiveCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<ArchiveCase> archiveCases()
{
    return {
        {"BackToBack", [] { return concat({block(64, 0x10), block(96, 0x20), block(32, 0x30)}); }},
        {"Tags",
         [] {
             return concat({block(withCode("JUNK", 40), 0x11), block(withCode("cue ", 70), 0x21),
                            block(withCode("zzzz", 33), 0x31), block(withCode("data", 8), 0x41)});
         }},
        {"OddSizes", [] { return concat({block(1, 0x12), block(31, 0x22), block(33, 0x32), block(3001, 0x42)}); }},
        {"JunkBetween",
         [] { return concat({junk(7), block(50, 0x13), junk(45), block(77, 0x23), junk(3), block(20, 0x33)}); }},
        {"CutOffLast",
         [] {
             const Bytes cut = block(withCode("data", 300), 0x40);
             // The 300-byte data block is cut to its first 150 bytes and ends the archive.
             return concat({block(120, 0x14), block(64, 0x24), Bytes(cut.begin(), cut.begin() + 150)});
         }},
        {"CutOffInFirstWord",
         [] {
             const Bytes cutJunk = block(withCode("JUNK", 300), 0x45);
             // Only the first 34 bytes of the last JUNK block remain.
             return concat({block(withCode("JUNK", 80), 0x15), block(64, 0x25),
                            Bytes(cutJunk.begin(), cutJunk.begin() + 34)});
         }},
        {"TrailingBytes", [] { return concat({block(40, 0x16), block(90, 0x26), junk(20)}); }},
        {"LargeBlocks", [] { return concat({block(3u << 20, 0x17), block(5000, 0x27), block(1u << 20, 0x37)}); }},
        // Past the size pack checks in pieces and copies from the file, with
        // what only the manifest keeps: a mended chunk code and a fill.
        {"LargeTagged",
         [] { return concat({block(withCode("JUNK", (5u << 20) + 5), 0x18), block(withCode("data", (4u << 20) + 1), 0x28)}); }},
    };
}

} // namespace sbftest
