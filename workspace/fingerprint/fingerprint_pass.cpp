/*
 * Takes fingerprints of samples for the workspace index and keeps them in SQLite. measure mixes a
 * sample's int16 frames to mono, brings them to the print rate and encodes the peaks found in
 * their spectrogram. store writes that encoding under the sample's id, and dropArchiveSamples
 * deletes an archive's rows; both change the generation mark in the single fingerprint_state row
 * that createTables seeds. decodePeaks reads back the frames and bins that encodePeaks writes.
 */
#include "fingerprint_pass.h"

#include "clip_audio.h"
#include "landmarks.h"
#include "sqlite_db.h"

#include <sqlite3.h>

#include <algorithm>

namespace sbf::fingerprint {
namespace {

// The finding measure hands to store; an empty encoding means no peaks were found.
struct Prints final : workspace::SampleFinding {
    std::vector<std::uint8_t> encoded;
};

// A new random mark whenever the fingerprints change: the posting table
// records the mark it was built from, so a stale or foreign table shows.
void markChanged(sqlite3* db)
{
    // Only row 0 can exist, as the CHECK in createTables enforces.
    workspace::execute(db, "UPDATE fingerprint_state SET generation = random() WHERE id = 0");
}

} // namespace

std::vector<std::uint8_t> encodePeaks(std::span<const Peak> peaks)
{
    std::vector<std::uint8_t> out;
    // Two bytes a peak is the least: one for a gap under 128 frames and one for the bin.
    out.reserve(peaks.size() * 2);
    std::uint32_t last = 0;
    for (const Peak& p : peaks) {
        // Frames are kept as gaps from the previous peak, so peaks must come in frame order, which
        // decodePeaks checks.
        std::uint32_t step = p.frame - last;
        last = p.frame;
        do {
            const auto low = static_cast<std::uint8_t>(step & 0x7f);
            step >>= 7;
            // Seven bits a byte, low bits first, the high bit set while more follow: a gap of 300
            // is written 0xAC then 0x02.
            out.push_back(step ? static_cast<std::uint8_t>(low | 0x80) : low);
        } while (step);
        // Only frame and bin are stored; decodePeaks sets the third field to 0.
        out.push_back(static_cast<std::uint8_t>(p.bin));
    }
    return out;
}

bool decodePeaks(std::span<const std::uint8_t> bytes, std::vector<Peak>& out)
{
    out.clear();
    std::uint64_t frame = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::uint64_t step = 0;
        for (unsigned shift = 0;; shift += 7) {
            // A shift above 28 means a sixth byte, more than a 32-bit gap needs; running out of
            // bytes inside a number fails too.
            if (at >= bytes.size() || shift > 28)
                return false;
            const std::uint8_t b = bytes[at++];
            step |= std::uint64_t{b & 0x7fu} << shift;
            if (!(b & 0x80))
                break;
        }
        frame += step;
        // The running frame must fit in 32 bits and be followed by its bin byte.
        if (frame > 0xFFFFFFFFu || at >= bytes.size())
            return false;
        // A zero gap repeats the frame, which then needs a larger bin than the last peak, so a
        // duplicate peak is refused.
        const std::uint8_t bin = bytes[at++];
        // Peaks come by frame, then bin: the landmarks depend on that order.
        if (!out.empty() && out.back().frame == frame && out.back().bin >= bin)
            return false;
        out.push_back({static_cast<std::uint32_t>(frame), bin, 0.0f});
    }
    // An empty blob decodes to no peaks.
    return true;
}

void FingerprintPass::createTables(sqlite3* db)
{
    // With foreign keys enforced, ON DELETE CASCADE drops a sample's fingerprint along with the
    // sample; INSERT OR IGNORE seeds the state row once and keeps its mark on later opens.
    workspace::execute(db,
                       "CREATE TABLE IF NOT EXISTS fingerprints("
                       " sample INTEGER PRIMARY KEY REFERENCES samples(id) ON DELETE CASCADE,"
                       " peaks BLOB NOT NULL);"
                       "CREATE TABLE IF NOT EXISTS fingerprint_state("
                       " id INTEGER PRIMARY KEY CHECK (id = 0), generation INTEGER NOT NULL);"
                       "INSERT OR IGNORE INTO fingerprint_state(id, generation) VALUES(0, random());");
}

std::unique_ptr<workspace::SampleFinding> FingerprintPass::measure(const workspace::SamplePcm& pcm) const
{
    // No channels or no frames gives no finding, which store treats like silence.
    if (pcm.channels == 0 || pcm.frames.empty())
        return nullptr;
    const std::size_t channels = pcm.channels;
    // Frames are interleaved; integer division leaves out a trailing partial frame.
    std::vector<float> mono(pcm.frames.size() / channels);
    for (std::size_t f = 0; f < mono.size(); ++f) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < channels; ++c)
            sum += static_cast<float>(pcm.frames[f * channels + c]);
        // Dividing by 32768 times the channel count averages the channels into -1 to 1: stereo
        // 16384 and 0 give 0.25.
        mono[f] = sum / (32768.0f * static_cast<float>(channels));
    }
    std::string error;
    const auto sound = toPrintRate(mono, pcm.rate, error);
    if (!sound)
        return nullptr;
    auto prints = std::make_unique<Prints>();
    prints->encoded = encodePeaks(findPeaks(spectrogram(*sound), kIndexDensity));
    return prints;
}

void FingerprintPass::store(sqlite3* db, std::int64_t sampleId, const workspace::SampleFinding* finding)
{
    // The mark changes before the early return, so a sample with no prints still moves the
    // generation.
    markChanged(db);
    // Silence has no landmarks: nothing to store.
    const auto* prints = dynamic_cast<const Prints*>(finding);
    if (prints == nullptr || prints->encoded.empty())
        return;
    sqlite3_stmt* statement = nullptr;
    workspace::check(db, sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO fingerprints(sample, peaks) VALUES(?, ?)",
                                            -1, &statement, nullptr));
    // hold finalizes the statement on every way out of this function.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> hold(statement, sqlite3_finalize);
    sqlite3_bind_int64(statement, 1, sampleId);
    // SQLITE_STATIC is enough because prints outlives the step below.
    sqlite3_bind_blob(statement, 2, prints->encoded.data(), static_cast<int>(prints->encoded.size()), SQLITE_STATIC);
    workspace::check(db, sqlite3_step(statement));
}

void FingerprintPass::dropArchiveSamples(sqlite3* db, std::int64_t archiveId)
{
    workspace::Statement drop(db, "DELETE FROM fingerprints WHERE sample IN (SELECT id FROM samples WHERE archive = ?)");
    drop.bind(1, archiveId).run();
    // The mark changes once the archive's rows are gone.
    markChanged(db);
}

} // namespace sbf::fingerprint
