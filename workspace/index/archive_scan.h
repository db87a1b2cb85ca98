#pragma once
// One archive read for the index: its headers, and each sample's digest,
// levels and the passes' findings, through the same block reader and
// measures as list --hash --loudness. Runs on the indexing threads; touches
// no database.
#include "folder_archives.h"
#include "sample_measure.h"
#include "sample_pass.h"
#include "sample_properties.h"

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sbf::workspace {

struct ScannedSample {
    SampleProperties properties;
    std::optional<double> peak;
    std::optional<double> loudness;
    std::string sha256;
    std::vector<std::unique_ptr<SampleFinding>> findings; // one per pass, in order
};

struct ArchiveScan {
    FoundArchive file;       // as it was when read
    std::string headerDigest;
    std::string failure;     // empty when the archive loaded
    std::vector<ScannedSample> samples;
    bool cancelled = false;  // stopped part way: not to be stored
};

// Stops between samples once cancel is set. Never throws.
ArchiveScan scanArchive(const std::string& folder, const FoundArchive& found, std::span<SamplePass* const> passes,
                        const std::atomic<bool>& cancel, convert::MeasureScratch& scratch);

} // namespace sbf::workspace
