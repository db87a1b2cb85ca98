#pragma once
// More work per sample, plugged into indexing: each pass measures a sample's
// decoded audio on the indexing threads and stores what it found in tables
// of its own, in the same transaction as the sample's row, so its data is
// never older or newer than the index's.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

struct sqlite3;

namespace sbf::workspace {

// A sample's audio as 16-bit values, channels interleaved (8-bit audio is
// widened). Valid only during the call it is given to.
struct SamplePcm {
    std::span<const std::int16_t> frames;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
};

// What a pass found for one sample, carried from its thread to the writer.
class SampleFinding {
public:
    virtual ~SampleFinding() = default;
};

class SamplePass {
public:
    virtual ~SamplePass() = default;

    // Recorded in the index: a pass whose name or version the index has not
    // seen makes the next update read every archive again.
    virtual std::string_view name() const = 0;
    virtual int version() const = 0;

    // Creates the pass's tables if missing; runs inside the transaction that
    // sets the index's schema up, on every open. Throw on failure.
    virtual void createTables(sqlite3* db) = 0;

    // On the indexing threads, several samples at once: must not touch the
    // database. Null when there is nothing to store.
    virtual std::unique_ptr<SampleFinding> measure(const SamplePcm& pcm) const = 0;

    // On the writing thread, inside the archive's transaction, once the
    // sample's row exists (sampleId: samples.id). finding is measure()'s
    // result, or null when the sample had no decodable audio. Throw on failure:
    // the archive's transaction is rolled back and the archive keeps its old rows.
    virtual void store(sqlite3* db, std::int64_t sampleId, const SampleFinding* finding) = 0;

    // Inside the transaction that replaces or drops an archive's samples,
    // before their rows go (archiveId: archives.id; samples.archive).
    virtual void dropArchiveSamples(sqlite3* db, std::int64_t archiveId) = 0;
};

} // namespace sbf::workspace
