#pragma once
// The in-memory model of one SBF archive: its samples in file order, each
// with its whole block or where it lies in the file opened, and everything
// that reads, writes and edits them.
// Knows nothing of sound; the player builds on it.
#include "archive_walk.h"
#include "byte_arena.h"
#include "byte_run.h"
#include "byte_source.h"
#include "sample_header.h"
#include "wav_image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sbf {

inline constexpr std::uint64_t kLargestArchiveLength = 0xFFFFFFFFu;

struct ImportPlan;
class DecodedBlockBuilder;

// One block of an archive held for a writer on another thread (see
// SbfArchive::heldBlocks): the bytes held, or those left in file, then zeros
// up to fullLength.
struct HeldBlock {
    const std::uint8_t* stored = nullptr;
    std::uint32_t storedLength = 0;
    std::uint32_t fullLength = 0;
    std::shared_ptr<const void> holder;
    std::shared_ptr<FileSource> file;
    std::uint64_t sourceOffset = 0;
    std::uint32_t sourceLength = 0;
};
class RangeCopier;

// Why the last load failed: the file could not be opened, the walk stopped,
// or memory ran out. Taken from the one load, never from a second look.
struct LoadFailure {
    OpenProblem open = OpenProblem::None;
    int openError = 0;
    WalkResult walk;
    bool outOfMemory = false;
    bool readError = false;

    bool failed() const { return open != OpenProblem::None || !walk.ok(); }
};

// Plain-English reason: "is a folder", where the walk stopped, "not enough memory".
std::string describe(const LoadFailure& failure);

struct SampleEntry {
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t blockAlign = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t tag = 0;
    // Bytes of the block held in memory: all blockLength(size) of them, or
    // fewer when the file ended inside the block; the rest are zeros that
    // exist only where they are written out. Empty when only the header was
    // read. They live in the archive's load arena or in a buffer of their
    // own; holder keeps either alive, and nothing writes to them once held,
    // so a background save may go on writing them while edits drop them.
    std::uint32_t storedLength = 0;
    const std::uint8_t* stored = nullptr;
    std::shared_ptr<const void> holder;
    // After a headers-only load, where the block stands in the file it was
    // read from and how much of it the file holds (the rest implied zeros);
    // sourceLength is 0 for a block held in memory.
    std::uint64_t sourceOffset = 0;
    std::uint32_t sourceLength = 0;
    // That file, when the load was given a shared one: the entry keeps it
    // open (holder is then the file too), so an undo step or a background
    // save can still read the block after the archive moved on. Null for a
    // block held, or for one whose file the caller keeps (see readBlock).
    std::shared_ptr<FileSource> file;

    // Header, data and fill as held: a prefix of the whole block.
    std::span<const std::uint8_t> block() const { return {stored, storedLength}; }
    std::uint32_t fullLength() const;
};

// The whole block, the bytes not held filled in with their zeros; read from
// the entry's file when it is left there. Empty when that read fails.
std::vector<std::uint8_t> wholeBlock(const SampleEntry& entry);
// Sets the rate and byte rate the header of entry's block declares, which
// say how fast its audio plays; the audio stays as it is. The block must be
// held (it is then given bytes of its own). False, changing nothing, for a
// block not held, a rate of 0 or no memory.
bool declareRate(SampleEntry& entry, std::uint32_t sampleRate, std::uint32_t byteRate);
// sampleRate times the header's block align; nullopt when that does not fit
// 32 bits.
std::optional<std::uint32_t> byteRateFor(const SampleEntry& entry, std::uint32_t sampleRate);
// An entry owning a copy of block, taken as addBlock takes it; without
// stored when the block is refused or memory runs out.
SampleEntry blockEntry(std::span<const std::uint8_t> block);

// How much of a file a load reads.
struct LoadScope {
    // Every block, read in one go.
    static LoadScope everything() { return {true, 0}; }
    // Headers only, and the whole block of sample `index` if there is one.
    static LoadScope headersAnd(std::uint32_t index) { return {false, index}; }
    static LoadScope headersOnly() { return {false, ~std::uint32_t{0}}; }

