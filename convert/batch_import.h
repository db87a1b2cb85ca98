#pragma once
// Several files inserted one after another from one position: what the
// editor's drop and Import Audio and sbftool's add and create share. Every
// file is tried, so one run names every file that was refused.
#include "conversion.h"
#include "sbf_archive.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sbf::convert {

struct BatchImportOptions {
    // None: WAV files as the model's own import takes them; otherwise any
    // sound file, converted with these options.
    std::optional<ConvertOptions> conversion;
    // Asked before each file (its position in paths); false stops the batch
    // as cancelled.
    std::function<bool(std::size_t file)> startingFile;
    // Asked while a file converts (its position, fraction done); false
    // cancels the batch.
    std::function<bool(std::size_t file, double done)> converting;
    // On a refusal or a cancel, take out again what was taken: the archive
    // is then exactly as before.
    bool allOrNothing = false;
};

// A file refused, or one with something to say about its conversion.
struct BatchFileText {
    std::size_t file = 0;  // position in paths
    std::string_view text; // the editor's message for a refusal
    std::string reason;    // why, for a conversion; the note of a noted file
};

struct BatchImportResult {
    std::uint32_t taken = 0; // samples inserted from the first position on, in the order of paths
    std::vector<BatchFileText> refused;
    std::vector<BatchFileText> noted; // gain notes of converted files
    bool cancelled = false;

    bool allTaken() const { return refused.empty() && !cancelled; }
};

// Inserts the files from position at (the count appends) on.
BatchImportResult importBatch(SbfArchive& archive, std::uint32_t at, std::span<const std::string> paths,
                              const BatchImportOptions& options = {});

} // namespace sbf::convert
