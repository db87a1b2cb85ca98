#pragma once
// Fingerprints as part of the workspace index: every sample's landmarks are
// taken on the indexing threads and stored beside its row, in the same
// transaction, so they are never older or newer than the index. The posting
// table queries read is built from them (index_postings.h).
#include "sample_pass.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sbf::fingerprint {

struct Landmark;

class FingerprintPass final : public workspace::SamplePass {
public:
    std::string_view name() const override { return "fingerprints"; }
    int version() const override { return 1; }
    void createTables(sqlite3* db) override;
    std::unique_ptr<workspace::SampleFinding> measure(const workspace::SamplePcm& pcm) const override;
    void store(sqlite3* db, std::int64_t sampleId, const workspace::SampleFinding* finding) override;
    void dropArchiveSamples(sqlite3* db, std::int64_t archiveId) override;
};

// A sample's landmarks as stored: by frame, each as the frame's step from
// the last (a LEB128 number) and the 21-bit hash in 3 bytes.
std::vector<std::uint8_t> encodeLandmarks(std::span<const Landmark> landmarks);
// False for bytes that are not such a list (a damaged row).
bool decodeLandmarks(std::span<const std::uint8_t> bytes, std::vector<Landmark>& out);

} // namespace sbf::fingerprint