    bool allBlocks = true;
    std::uint32_t blockIndex = 0;
};

class SbfArchive {
public:
    SbfArchive();
    virtual ~SbfArchive();
    SbfArchive(const SbfArchive&) = delete;
    SbfArchive& operator=(const SbfArchive&) = delete;

    // 0 on failure (samples read before it stay until cleared), -1 on success.
    std::int32_t loadFile(const std::string& filename, LoadScope scope = LoadScope::everything());
    // As above from a file the caller keeps open, so that a headers-only load
    // can later copy the blocks it left in the file (saveFile with a copier).
    std::int32_t loadFile(FileSource& file, LoadScope scope = LoadScope::everything());
    // As above, the entries left in the file sharing it: they read their
    // blocks from it when asked (readBlock), and any save copies them from
    // it, for as long as one of them exists.
    std::int32_t loadFile(const std::shared_ptr<FileSource>& file, LoadScope scope);
    std::int32_t loadFrom(ByteSource& source, LoadScope scope = LoadScope::everything());
    // Why the last loadFile or loadFrom failed; failed() is false after a success.
    const LoadFailure& loadFailure() const { return loadFailure_; }
    // Bytes written, 0 on failure, for an empty archive, or for one loaded
    // without all its blocks from a file it was not given to share. Blocks
    // left in a shared file are copied from it. The earlier file of that
    // name survives any failure.
    std::int32_t saveFile(const std::string& filename) const;
    // Called just before the saved file takes the old one's place; false
    // abandons the save (saveFile then returns 0 and the old file stays).
    std::int32_t saveFile(const std::string& filename, const std::function<bool()>& stillWanted) const;
    // As above, copying the blocks a headers-only load left in the file from
    // blocksFrom, a copier over that file still open. On failure
    // blocksFrom.sourceChanged() says whether the file shrank since the load.
    std::int32_t saveFile(const std::string& filename, const std::function<bool()>& stillWanted,
                          RangeCopier& blocksFrom) const;
    // As the one before last; sourceChanged tells a failure because a shared
    // file the blocks are copied from shrank since it was loaded.
    std::int32_t saveFile(const std::string& filename, const std::function<bool()>& stillWanted,
                          bool& sourceChanged) const;
    // The length saveFile would write. An archive longer than
    // kLargestArchiveLength is refused: its offsets no longer fit 32 bits.
    std::uint64_t savedLength() const;
    bool fitsOneFile() const { return savedLength() <= kLargestArchiveLength; }
    void clearSamples();

    std::uint32_t getSampleCount() const;
    std::uint32_t getSampleSize(std::uint32_t index) const;
    std::uint32_t getSampleOffset(std::uint32_t index) const;
    float getSampleLength(std::uint32_t index) const;
    std::string getType(std::uint32_t index) const;
    void getOffsets();

    static std::uint32_t getSize(std::span<const std::uint8_t, kSampleHeaderSize> in);
    static std::uint32_t getType(std::span<const std::uint8_t, kSampleHeaderSize> in);

    // Image length (size + 52), 0 for an index out of range or a buffer that
    // is too small. exportSampleBuf must be zero-filled.
    std::uint32_t exportSample(std::uint32_t index, std::span<std::uint8_t> exportSampleBuf) const;

    // 0: cannot be imported; -1: format refused; L + 8 for an acceptable file.
    std::int32_t checkSample(const std::string& filename) const;
    std::int32_t checkSample(ByteSource& source) const;
    // 0, -1, or L for a sample inserted at index (count appends). 0 with
    // errno ENOMEM when memory ran out (the callers set errno to 0 first).
    std::int32_t addSample(std::uint32_t index, const std::string& filename);
    std::int32_t addSample(std::uint32_t index, ByteSource& source);
    // 0 or L, for a sample made from 16-bit mono frames already decoded: the
    // same header and block a canonical 16-bit mono PCM WAV file of that audio
    // imports to. 0 for no frames, a rate of 0, too much audio, an index out of
    // range, or no memory.
    std::int32_t addDecodedSample(std::uint32_t index, std::span<const std::int16_t> monoFrames,
                                  std::uint32_t sampleRate);

