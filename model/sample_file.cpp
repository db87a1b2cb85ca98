/*
 * Writes files through AtomicFile, which takes bytes or runs and puts the target in place on
 * commit. Each path clears errno before its attempt, so the text reported comes from the failing
 * step. A refusal text from AtomicFile is preferred over errno. exportSampleFile chooses between
 * two sources: a block left in its source file, copied range by range with RangeCopier, or a block
 * held in memory.
 */
#include "sample_file.h"

#include "archive_walk.h"
#include "atomic_file.h"
#include "error_text.h"
#include "range_copy.h"
#include "sbf_archive.h"
#include "wav_image.h"

#include <array>
#include <cerrno>

namespace sbf {

FileWriteResult writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    errno = 0;
    AtomicFile file(path);
    if (!file.isOpen() || !file.write(bytes) || !file.commit())
        return {false, file.refusal().empty() ? errnoText(errno) : file.refusal()};
    return {true, {}};
}

namespace {

// The failure result for an AtomicFile step is its own refusal, else the current errno as text.
FileWriteResult written(AtomicFile& file)
{
    return {false, file.refusal().empty() ? errnoText(errno) : file.refusal()};
}

// A block left in the entry's file goes from file to file; only its header
// is read here.
FileWriteResult exportFromFile(const SampleEntry& entry, const std::string& path)
{
    const FileWriteResult changed{false, describe(WalkError::FileChanged)};
    std::array<std::uint8_t, kSampleHeaderSize> header{};
    errno = 0;
    const auto got = entry.file->readAt(entry.sourceOffset, header);
    if (!got)
        return {false, errnoText(errno)};
    // A short header read, or a file that changed since opening, is reported as a changed file
    // rather than as a raw error.
    if (*got < header.size() || entry.file->changedSinceOpen())
        return changed;
    const auto parts = wavImageParts(header, entry.sourceLength);
    // An empty reason: no system error describes a header that yields no image.
    if (!parts)
        return {false, {}};
    const auto runs = parts->runsInFile(entry.sourceOffset);
    RangeCopier copier(entry.file->fd());
    errno = 0;
    AtomicFile file(path);
    const auto unchanged = [&entry] { return !entry.file->changedSinceOpen(); };
    if (!file.isOpen() || !file.reserve(parts->length()) || !file.writeRuns(runs, &copier) || !file.commit(unchanged))
        return copier.sourceChanged() || entry.file->changedSinceOpen() ? changed : written(file);
    return {true, {}};
}

} // namespace

FileWriteResult exportSampleFile(const SbfArchive& archive, std::uint32_t index, const std::string& path)
{
    const SampleEntry* entry = archive.sample(index);
    if (!entry || !wavImageLength(entry->size))
        return {false, "sample too large for a WAV file"};
    // A sourceLength of 0 means the block is held in memory, so only an entry still pointing into
    // its file is copied file to file.
    if (entry->file && entry->sourceLength != 0)
        return exportFromFile(*entry, path);
    const auto parts = wavImageParts(entry->block());
    if (!parts)
        return {false, {}};
    const auto runs = parts->runs();
    errno = 0;
    AtomicFile file(path);
    if (!file.isOpen() || !file.reserve(parts->length()) || !file.writeRuns(runs) || !file.commit())
        return written(file);
    return {true, {}};
}

} // namespace sbf
