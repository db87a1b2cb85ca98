#include "batch_export.h"

#include "file_batch.h"
#include "range_copy.h"
#include "sbf_archive.h"
#include "wav_image.h"

#include <array>
#include <cerrno>

namespace sbf {
namespace {

// Files are put in place in batches of about this much, so that an
// interruption keeps most of the work and few temporary files wait at once.
constexpr std::uint64_t kBatchBytes = std::uint64_t{256} << 20;
constexpr std::size_t kBatchFiles = 4096;

enum class WriteProblem { None, System, TooLarge, SourceChanged };

WriteProblem writeFrom(FileBatch& batch, const std::string& name, const SampleEntry& entry, RangeCopier* source)
{
    if (entry.sourceLength == 0) {
        const auto parts = wavImageParts(entry.block());
        if (!parts)
            return WriteProblem::TooLarge;
        return batch.write(name, parts->runs()) ? WriteProblem::None : WriteProblem::System;
    }
    if (!source) {
        errno = EINVAL;
        return WriteProblem::System;
    }
    // The head is built from the header; the audio goes from file to file.
    std::array<std::uint8_t, kSampleHeaderSize> header{};
    const auto got = source->readAt(entry.sourceOffset, header);
    if (!got)
        return WriteProblem::System;
    if (*got < header.size())
        return WriteProblem::SourceChanged;
    const auto parts = wavImageParts(header, entry.sourceLength);
    if (!parts)
        return WriteProblem::TooLarge;
    if (batch.write(name, parts->runsInFile(entry.sourceOffset), source))
        return WriteProblem::None;
    return source->sourceChanged() ? WriteProblem::SourceChanged : WriteProblem::System;
}

WriteProblem writeImage(FileBatch& batch, const std::string& name, const SampleEntry& entry, RangeCopier* source)
{
    if (!entry.file || entry.sourceLength == 0)
        return writeFrom(batch, name, entry, source);
    // The block's own file is the truth for it, whatever the caller copies from.
    RangeCopier own(entry.file->fd());
    return writeFrom(batch, name, entry, &own);
}

} // namespace

BatchExportResult exportSamples(const SbfArchive& archive, const std::string& folder,
                                const std::function<std::string(std::uint32_t)>& fileName, RangeCopier* source,
                                const BatchExportProgress& progress, const BatchExportGate& beforeCommit)
{
    BatchExportResult result;
    FileBatch batch(folder);
    const auto commit = [&] {
        errno = 0;
        const std::size_t files = batch.pendingFiles();
        if (beforeCommit && !beforeCommit(result.done + static_cast<std::uint32_t>(files))) {
            result.outcome = BatchExportResult::Outcome::Cancelled;
            return false;
        }
        if (batch.commit()) {
            result.done += static_cast<std::uint32_t>(files);
            return true;
        }
        result.outcome = BatchExportResult::Outcome::CommitFailed;
        result.failedName = batch.failedName();
        result.error = errno;
        return false;
    };
    if (!batch.isOpen()) {
        result.outcome = BatchExportResult::Outcome::CommitFailed;
        result.error = errno;
        return result;
    }

    const std::uint32_t count = archive.getSampleCount();
    for (std::uint32_t index = 0; index < count; ++index) {
        if (progress && !progress(result.done, result.done + static_cast<std::uint32_t>(batch.pendingFiles()))) {
            // What waits unflushed is dropped with the batch.
            result.outcome = BatchExportResult::Outcome::Cancelled;
            return result;
        }
        const std::string name = fileName(index);
        errno = 0;
        const WriteProblem problem = writeImage(batch, name, *archive.sample(index), source);
        if (problem != WriteProblem::None) {
            const int error = errno;
            // The files before this one are complete: keep them, unless the
            // archive changed under them and the caller wants none of it.
            const bool dropped = beforeCommit && problem == WriteProblem::SourceChanged;
            if (!dropped && !commit())
                return result;
            result.outcome = problem == WriteProblem::TooLarge        ? BatchExportResult::Outcome::TooLarge
                             : problem == WriteProblem::SourceChanged ? BatchExportResult::Outcome::SourceChanged
                                                                      : BatchExportResult::Outcome::WriteFailed;
            result.failedIndex = index;
            result.failedName = name;
            result.error = error;
            return result;
        }
        if ((batch.pendingBytes() >= kBatchBytes || batch.pendingFiles() >= kBatchFiles) && !commit())
            return result;
    }
    if (progress && !progress(result.done, result.done + static_cast<std::uint32_t>(batch.pendingFiles()))) {
        result.outcome = BatchExportResult::Outcome::Cancelled;
        return result;
    }
    commit();
    return result;
}

} // namespace sbf
