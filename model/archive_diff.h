#pragma once
// Comparing the samples of two archives by their blocks (header, data, fill),
// so bytes outside the blocks never count.
#include <cstdint>
#include <string>
#include <vector>

namespace sbf {

class RangeCopier;
class SbfArchive;

namespace changed_field {
inline constexpr unsigned format = 1; // header bytes 0..15
inline constexpr unsigned size = 2;
inline constexpr unsigned audio = 4;
inline constexpr unsigned header = 8; // chunk code, chunk length, chunk word
inline constexpr unsigned fill = 16;
} // namespace changed_field

struct SampleDifference {
    enum class Kind { Changed, Moved, OnlyInA, OnlyInB };
    Kind kind = Kind::Changed;
    std::uint32_t indexA = 0; // Changed, Moved, OnlyInA
    std::uint32_t indexB = 0; // Changed, Moved, OnlyInB
    unsigned fields = 0;      // Changed: changed_field bits
};

// A sample whose block stands unchanged at the same index is the same. Of the
// rest, one found whole elsewhere in b has moved; one whose index holds an
// unmatched sample in both has changed; the others are only in one of them.
// Lines by a's index, then those only in b by b's index.
//
// Blocks are read a window at a time, those at the same index side by side,
// the bytes a cut-off block only implies taken as zeros without being read
// or held: memory stays a few MiB beyond the headers, and a diff reads each
// block about once (a candidate for a move again, to confirm it).
std::vector<SampleDifference> diffArchives(const SbfArchive& a, const SbfArchive& b);

struct DiffResult {
    std::vector<SampleDifference> differences;
    bool ok = true;
    // Otherwise: which archive's file failed, where, and why (changed: it
    // ended inside a block it held when its headers were read).
    bool inB = false;
    bool changed = false;
    std::uint64_t failedAt = 0;
    int error = 0;
};

// The same for archives loaded headers-only: their blocks are read from
// their files through fileA and fileB (null for an archive holding them).
DiffResult diffArchives(const SbfArchive& a, RangeCopier* fileA, const SbfArchive& b, RangeCopier* fileB);

// One line, without its end:
//   changed I: FIELD[, FIELD]...   (FIELD: format, size, audio, header, fill)
//   moved I to J
//   only in A: I
//   only in B: J
std::string differenceText(const SampleDifference& difference);

} // namespace sbf
