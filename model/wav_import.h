#pragma once
// Reading a mono PCM RIFF WAVE file, or 16-bit mono frames already decoded,
// into a new sample block. Both paths write the header the same way, so the
// same audio gives the same block whichever way it arrives.
#include "byte_run.h"
#include "byte_source.h"
#include "sample_header.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace sbf {

inline constexpr std::size_t kWavPrefixSize = 52;

enum class ImportStatus {
    Accepted,
    CannotImport, // too short, no audio data, too large, unreadable
    Unsupported,  // not 16-bit mono PCM RIFF WAVE
};

struct ImportPlan {
    ImportStatus status = ImportStatus::CannotImport;
    // WAV bytes 20..35: the body of the fmt chunk, which becomes header bytes 0..15.
    std::array<std::uint8_t, 16> formatBlock{};
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint32_t dataLength = 0;  // L, from the data chunk
    std::uint64_t dataOffset = 0;  // file position of the first audio byte
};

// Decides from the file whether and how it can be imported; reads no audio.
ImportPlan planImport(ByteSource& source);

// The block of an accepted plan: header, audio, and as fill whatever follows
// the audio in the file (zero past its end). Null when memory runs out (errno
// ENOMEM) or the file cannot be read.
std::unique_ptr<std::uint8_t[]> buildImportedBlock(const ImportPlan& plan, ByteSource& source);

// An accepted plan's block as buildImportedBlock gives it, without its
// audio in memory: the header, then `fromFile` bytes of the file from
// plan.dataOffset on, then zeros to the block's end.
struct ImportedPieces {
    std::array<std::uint8_t, kSampleHeaderSize> header{};
    std::uint64_t dataOffset = 0;
    std::uint64_t fromFile = 0;
    std::uint64_t zeros = 0;

    // Refer to header: valid while this object stays where it is.
    std::array<ByteRun, 3> runs() const;
};

// Reads only the first bytes of the audio (the header repeats them).
// Nullopt for a plan not accepted or a read error.
std::optional<ImportedPieces> importedPieces(const ImportPlan& plan, ByteSource& source);

// The plan a canonical 16-bit mono PCM WAV file of frameCount frames at
// sampleRate would give. CannotImport for no frames, more data than an import
// accepts, or a rate of 0 or one whose byte rate does not fit 32 bits.
ImportPlan planDecoded(std::uint64_t frameCount, std::uint32_t sampleRate);

// The block such a file would import to: header, the frames little-endian,
// zero fill. Null for a plan that does not match the frames or when memory
// runs out.
std::unique_ptr<std::uint8_t[]> buildDecodedBlock(const ImportPlan& plan, std::span<const std::int16_t> monoFrames);

// The same block filled a chunk at a time, so that a conversion never holds
// its frames twice.
class DecodedBlockBuilder {
public:
    // ok() is false for a count and rate planDecoded refuses, or when memory
    // runs out (errno ENOMEM).
    DecodedBlockBuilder(std::uint64_t frameCount, std::uint32_t sampleRate);
    bool ok() const { return block_ != nullptr; }
    const ImportPlan& plan() const { return plan_; }
    // Frames past the count are dropped.
    void append(std::span<const std::int16_t> frames);
    // The finished block (the header and the fill written); null when not ok.
    std::unique_ptr<std::uint8_t[]> finish();

private:
    ImportPlan plan_;
    std::span<std::uint8_t> bytes_; // before block_, which fills it in
    std::unique_ptr<std::uint8_t[]> block_;
    std::size_t at_ = 0;
};

} // namespace sbf
