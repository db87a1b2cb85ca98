#pragma once
// The manifest of an unpacked folder: one line per sample, in archive order,
// naming its WAV file and keeping what a WAV file cannot carry, so that the
// folder packs back into exactly the blocks it came from.
#include "byte_run.h"
#include "byte_source.h"
#include "sample_header.h"
#include "sha256.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sbf {

class SbfArchive;

inline constexpr std::string_view kManifestFileName = "sbf-manifest.tsv";
inline constexpr std::string_view kManifestVersionLine = "sbf-folder 1";

// The parts of a block that its export image leaves out or changes.
struct BlockRemainder {
    std::uint32_t sampleRate = 0;
    std::uint32_t chunkCode = 0;
    std::uint32_t chunkLength = 0;
    std::uint32_t chunkWord = 0;
    // Block bytes 32..35 when export put "data", size and 1 in their place.
    std::optional<std::array<std::uint8_t, 4>> dataHead;
    // Empty when the fill is all zero.
    std::vector<std::uint8_t> fill;
    Sha256Digest wavDigest{};
    // Integrated loudness in LUFS, for matching an edited file to the sound it
    // replaces. Absent in manifests written without it; a recorded nullopt is
    // a sample too quiet (or of too odd a format) to measure.
    std::optional<std::optional<double>> loudness;
};

struct ManifestEntry {
    std::string fileName;
    std::size_t line = 0; // 1-based, for messages; 0 for entries not read from text
    // Absent on a line that names only a file: a sample new to the folder.
    std::optional<BlockRemainder> original;
};

struct ManifestParse {
    std::vector<ManifestEntry> entries;
    std::size_t errorLine = 0; // 0: parsed
    std::string error;

    bool ok() const { return errorLine == 0; }
};

ManifestParse parseManifest(std::string_view text);
std::string formatManifest(std::span<const ManifestEntry> entries);

// What unpack puts in place of the old manifest before it writes any file,
// and replaces with the new one only after the last: a folder left by an
// unpack that did not finish is refused by pack (at line 2) and may be
// unpacked into again.
std::string formatUnfinishedManifest();

// Whether a file starting with head (its first bytes, or all of a shorter
// file) is a manifest: its first line is the version line.
bool startsAsManifest(std::string_view head);
// Enough of a file's start for startsAsManifest.
inline constexpr std::size_t kManifestHeadLength = 14;

// A loudness a manifest records: EBU R128's range, -70 to 0 LUFS.
bool isManifestLoudness(double lufs);

// Longest file name a manifest line may hold, the file systems' own limit.
inline constexpr std::size_t kLongestFileName = 255;

// A name a manifest line may use: one plain file name inside the folder.
bool isPlainFileName(std::string_view name);

// The remainder of the sample at index, given the export image written for it.
BlockRemainder blockRemainder(const SbfArchive& archive, std::uint32_t index, std::span<const std::uint8_t> wavImage);
// The same from the bytes of the block that exist (a prefix: the rest are
// zeros), for a block read from its file rather than held.
BlockRemainder blockRemainder(std::span<const std::uint8_t> heldBlock, std::span<const std::uint8_t> wavImage);

// The block whose export image is wav and whose other bytes remainder keeps;
// empty when wav is not such an image of it (the file was edited, or the line
// does not belong to it).
std::vector<std::uint8_t> restoreBlock(std::span<const std::uint8_t> wav, const BlockRemainder& remainder);

// The same block for a file too large to hold: the file is read once, in
// pieces, for its digest, and the block given as what to write. The header
// (and a first data word the file does not hold) and the fill are held; the
// audio stays in the file, from dataFrom on.
struct RestoredPieces {
    std::array<std::uint8_t, kSampleHeaderSize + 4> head{};
    std::size_t headLength = kSampleHeaderSize;
    std::uint64_t dataFrom = 0;
    std::uint64_t dataLength = 0;
    std::vector<std::uint8_t> fill;
    std::uint64_t zeros = 0;

    // Refer to head and fill: valid while this object stays where it is.
    std::array<ByteRun, 4> runs() const;
    // The same with the audio taken from the file's bytes held in memory.
    std::array<ByteRun, 4> runsOver(std::span<const std::uint8_t> wav) const;
};
// Nullopt where restoreBlock would give nothing, or on a read error; buffer
// is the reading's scratch.
std::optional<RestoredPieces> restorePieces(ByteSource& wav, const BlockRemainder& remainder,
                                            std::vector<std::uint8_t>& buffer);
// The same for a file held whole, without building the block. Nullopt also
// for a block of fewer than 4 bytes of audio, which restoreBlock still gives.
std::optional<RestoredPieces> restorePieces(std::span<const std::uint8_t> wav, const BlockRemainder& remainder);

} // namespace sbf
