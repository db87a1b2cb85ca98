#pragma once
// Fingerprints as part of the workspace index: every sample's peaks are
// taken on the indexing threads and stored beside its row, in the same
// transaction, so they are never older or newer than the index. The posting
// table queries read is built from them (index_postings.h).
#include "sample_pass.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sbf::fingerprint {

struct Peak;

class FingerprintPass final : public workspace::SamplePass {
public:
    std::string_view name() const override { return "fingerprints"; }
    int version() const override { return 1; }
    void createTables(sqlite3* db) override;
    std::unique_ptr<workspace::SampleFinding> measure(const workspace::SamplePcm& pcm) const override;
    void store(sqlite3* db, std::int64_t sampleId, const workspace::SampleFinding* finding) override;
    void dropArchiveSamples(sqlite3* db, std::int64_t archiveId) override;
};

// A sample's index peaks as stored, about two bytes each (the landmarks,
// eight times as many, follow from them): by frame, each as the frame's
// step from the last (a LEB128 number) and the bin in one byte.
std::vector<std::uint8_t> encodePeaks(std::span<const Peak> peaks);
// False for bytes that are not such a list (a damaged row).
bool decodePeaks(std::span<const std::uint8_t> bytes, std::vector<Peak>& out);

} // namespace sbf::fingerprint
