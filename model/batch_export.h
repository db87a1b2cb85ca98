#pragma once
// Every sample's export image into one folder, put in place in batches
// (FileBatch): each file complete or absent, one flush to disk per batch.
// Blocks a headers-only load left in their file are copied from it.
#include <cstdint>
#include <functional>
#include <string>

namespace sbf {

class RangeCopier;
class SbfArchive;

struct BatchExportResult {
    enum class Outcome {
        Done,
        Cancelled,
        WriteFailed,   // failedName could not be written; error says why
        TooLarge,      // failedName's sample is too large for a WAV file
        SourceChanged, // the archive file ended inside failedIndex's block
        CommitFailed,  // putting a batch in place failed at failedName (empty: the flush of the lot)
    };
    Outcome outcome = Outcome::Done;
    std::uint32_t done = 0; // files in place
    std::uint32_t failedIndex = 0;
    std::string failedName;
    int error = 0;

    bool ok() const { return outcome == Outcome::Done; }
};

// Called before each file with the files in place and the files written so
// far; false cancels, keeping the files already in place.
using BatchExportProgress = std::function<bool(std::uint32_t inPlace, std::uint32_t written)>;

// Asked before each batch goes in place, with the count of files written
// (those of the samples below it); false drops the batch and stops with
// Outcome::Cancelled. With it, an archive file that changed under the copy
// drops the files not yet in place instead of putting them there first.
using BatchExportGate = std::function<bool(std::uint32_t written)>;

// Writes sample i as fileName(i) into folder, which must exist. source is the
// archive's file, still open, for archives loaded headers-only.
BatchExportResult exportSamples(const SbfArchive& archive, const std::string& folder,
                                const std::function<std::string(std::uint32_t)>& fileName, RangeCopier* source,
                                const BatchExportProgress& progress, const BatchExportGate& beforeCommit = {});

} // namespace sbf
