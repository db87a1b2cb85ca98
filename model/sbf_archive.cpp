/*
 * Keeps an archive as a list of SampleEntry values and loads, saves and edits that list. A full
 * load reads the whole file into one shared arena and walks it twice, first to count the blocks
 * and then to take views into the arena. A headers-only load records where each block lies in the
 * file, reading at most one block into a buffer of its own. A save turns every entry into byte
 * runs (bytes in memory, a range of a file, implied zeros) and writes them through an AtomicFile
 * that commits only while no source file has changed. Edits build the new entry first, change the
 * list only once nothing more can fail, and then call getOffsets to renumber the offsets.
 */
#include "sbf_archive.h"

#include "archive_walk.h"
#include "atomic_file.h"
#include "block_read.h"
#include "error_text.h"
#include "range_copy.h"
#include "wav_import.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace sbf {
namespace {

// Most bytes readWhole asks for in one read. A 40 MiB file takes reads of 16, 16 and 8 MiB.
constexpr std::size_t kReadChunk = std::size_t{16} << 20;

// What the list and the properties show of a block, kept so that a load of
// the headers alone can show them.
void takeFormat(SampleEntry& entry, const PcmFormat& format)
{
    entry.sampleRate = format.sampleRate;
    entry.byteRate = format.byteRate;
    entry.channels = format.channels;
    entry.bitsPerSample = format.bitsPerSample;
    entry.blockAlign = format.blockAlign;
}

// A buffer of its own for one block, to be shared once filled; null when
// memory runs out.
std::shared_ptr<std::uint8_t[]> newBlock(std::size_t length)
{
    // The nothrow new turns a failed allocation into null. The shared_ptr's own allocation can
    // still throw. If it does, the unique_ptr keeps ownership of the bytes and frees them, so
    // nothing leaks either way.
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[length]);
    if (!bytes)
        return nullptr;
    try {
        return std::shared_ptr<std::uint8_t[]>(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Fills the format, size, offset (narrowed to 32 bits) and tag from the header copy the walk
// supplies. Stored bytes and the position in the source are left to each visitor to set.
SampleEntry entryFor(const BlockInfo& info)
{
    const auto header = SampleHeader::parse(std::span<const std::uint8_t, kSampleHeaderSize>(info.header));
    SampleEntry entry;
    takeFormat(entry, header.format);
    entry.size = header.size;
    entry.offset = static_cast<std::uint32_t>(info.offset);
    entry.tag = scanTag(info.header);
    return entry;
}

// Counts the blocks so that the list of samples is allocated once, exactly.
class CountingVisitor final : public WalkVisitor {
public:
    // Returns true every time, so the walk goes on to the end and count ends up as the number of
    // blocks found.
    bool block(const BlockInfo&, ByteSource&) override
    {
        ++count;
        return true;
    }
    std::size_t count = 0;
};

// Each block a view of the arena that holds the whole file.
class ArenaVisitor final : public WalkVisitor {
public:
    // Keeps a reference to the archive's arena_ pointer rather than a copy. The visitor must
    // therefore not outlive that member, which holds because it only lives inside loadFrom.
    ArenaVisitor(std::vector<SampleEntry>& samples, const std::shared_ptr<ByteArena>& arena)
        : samples_(samples), arena_(arena)
    {
    }

    bool block(const BlockInfo& info, ByteSource&) override
    {
        SampleEntry entry = entryFor(info);
        // The entry points into the arena at the block's own offset. Sharing holder keeps those
        // bytes alive even after clearSamples drops the archive's share. storedLength is what the
        // file actually held, which is less than the full block when the file ends inside it.
        entry.stored = arena_->data() + info.offset;
        entry.holder = arena_;
        entry.storedLength = static_cast<std::uint32_t>(info.available);
        samples_.push_back(std::move(entry)); // capacity reserved by the count
        return true;
    }

private:
    std::vector<SampleEntry>& samples_;
    const std::shared_ptr<ByteArena>& arena_;
};

// Headers only, reading from the source, except for the one block asked for.
class HeaderVisitor final : public WalkVisitor {
public:
    // wanted_ is compared with the number of entries already pushed, which is the position of the
    // block now being visited. headersOnly passes ~0, a position no block reaches.
    HeaderVisitor(std::vector<SampleEntry>& samples, std::uint32_t wanted) : samples_(samples), wanted_(wanted) {}

    bool block(const BlockInfo& info, ByteSource& source) override
    {
        SampleEntry entry = entryFor(info);
        // With headersAnd(2), the third block visited finds size() equal to 2 and is read whole
        // into its own buffer.
        if (samples_.size() == wanted_) {
            const auto length = static_cast<std::size_t>(info.available);
            const auto bytes = newBlock(length);
            if (!bytes)
                return false;
            const auto got = source.readAt(info.offset, std::span(bytes.get(), length));
            // A failed read records ReadError and a short read records FileChanged, since the file
            // no longer holds what the walk just saw. Returning false stops the walk, and
            // refusal() then reports the recorded reason.
            if (!got || *got < length) {
                refusal_ = got ? WalkError::FileChanged : WalkError::ReadError;
                return false;
            }
            entry.stored = bytes.get();
            entry.holder = bytes;
            entry.storedLength = static_cast<std::uint32_t>(length);
        } else {
            // Nothing is read for the other blocks; only their place and length in the source are
            // kept.
            entry.sourceOffset = info.offset;
            entry.sourceLength = static_cast<std::uint32_t>(info.available);
        }
        // No capacity was reserved on this path, so push_back can throw. Returning false here
        // leaves refusal_ at Refused, which describe shows as "not enough memory".
        try {
            samples_.push_back(std::move(entry));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    WalkError refusal() const override { return refusal_; }

private:
    std::vector<SampleEntry>& samples_;
    std::uint32_t wanted_;
    WalkError refusal_ = WalkError::Refused;
};

// The whole source into the arena, in large reads.
WalkError readWhole(ByteSource& source, ByteArena& arena)
{
    // A size that does not fit size_t, or an arena that cannot be allocated, gives Refused;
    // loadFrom treats Refused as running out of memory. A null read gives ReadError. A short read
    // gives FileChanged, because the file shrank after its size was taken.
    const std::uint64_t size = source.size();
    if (size > std::numeric_limits<std::size_t>::max() || !arena.allocate(static_cast<std::size_t>(size)))
        return WalkError::Refused;
    std::uint64_t done = 0;
    while (done < size) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, size - done));
        const auto got = source.readAt(done, std::span(arena.data() + done, want));
        if (!got)
            return WalkError::ReadError;
        if (*got < want)
            return WalkError::FileChanged;
        done += want;
    }
    return WalkError::None;
}

// Unsupported becomes -1 (format refused); every other status that is not Accepted becomes 0.
std::int32_t importResult(ImportStatus status)
{
    return status == ImportStatus::Unsupported ? -1 : 0;
}

} // namespace

// Open problems are checked first. A walk that succeeded gives an empty string. Refused means out
// of memory unless readError is set. Any other walk error has its offset appended, as in "... at
// offset 1024".
std::string describe(const LoadFailure& failure)
{
    switch (failure.open) {
    case OpenProblem::System: return errnoText(failure.openError);
    case OpenProblem::Folder: return "is a folder";
    case OpenProblem::NotRegular: return "not a regular file";
    case OpenProblem::None: break;
    }
    if (failure.walk.ok())
        return {};
    if (failure.walk.error == WalkError::Refused)
        return failure.readError ? describe(WalkError::ReadError) : "not enough memory";
    return std::string(describe(failure.walk.error)) + " at offset " + std::to_string(failure.walk.errorOffset);
}

std::uint32_t SampleEntry::fullLength() const
{
    // Zero when blockLength has no value for this size.
    return blockLength(size).value_or(0);
}

SbfArchive::SbfArchive() : wavHeader(WavHeader::withCodes()) {}

SbfArchive::~SbfArchive()
{
    // Drops only the archive's own share of the arena; entries still held elsewhere keep it alive.
    clearSamples();
}

std::int32_t SbfArchive::loadFile(const std::string& filename, LoadScope scope)
{
    // The FileSource closes when this call returns. Entries a headers-only load leaves in the file
    // therefore have no file attached, and saving them later needs a copier.
    clearSamples();
    FileSource source(filename);
    return loadFile(source, scope);
}

std::int32_t SbfArchive::loadFile(FileSource& source, LoadScope scope)
{
    clearSamples();
    // No walk took place, so failure is recorded through the open problem and its errno alone;
    // failed() sees open set.
    if (!source.isOpen()) {
        loadFailure_ = {};
        loadFailure_.open = source.openProblem();
        loadFailure_.openError = source.openError();
        return 0;
    }
    return loadFrom(source, scope);
}

std::int32_t SbfArchive::loadFile(const std::shared_ptr<FileSource>& file, LoadScope scope)
{
    // Each entry left in the file gets the shared file as both file and holder, so the file stays
    // open while any such entry exists. This also applies to entries kept from a load that failed
    // part way. Entries held in memory are left alone.
    const std::int32_t loaded = loadFile(*file, scope);
    for (SampleEntry& entry : samples) {
        if (entry.sourceLength != 0) {
            entry.file = file;
            entry.holder = file;
        }
    }
    return loaded;
}

std::int32_t SbfArchive::loadFrom(ByteSource& source, LoadScope scope)
{
    clearSamples();
    loadFailure_ = {};
    if (!scope.allBlocks) {
        // Returns -1 only when the walk succeeded. Entries pushed before a failure stay in
        // samples.
        HeaderVisitor visitor(samples, scope.blockIndex);
        loadFailure_.walk = walkArchive(source, visitor);
        return loadFailure_.walk.ok() ? -1 : 0;
    }
    try {
        // make_shared can throw, so a failure here is recorded as Refused with outOfMemory.
        arena_ = std::make_shared<ByteArena>();
    } catch (const std::bad_alloc&) {
        loadFailure_.walk = {WalkError::Refused, 0};
        loadFailure_.outOfMemory = true;
        return 0;
    }
    if (const WalkError e = readWhole(source, *arena_); e != WalkError::None) {
        // The arena is dropped on any read failure. Only Refused comes from allocation, so only
        // Refused counts as out of memory.
        arena_.reset();
        loadFailure_.walk = {e, 0};
        loadFailure_.outOfMemory = e == WalkError::Refused;
        return 0;
    }
    // Walked twice in memory: once to count, once to take the views.
    MemorySource inMemory({arena_->data(), arena_->size()});
    CountingVisitor counter;
    // The result of the counting walk is ignored. The second walk goes over the same bytes and
    // reports any error it meets.
    walkArchive(inMemory, counter);
    try {
        // Reserving the exact count lets ArenaVisitor push_back without a try block; a failure
        // here is reported as out of memory.
        samples.reserve(counter.count);
    } catch (const std::bad_alloc&) {
        arena_.reset();
        loadFailure_.walk = {WalkError::Refused, 0};
        loadFailure_.outOfMemory = true;
        return 0;
    }
    ArenaVisitor visitor(samples, arena_);
    loadFailure_.walk = walkArchive(inMemory, visitor);
    return loadFailure_.walk.ok() ? -1 : 0;
}

// Each entry gives up to three runs: its held bytes, its range in a file, and zeros for the rest
// of fullLength. A run that continues the one before it is merged into it. runFiles is kept
// parallel to runs.
std::vector<ByteRun> SbfArchive::allRuns(std::vector<FileSource*>& runFiles) const
{
    std::vector<ByteRun> runs;
    runFiles.clear();
    const auto extendFromFile = [&](FileSource* file, std::uint64_t offset, std::uint64_t length) {
        if (length == 0)
            return;
        // Blocks that stay neighbours in the file are copied in one go.
        if (!runs.empty() && runs.back().inFile() && runFiles.back() == file &&
            runs.back().sourceOffset + runs.back().length == offset) {
            runs.back().length += length;
            return;
        }
        runs.push_back(ByteRun::fromFile(offset, length));
        runFiles.push_back(file);
    };
    const auto extend = [&](const std::uint8_t* bytes, std::uint64_t length) {
        if (length == 0)
            return;
        if (!runs.empty()) {
            // Neighbours in the arena, as after a load, become one run.
            ByteRun& last = runs.back();
            // A run with bytes joins the last run only when that run's bytes end exactly at this
            // run's pointer. A zero run (null bytes) joins only a previous zero run, one that has
            // no bytes and is not in a file. After a full load, neighbouring blocks in the arena
            // collapse into one run.
            const bool joins = bytes ? last.bytes && last.bytes + last.length == bytes : !last.bytes && !last.inFile();
            if (joins) {
                last.length += length;
                return;
            }
        }
        runs.push_back({bytes, length});
        runFiles.push_back(nullptr);
    };
    for (const SampleEntry& entry : samples) {
        extend(entry.stored, entry.storedLength);
        extendFromFile(entry.file.get(), entry.sourceOffset, entry.sourceLength);
        // Adds the implied zeros. A block with fullLength 1000 and 900 stored bytes adds a
        // 100-byte zero run.
        extend(nullptr, entry.fullLength() - entry.storedLength - entry.sourceLength);
    }
    return runs;
}

bool SbfArchive::needsCallersFile() const
{
    // True when an entry lies in a file but no shared FileSource is attached to it, so only a
    // caller-supplied copier can reach its bytes.
    return std::any_of(samples.begin(), samples.end(),
                       [](const SampleEntry& entry) { return entry.sourceLength != 0 && !entry.file; });
}

std::int32_t SbfArchive::saveFile(const std::string& filename) const
{
    return saveFile(filename, {});
}

std::int32_t SbfArchive::saveFile(const std::string& filename, const std::function<bool()>& stillWanted) const
{
    return save(filename, stillWanted, nullptr, nullptr);
}

std::int32_t SbfArchive::saveFile(const std::string& filename, const std::function<bool()>& stillWanted,
                                  bool& sourceChanged) const
{
    return save(filename, stillWanted, nullptr, &sourceChanged);
}

std::int32_t SbfArchive::saveFile(const std::string& filename, const std::function<bool()>& stillWanted,
                                  RangeCopier& blocksFrom) const
{
    return save(filename, stillWanted, &blocksFrom, nullptr);
}

std::int32_t SbfArchive::save(const std::string& filename, const std::function<bool()>& stillWanted,
                              RangeCopier* blocksFrom, bool* sourceChanged) const
{
    if (sourceChanged)
        *sourceChanged = false;
    // Without a copier, blocks left in the caller's file cannot be copied. The save fails with
    // EINVAL before anything is opened.
    if (!blocksFrom && needsCallersFile()) {
        errno = EINVAL;
        return 0;
    }
    // No reader could load it back, so nothing is written at all.
    if (!fitsOneFile())
        return 0;
    std::vector<ByteRun> runs;
    std::vector<RangeCopier*> sources;
    // One copier for each shared file the blocks are left in: in practice
    // the one file the archive was opened from.
    std::vector<std::pair<FileSource*, std::unique_ptr<RangeCopier>>> copiers;
    // Runs with no shared file (those in memory or in the caller's file) get blocksFrom as their
    // copier, which is null when none was given. Each distinct shared file gets one RangeCopier
    // over its descriptor, created the first time it is met.
    try {
        std::vector<FileSource*> runFiles;
        runs = allRuns(runFiles);
        sources.reserve(runFiles.size());
        for (FileSource* from : runFiles) {
            if (!from) {
                sources.push_back(blocksFrom);
                continue;
            }
            auto known = std::find_if(copiers.begin(), copiers.end(), [from](const auto& c) { return c.first == from; });
            if (known == copiers.end())
                known = copiers.emplace(copiers.end(), from, std::make_unique<RangeCopier>(from->fd()));
            sources.push_back(known->second.get());
        }
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return 0;
    }
    // Bytes another program wrote over would be saved as if they were the
    // blocks opened: a file written since it was opened is refused, before
    // the save and again just before it takes the old file's place.
    const auto filesChanged = [&copiers] {
        return std::any_of(copiers.begin(), copiers.end(),
                           [](const auto& c) { return c.second->sourceChanged() || c.first->changedSinceOpen(); });
    };
    // Passed to commit, so the change check runs once more, together with the caller's
    // stillWanted, just before the new file replaces the old.
    const auto wanted = [&] { return !filesChanged() && (!stillWanted || stillWanted()); };
    AtomicFile file(filename);
    // Short-circuits in order: a changed source stops the save before the output is opened, then
    // space for the total length is reserved, then the runs are written.
    const bool written = !filesChanged() && file.isOpen() && file.reserve(totalLength(runs)) &&
                         file.writeRuns(runs, sources);
    if (!written || !file.commit(wanted)) {
        // filesChanged may itself disturb errno. errno is saved first and restored afterwards, so
        // the caller sees the error from the write or the commit.
        const int error = errno;
        if (sourceChanged)
            *sourceChanged = filesChanged();
        errno = error;
        return 0;
    }
    // Archives past 2 GiB still report success with a positive count.
    return static_cast<std::int32_t>(
        std::min<std::uint64_t>(file.written(), std::numeric_limits<std::int32_t>::max()));
}

std::uint64_t SbfArchive::savedLength() const
{
    // Summed in 64 bits, so a total past 4 GiB is compared correctly by fitsOneFile.
    std::uint64_t total = 0;
    for (const SampleEntry& entry : samples)
        total += blockLength(entry.size).value_or(0);
    return total;
}

void SbfArchive::clearSamples()
{
    // Swapping with an empty vector frees the capacity as well, which clear() would keep.
    std::vector<SampleEntry>().swap(samples);
    arena_.reset();
}

std::uint32_t SbfArchive::getSampleCount() const
{
    return static_cast<std::uint32_t>(samples.size());
}

const SampleEntry* SbfArchive::sample(std::uint32_t index) const
{
    return index < samples.size() ? &samples[index] : nullptr;
}

std::optional<std::vector<HeldBlock>> SbfArchive::heldBlocks() const
{
    if (needsCallersFile())
        return std::nullopt;
    try {
        std::vector<HeldBlock> held;
        held.reserve(samples.size());
        for (const SampleEntry& entry : samples)
            held.push_back({entry.stored, entry.storedLength, entry.fullLength(), entry.holder, entry.file,
                            entry.sourceOffset, entry.sourceLength});
        return held;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::uint32_t SbfArchive::getSampleSize(std::uint32_t index) const
{
    const SampleEntry* entry = sample(index);
    return entry ? entry->size : 0;
}

std::uint32_t SbfArchive::getSampleOffset(std::uint32_t index) const
{
    const SampleEntry* entry = sample(index);
    return entry ? entry->offset : 0;
}

// Size over byte rate, in hundredths, truncated. Size 100000 at byte rate 44100 gives 2.2675…,
// which becomes 226 hundredths and is returned as 2.26.
float SbfArchive::getSampleLength(std::uint32_t index) const
{
    const SampleEntry* entry = sample(index);
    if (!entry || entry->byteRate == 0)
        return 0.0f;
    // Each operand as a float, the quotient in double, truncated to hundredths.
    const double hundredths =
        static_cast<double>(static_cast<float>(entry->size)) / static_cast<double>(static_cast<float>(entry->byteRate)) *
        100.0;
    // Only a damaged header gets here; clamp rather than overflow the conversion.
    const std::int32_t whole = hundredths >= 2147483647.0 ? std::numeric_limits<std::int32_t>::max()
                                                          : static_cast<std::int32_t>(hundredths);
    return static_cast<float>(static_cast<double>(static_cast<float>(whole)) / 100.0);
}

std::string SbfArchive::getType(std::uint32_t index) const
{
    const SampleEntry* entry = sample(index);
    return entry ? std::string(tagText(entry->tag)) : std::string("OUT OF RANGE");
}

void SbfArchive::getOffsets()
{
    // Each offset is the sum of the block lengths before it: blocks of lengths 100 and 200 get
    // offsets 0 and 100, and a third block gets 300. A size with no block length adds nothing.
    std::uint32_t position = 0;
    for (SampleEntry& entry : samples) {
        entry.offset = position;
        position += blockLength(entry.size).value_or(0);
    }
}

std::uint32_t SbfArchive::getSize(std::span<const std::uint8_t, kSampleHeaderSize> in)
{
    // Reads only the size field of a raw header, without parsing the rest of it.
    return readU32(in, header_field::size);
}

std::uint32_t SbfArchive::getType(std::span<const std::uint8_t, kSampleHeaderSize> in)
{
    return scanTag(in);
}

std::uint32_t SbfArchive::exportSample(std::uint32_t index, std::span<std::uint8_t> exportSampleBuf) const
{
    // Returns 0 when the index is out of range or the block cannot be read (readBlock); otherwise
    // buildWavImage writes into the caller's buffer.
    const SampleEntry* entry = sample(index);
    if (!entry)
        return 0;
    const BlockBytes block = readBlock(*entry);
    if (!block.ok())
        return 0;
    return buildWavImage(block.bytes, exportSampleBuf);
}

std::int32_t SbfArchive::checkSample(const std::string& filename) const
{
    FileSource source(filename);
    if (!source.isOpen())
        return 0;
    return checkSample(source);
}

std::int32_t SbfArchive::checkSample(ByteSource& source) const
{
    const ImportPlan plan = planImport(source);
    if (plan.status != ImportStatus::Accepted)
        return importResult(plan.status);
    // Accepted plans report their data length plus 8.
    return static_cast<std::int32_t>(plan.dataLength + 8);
}

std::int32_t SbfArchive::addSample(std::uint32_t index, const std::string& filename)
{
    FileSource source(filename);
    if (!source.isOpen())
        return 0;
    return addSample(index, source);
}

std::int32_t SbfArchive::addSample(std::uint32_t index, ByteSource& source)
{
    // An index equal to the count appends; anything larger is refused before the source is read at
    // all.
    if (index > samples.size())
        return 0;
    const ImportPlan plan = planImport(source);
    if (plan.status != ImportStatus::Accepted)
        return importResult(plan.status);
    return placeBuiltBlock(index, false, plan, buildImportedBlock(plan, source));
}

std::int32_t SbfArchive::addDecodedSample(std::uint32_t index, std::span<const std::int16_t> monoFrames,
                                          std::uint32_t sampleRate)
{
    if (index > samples.size())
        return 0;
    const ImportPlan plan = planDecoded(monoFrames.size(), sampleRate);
    // Builds the block even for a refused plan; placeBuiltBlock then rejects both a plan that is
    // not Accepted and a null block.
    return placeBuiltBlock(index, false, plan, buildDecodedBlock(plan, monoFrames));
}

std::int32_t SbfArchive::addDecodedSample(std::uint32_t index, DecodedBlockBuilder&& built)
{
    // Refused before finish(), so a builder that is not ok() is left unfinished.
    if (index > samples.size() || !built.ok())
        return 0;
    const ImportPlan plan = built.plan();
    return placeBuiltBlock(index, false, plan, built.finish());
}

std::int32_t SbfArchive::replaceDecodedSample(std::uint32_t index, DecodedBlockBuilder&& built)
{
    if (index >= samples.size() || !built.ok())
        return 0;
    const ImportPlan plan = built.plan();
    return placeBuiltBlock(index, true, plan, built.finish());
}

std::int32_t SbfArchive::replaceSample(std::uint32_t index, const std::string& filename)
{
    if (index >= samples.size())
        return 0;
    FileSource source(filename);
    if (!source.isOpen())
        return 0;
    return replaceSample(index, source);
}

std::int32_t SbfArchive::replaceSample(std::uint32_t index, ByteSource& source)
{
    if (index >= samples.size())
        return 0;
    const ImportPlan plan = planImport(source);
    if (plan.status != ImportStatus::Accepted)
        return importResult(plan.status);
    return placeBuiltBlock(index, true, plan, buildImportedBlock(plan, source));
}

std::int32_t SbfArchive::replaceDecodedSample(std::uint32_t index, std::span<const std::int16_t> monoFrames,
                                              std::uint32_t sampleRate)
{
    if (index >= samples.size())
        return 0;
    const ImportPlan plan = planDecoded(monoFrames.size(), sampleRate);
    return placeBuiltBlock(index, true, plan, buildDecodedBlock(plan, monoFrames));
}

std::int32_t SbfArchive::placeBuiltBlock(std::uint32_t index, bool replace, const ImportPlan& plan,
                                         std::unique_ptr<std::uint8_t[]> block)
{
    // Also covers builders that returned null for lack of memory.
    if (plan.status != ImportStatus::Accepted || !block)
        return 0;
    SampleEntry entry;
    entry.stored = block.get();
    try {
        // The shared holder is made before the list is touched, so failing to allocate it leaves
        // samples as they were.
        entry.holder = std::shared_ptr<std::uint8_t[]>(std::move(block));
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return 0;
    }
    takeFormat(entry, PcmFormat::parse(plan.formatBlock));
    entry.size = plan.dataLength;
    // The whole block is held, so nothing lies in a file and no implied zeros are added when
    // saving.
    entry.storedLength = entry.fullLength();
    entry.tag = kCodeData;
    if (replace) {
        // Move-assigning into an existing slot cannot fail, so a replace changes the list only at
        // this point.
        samples[index] = std::move(entry);
    } else {
        try {
            samples.insert(samples.begin() + index, std::move(entry));
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            return 0;
        }
    }
    getOffsets();
    return static_cast<std::int32_t>(plan.dataLength);
}

// Returns a vector of fullLength zeros with the held or read bytes copied over its start; read
// bytes beyond fullLength are dropped. With fullLength 1000 and 900 bytes read, the last 100 bytes
// stay zero.
std::vector<std::uint8_t> wholeBlock(const SampleEntry& entry)
{
    const BlockBytes block = readBlock(entry);
    if (!block.ok())
        return {};
    std::vector<std::uint8_t> bytes(entry.fullLength(), 0);
    const auto held = block.bytes;
    std::copy_n(held.begin(), std::min(held.size(), bytes.size()), bytes.begin());
    return bytes;
}

bool declareRate(SampleEntry& entry, std::uint32_t sampleRate, std::uint32_t byteRate)
{
    // Refuses entries left in a file and those whose held prefix is shorter than a header, because
    // the header is rewritten in memory.
    if (sampleRate == 0 || entry.storedLength < kSampleHeaderSize || entry.sourceLength != 0)
        return false;
    // Held blocks are never written: an undo step or a background save may
    // be reading this one. The changed header goes into bytes of its own.
    const auto copy = newBlock(entry.storedLength);
    if (!copy)
        return false;
    std::copy_n(entry.stored, entry.storedLength, copy.get());
    entry.stored = copy.get();
    entry.holder = copy;
    // The format fields are parsed from, and written back to, the start of the new copy.
    // takeFormat then mirrors them into the entry's fields.
    const auto format = std::span<std::uint8_t, PcmFormat::kSize>(copy.get(), PcmFormat::kSize);
    PcmFormat declared = PcmFormat::parse(format);
    declared.sampleRate = sampleRate;
    declared.byteRate = byteRate;
    declared.writeTo(format);
    takeFormat(entry, declared);
    return true;
}

std::optional<std::uint32_t> byteRateFor(const SampleEntry& entry, std::uint32_t sampleRate)
{
    // Multiplying in 64 bits catches overflow: 44100 at block align 4 gives 176400, while a
    // product past 4294967295 gives nullopt.
    const std::uint64_t byteRate = std::uint64_t{sampleRate} * entry.blockAlign;
    if (byteRate > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(byteRate);
}

// An owned copy of a block as a load would take it: the marker, a size other
// than 0 and the block length that size gives. Null block when refused.
SampleEntry blockEntry(std::span<const std::uint8_t> block)
{
    SampleEntry entry;
    if (block.size() < kSampleHeaderSize || !startsWithMarker(block))
        return entry;
    const auto header = SampleHeader::parse(block.first<kSampleHeaderSize>());
    const auto length = blockLength(header.size);
    // The span must be exactly the block length its size gives; a size giving 1000 needs exactly
    // 1000 bytes. Sizes above INT32 max are refused, so addBlock's int32 return stays positive.
    if (header.size == 0 || !length || *length != block.size() ||
        header.size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return entry;
    const auto bytes = newBlock(block.size());
    if (!bytes)
        return entry;
    std::copy(block.begin(), block.end(), bytes.get());
    entry.stored = bytes.get();
    entry.holder = bytes;
    entry.storedLength = static_cast<std::uint32_t>(block.size());
    takeFormat(entry, header.format);
    entry.size = header.size;
    entry.tag = scanTag(block.first<kSampleHeaderSize>());
    return entry;
}

std::int32_t SbfArchive::addBlock(std::uint32_t index, std::span<const std::uint8_t> block)
{
    if (index > samples.size())
        return 0;
    // blockEntry signals refusal or lack of memory by leaving stored null.
    SampleEntry entry = blockEntry(block);
    if (!entry.stored)
        return 0;
    // size is read before the move, because the entry is moved into the list.
    const std::uint32_t size = entry.size;
    try {
        samples.insert(samples.begin() + index, std::move(entry));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    getOffsets();
    return static_cast<std::int32_t>(size);
}

// The first pass copies each new block and marks each named index, returning false on a repeat, a
// bad index or a refused block before samples is touched. The second pass only moves entries into
// reserved space. Samples not named stay in the old list and are freed when rebuilt goes out of
// scope after the swap.
bool SbfArchive::rebuildSamples(std::span<const RebuildItem> order)
{
    std::vector<SampleEntry> rebuilt;
    std::vector<SampleEntry> fresh;
    try {
        std::vector<bool> named(samples.size(), false);
        for (const RebuildItem& item : order) {
            if (!item.block.empty()) {
                fresh.push_back(blockEntry(item.block));
                if (!fresh.back().stored)
                    return false;
            } else if (item.index >= samples.size() || named[item.index]) {
                return false;
            } else {
                named[item.index] = true;
            }
        }
        rebuilt.reserve(order.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Nothing can fail from here on.
    auto next = fresh.begin();
    for (const RebuildItem& item : order)
        rebuilt.push_back(item.block.empty() ? std::move(samples[item.index]) : std::move(*next++));
    samples.swap(rebuilt);
    getOffsets();
    return true;
}

void SbfArchive::swapSamples(SbfArchive& other)
{
    // Loaded blocks live in the arena, so it goes with them.
    samples.swap(other.samples);
    // Offsets and loadFailure_ stay with each archive and are not exchanged.
    std::swap(arena_, other.arena_);
}

void SbfArchive::exchangeSamples(std::vector<SampleEntry>& entries)
{
    // The caller receives the old list; offsets are renumbered for the new one only.
    samples.swap(entries);
    getOffsets();
}

void SbfArchive::removeSample(std::uint32_t index)
{
    // An out-of-range index removes nothing, yet offsets are renumbered anyway.
    if (index < samples.size())
        samples.erase(samples.begin() + index);
    getOffsets();
}

SampleEntry SbfArchive::extractSample(std::uint32_t index)
{
    if (index >= samples.size())
        return {};
    // The entry is moved out before erase, so its holder or file keeps its bytes alive for the
    // caller.
    SampleEntry taken = std::move(samples[index]);
    samples.erase(samples.begin() + index);
    getOffsets();
    return taken;
}

bool SbfArchive::insertSample(std::uint32_t index, SampleEntry&& entry)
{
    // Refuses an entry that has neither held bytes nor a range in a file.
    if (index > samples.size() || (!entry.stored && entry.sourceLength == 0))
        return false;
    try {
        samples.insert(samples.begin() + index, std::move(entry));
    } catch (const std::bad_alloc&) {
        return false;
    }
    getOffsets();
    return true;
}

bool SbfArchive::setDeclaredRate(std::uint32_t index, std::uint32_t sampleRate, std::uint32_t byteRate)
{
    // Fails for an entry left in a file; setDeclaredRate needs the block held, for example by a
    // headersAnd load.
    return index < samples.size() && declareRate(samples[index], sampleRate, byteRate);
}

void SbfArchive::moveSampleUp(std::uint32_t index)
{
    // Index 0, or one past the end, changes nothing.
    if (index > 0 && index < samples.size())
        std::swap(samples[index - 1], samples[index]);
    getOffsets();
}

void SbfArchive::moveSampleDown(std::uint32_t index)
{
    // Widened before adding, since index 0xFFFFFFFF plus 1 would wrap to 0 in 32 bits and pass the
    // test.
    if (std::size_t{index} + 1 < samples.size())
        std::swap(samples[index], samples[index + 1]);
    getOffsets();
}

} // namespace sbf
