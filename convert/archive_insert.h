#pragma once
// Converting a file and putting the result into an archive, as a new sample
// or in place of one. The archive changes only when the whole file could be
// taken.
#include "conversion.h"
#include "sbf_archive.h"

#include <cstdint>
#include <string>

namespace sbf::convert {

enum class Placement { Insert, Replace };

struct ImportOutcome {
    ConvertOutcome conversion;
    std::int32_t dataLength = 0; // L of the new sample; 0 when refused or cancelled
    std::string error;           // why it was refused

    bool ok() const { return dataLength > 0; }
    bool cancelled() const { return conversion.status == ConvertOutcome::Status::Cancelled; }
};

// index: where to insert (the count appends), or the sample to replace.
ImportOutcome importAudio(SbfArchive& archive, std::uint32_t index, Placement placement, ByteSource& source,
                          const ConvertOptions& options, const ProgressFn& progress = {});
ImportOutcome importAudioFile(SbfArchive& archive, std::uint32_t index, Placement placement,
                              const std::string& path, const ConvertOptions& options,
                              const ProgressFn& progress = {});

} // namespace sbf::convert