    // As addSample, but the new sample takes the place of the one at index
    // (which must exist). Whenever the new one cannot be taken, the old one
    // stays exactly as it was.
    std::int32_t replaceSample(std::uint32_t index, const std::string& filename);
    std::int32_t replaceSample(std::uint32_t index, ByteSource& source);
    std::int32_t replaceDecodedSample(std::uint32_t index, std::span<const std::int16_t> monoFrames,
                                      std::uint32_t sampleRate);
    // The same, for a block already filled (0 for one that is not ok()).
    std::int32_t addDecodedSample(std::uint32_t index, DecodedBlockBuilder&& built);
    std::int32_t replaceDecodedSample(std::uint32_t index, DecodedBlockBuilder&& built);

    // 0 or L, for a block taken exactly as given (header, data, fill), as a
    // load would take it: the marker, a size other than 0 and the block length
    // that size gives.
    std::int32_t addBlock(std::uint32_t index, std::span<const std::uint8_t> block);
    // Builds the list anew in one pass, in the order given: each item either
    // names a sample held now (each at most once; those not named go) or
    // gives a new block, taken as addBlock takes it. False, changing nothing,
    // for an index out of range or named twice, a block addBlock refuses, or
    // no memory.
    struct RebuildItem {
        std::uint32_t index = 0;
        std::span<const std::uint8_t> block; // empty: the sample at index
    };
    bool rebuildSamples(std::span<const RebuildItem> order);
    // Exchanges the samples of two archives: a finished build takes the
    // place of what a window shows without a copy.
    void swapSamples(SbfArchive& other);
    // Exchanges the sample list with entries, blocks and all, and recounts
    // the offsets: an edit that rearranges everything at once, undoably.
    void exchangeSamples(std::vector<SampleEntry>& entries);

    void removeSample(std::uint32_t index);
    void moveSampleUp(std::uint32_t index);
    void moveSampleDown(std::uint32_t index);
    // Removes the sample and hands over its entry, block and all (an empty
    // entry for an index out of range); insertSample puts such an entry back.
    // Together they let an edit be undone without copying any block.
    SampleEntry extractSample(std::uint32_t index);
    // False, leaving both the archive and the entry as they were, for an
    // index past the end or an entry without a block, held or in a file.
    bool insertSample(std::uint32_t index, SampleEntry&& entry);

    // Null for an index out of range.
    const SampleEntry* sample(std::uint32_t index) const;
    // Every block as it stands, each kept alive for as long as the list is
    // held, for a save on another thread: cheap, nothing is copied or read.
    // Nullopt when a block is left in a file not shared with the entries,
    // or when memory runs out.
    std::optional<std::vector<HeldBlock>> heldBlocks() const;

    // declareRate on sample index (a headers-only load must hold its block);
    // false for an index out of range.
    bool setDeclaredRate(std::uint32_t index, std::uint32_t sampleRate, std::uint32_t byteRate);

protected:
    WavHeader wavHeader;
    std::vector<SampleEntry> samples;

private:
    // Every block's runs, those left in a source file among them; runFiles
    // gets, run for run, the shared file a run is copied from (null for runs
    // in memory, or in the caller's file).
    std::vector<ByteRun> allRuns(std::vector<FileSource*>& runFiles) const;
    // A block is left in a file the caller keeps, not the entries.
    bool needsCallersFile() const;
    std::int32_t save(const std::string& filename, const std::function<bool()>& stillWanted,
                      RangeCopier* blocksFrom, bool* sourceChanged) const;
    // Inserts or puts in place a block already built; the list changes only
    // once nothing can fail any more.
    std::int32_t placeBuiltBlock(std::uint32_t index, bool replace, const ImportPlan& plan,
                                 std::unique_ptr<std::uint8_t[]> block);

    LoadFailure loadFailure_;
    // Shared with the entries that view it, so that it outlives the archive
    // while an undo step or a background save still holds one.
    std::shared_ptr<ByteArena> arena_;
};

} // namespace sbf
