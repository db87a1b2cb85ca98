#pragma once
// The mod patch file (.sbfpatch): what one archive changes against the base it
// was made from, with only the new blocks stored. docs/patch-format.md gives
// the byte layout; this is its one reader and writer.
#include "sample_header.h"
#include "sha256.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sbf {

inline constexpr std::uint32_t kPatchVersion = 1;
// An anchor that is no sample: placed at the start of the archive.
inline constexpr std::uint32_t kAtStart = 0xFFFFFFFFu;

// A sample of the base, found again in another archive by its block's digest.
struct PatchReference {
    std::uint32_t baseIndex = 0;
    std::array<std::uint8_t, kSampleHeaderSize> header{};
    Sha256Digest digest{}; // of the whole block, a cut-off one with its zeros
};

enum class PatchAction : std::uint32_t {
    Change = 1, // the reference's block gives way to a new one, in its place
    Remove = 2,
    Move = 3,   // the reference goes right after the anchor
    Add = 4,    // a new block goes right after the anchor
};

struct PatchOperation {
    PatchAction action = PatchAction::Change;
    std::uint32_t reference = 0; // Change, Remove, Move; 0 otherwise
    std::uint32_t block = 0;     // Change, Add; 0 otherwise
    std::uint32_t anchor = 0;    // Move, Add: a reference or kAtStart; 0 otherwise
};

struct PatchBlock {
    std::uint64_t offset = 0; // in blockBytes
    std::uint32_t length = 0;
    Sha256Digest digest{};
};

struct ArchivePatch {
    // The samples' identity: SHA-256 over the digests of the base's blocks in order.
    Sha256Digest baseDigest{};
    std::uint32_t baseCount = 0;
    std::uint32_t resultCount = 0;
    // By ascending base index, each at most once.
    std::vector<PatchReference> references;
    // Placements (Move, Add) after one anchor come in the order they take.
    std::vector<PatchOperation> operations;
    std::vector<std::uint8_t> blockBytes; // the new blocks, back to back
    std::vector<PatchBlock> blocks;

    std::span<const std::uint8_t> block(std::uint32_t index) const
    {
        const PatchBlock& b = blocks[index];
        return std::span(blockBytes).subspan(static_cast<std::size_t>(b.offset), b.length);
    }
    // Appends a block and its digest; its index.
    std::uint32_t addBlock(std::span<const std::uint8_t> bytes);
};

// The file's bytes; throws std::bad_alloc.
std::vector<std::uint8_t> encodePatch(const ArchivePatch& patch);

struct PatchDecoding {
    std::optional<ArchivePatch> patch;
    std::string error; // why the bytes are refused, for the user
};

// Every length is checked against the bytes there before it is used, the
// digest before the contents are believed. Only what encodePatch writes is
// taken: decoding then encoding gives the same bytes.
PatchDecoding decodePatch(std::span<const std::uint8_t> bytes);
// The same from a file; the error also says when it cannot be read.
PatchDecoding readPatchFile(const std::string& path);
// Written whole beside path and renamed over it; false with the reason.
bool writePatchFile(const std::string& path, const ArchivePatch& patch, std::string& error);

} // namespace sbf
