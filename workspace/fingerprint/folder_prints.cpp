/*
 * Builds, opens and searches the posting table that clip queries read. openPostings reads the
 * index's fingerprint generation inside one read transaction and reuses the table file beside the
 * index when that file carries the same generation. Otherwise it rebuilds the table from the
 * stored peaks in two passes over the same rows: the first lays out archives, samples and segments
 * and counts landmarks per hash, and the second fills each hash's bucket. findInFolder gives
 * matchClip a callback that re-reads a candidate's PCM from its archive file, checking it against
 * the table's record, for the re-check.
 */
#include "folder_prints.h"

#include "byte_order.h"
#include "byte_source.h"
#include "clip_audio.h"
#include "fingerprint_pass.h"
#include "matcher.h"
#include "sample_header.h"
#include "sqlite_db.h"

#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace sbf::fingerprint {
namespace {

// 16-bit data is read two bytes at a time through readU16, so an odd trailing byte is dropped.
// 8-bit data is unsigned, so it is centred on 128 and scaled by 256: 0x80 becomes 0 and 0xFF
// becomes 32512. Any other width gives nullopt, and matchClip skips that sample.
std::optional<std::vector<float>> printRateFrames(std::span<const std::uint8_t> data, std::uint16_t bits,
                                                  std::uint32_t rate)
{
    std::vector<std::int16_t> frames;
    if (bits == 16) {
        frames.resize(data.size() / 2);
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<std::int16_t>(readU16(data, i * 2));
    } else if (bits == 8) {
        frames.resize(data.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<std::int16_t>((data[i] - 128) * 256);
    } else {
        return std::nullopt;
    }
    // Only whether toPrintRate gives a result matters here; its message is not reported.
    std::string ignored;
    return toPrintRate(std::span<const std::int16_t>(frames), rate, ignored);
}

// Closes the connection on every return from openPostings, including after a failed open, since
// sqlite3_close_v2 accepts null.
struct Database {
    sqlite3* db = nullptr;
    ~Database() { sqlite3_close_v2(db); }
};

// Every sample in path order with its landmarks, each row handed to take.
// Both passes of a build run inside one read transaction, so they see the
// same rows whatever an indexer commits meanwhile.
template <typename Take>
void eachSample(sqlite3* db, Take&& take)
{
    // The LEFT JOIN keeps samples that have no fingerprints row, so each still gets a sample
    // record. Ordering by path keeps each archive's samples together, which buildTable relies on.
    workspace::Statement rows(db, "SELECT a.path, s.idx, s.offset, s.size, f.peaks FROM samples s"
                                  " JOIN archives a ON a.id = s.archive"
                                  " LEFT JOIN fingerprints f ON f.sample = s.id ORDER BY a.path, s.idx");
    // Reused across rows so their storage is kept between samples.
    std::vector<Peak> peaks;
    std::vector<Landmark> landmarks;
    while (rows.step()) {
        const std::string path = rows.text(0);
        // A row that does not decode is damage: the sample is left unfound.
        if (decodePeaks(rows.blob(4), peaks))
            landmarks = fingerprint::landmarks(peaks);
        else
            landmarks.clear();
        take(path, static_cast<std::uint32_t>(rows.integer(1)), static_cast<std::uint32_t>(rows.integer(2)),
             static_cast<std::uint32_t>(rows.integer(3)), landmarks);
    }
}

// The table is laid out as a counting sort: hash h's postings sit between bucketStarts[h] and
// bucketStarts[h + 1]. For example, counts of 2 for hash 0 and 3 for hash 1 give starts 0, 2 and
// 5.
void buildTable(sqlite3* db, TableContents& table)
{
    std::vector<std::uint32_t> counts(kHashCount, 0);
    std::uint64_t total = 0;
    eachSample(db, [&](const std::string& path, std::uint32_t index, std::uint32_t offset, std::uint32_t size,
                       const std::vector<Landmark>& landmarks) {
        // Rows arrive in path order, so a new archive begins exactly when the path differs from
        // the last one appended.
        if (table.archives.empty() || table.archives.back().path != path)
            table.archives.push_back({path});
        const auto sample = static_cast<std::uint32_t>(table.samples.size());
        table.samples.push_back({static_cast<std::uint32_t>(table.archives.size() - 1), index, offset, size});
        std::uint32_t last = 0;
        for (const Landmark& l : landmarks) {
            ++counts[l.hash];
            last = std::max(last, l.frame);
        }
        total += landmarks.size();
        // A sample whose latest landmark frame is last gets last / kSegmentFrames + 1 segments,
        // starting at 0, kSegmentFrames, 2 * kSegmentFrames and so on. A sample with no landmarks
        // gets none, and the second pass must skip it the same way.
        if (!landmarks.empty())
            for (std::uint32_t k = 0; k <= last / kSegmentFrames; ++k)
                table.segments.push_back({sample, k * kSegmentFrames});
    });
    // Posting positions and bucket starts are 32-bit, so the landmark total must fit in that
    // range.
    if (table.segments.size() > kMaxSegments || total > 0xFFFFFFFFu)
        throw std::length_error("the folder holds more sound than one fingerprint table takes");
    table.bucketStarts.assign(std::size_t{kHashCount} + 1, 0);
    for (std::uint32_t h = 0; h < kHashCount; ++h)
        table.bucketStarts[h + 1] = table.bucketStarts[h] + counts[h];
    // cursor[h] is the next free slot in bucket h and starts at that bucket's start.
    std::vector<std::uint32_t> cursor(table.bucketStarts.begin(), table.bucketStarts.end() - 1);
    table.postings.assign(total, 0);
    // The second pass finds each sample's first segment where the first put it.
    std::uint32_t segment = 0;
    eachSample(db, [&](const std::string&, std::uint32_t, std::uint32_t, std::uint32_t,
                       const std::vector<Landmark>& landmarks) {
        std::uint32_t last = 0;
        for (const Landmark& l : landmarks) {
            // The check keeps a bucket from running into the next one if this pass meets more
            // landmarks for a hash than the first pass counted.
            if (cursor[l.hash] < table.bucketStarts[l.hash + 1])
                table.postings[cursor[l.hash]++] =
                    packPosting(segment + l.frame / kSegmentFrames, l.frame % kSegmentFrames);
            last = std::max(last, l.frame);
        }
        if (!landmarks.empty())
            segment += last / kSegmentFrames + 1;
    });
}

} // namespace

std::vector<Landmark> indexPrints(std::span<const float> audio)
{
    return landmarks(findPeaks(spectrogram(audio), kIndexDensity));
}

std::string postingTablePath(const std::string& indexFile)
{
    return indexFile + ".prints";
}

PostingsOpened openPostings(const std::string& indexFile, std::string& error)
{
    PostingsOpened opened;
    Database database;
    // Opened read-only, and the index path may not be a symbolic link.
    if (sqlite3_open_v2(indexFile.c_str(), &database.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK) {
        // SQLite can return a handle even when the open fails, and that handle carries the
        // message.
        error = database.db ? sqlite3_errmsg(database.db) : "cannot open the index";
        return opened;
    }
    // Waits up to a minute for an indexer's lock instead of failing at once.
    sqlite3_busy_timeout(database.db, 60'000);
    const std::string tablePath = postingTablePath(indexFile);
    try {
        // Reading the generation and running both build passes inside one transaction means the
        // table written matches the generation stamped on it.
        workspace::execute(database.db, "BEGIN");
        std::int64_t generation = 0;
        {
            workspace::Statement state(database.db, "SELECT generation FROM fingerprint_state WHERE id = 0");
            if (!state.step()) {
                error = "the index holds no fingerprints";
                return opened;
            }
            generation = state.integer(0);
        }
        struct stat st {};
        if (::lstat(tablePath.c_str(), &st) == 0) {
            std::string why;
            opened.table = PostingTable::open(tablePath, why);
            // A table that carries the index's generation is current and is returned with rebuilt
            // left empty.
            if (opened.table && opened.table->generation() == static_cast<std::uint64_t>(generation))
                return opened;
            opened.rebuilt = opened.table ? "older than the index" : why;
            opened.table.reset();
        } else {
            opened.rebuilt = "missing";
        }
        TableContents contents;
        buildTable(database.db, contents);
        // The transaction ends once the rows are read; writing the file happens outside it.
        workspace::execute(database.db, "COMMIT");
        if (!writeTable(tablePath, contents, static_cast<std::uint64_t>(generation), error))
            return opened;
    } catch (const workspace::SqliteError& e) {
        error = e.what();
        // An index with no fingerprint tables gets the same message as one with no state row.
        if (std::string_view(error).find("no such table") != std::string_view::npos)
            error = "the index holds no fingerprints";
        return opened;
    } catch (const std::length_error& e) {
        error = e.what();
        return opened;
    }
    // The new file is opened from disk, so the caller gets a table the same way as on the
    // current-table path.
    opened.table = PostingTable::open(tablePath, error);
    return opened;
}

std::vector<FoundSample> findInFolder(const PostingTable& table, const std::string& folder,
                                      std::span<const float> clip, std::size_t top)
{
    // Keyed by archive record, so samples in one archive share one open file across re-check
    // calls. A file that failed to open stays in the map, so every later sample in that archive
    // gives nullopt.
    std::map<std::uint32_t, std::unique_ptr<FileSource>> files;
    const SampleSound sound = [&](std::uint32_t sample) -> std::optional<std::vector<float>> {
        const SampleRecord record = table.sample(sample);
        std::unique_ptr<FileSource>& file = files[record.archive];
        if (!file)
            file = std::make_unique<FileSource>((fs::path(folder) / std::string(table.archivePath(record.archive))).string());
        if (!file->isOpen())
            return std::nullopt;
        std::array<std::uint8_t, kSampleHeaderSize> head{};
        if (file->readAt(record.blockOffset, head) != head.size() || !startsWithMarker(head))
            return std::nullopt;
        const SampleHeader header = SampleHeader::parse(head);
        // A size that differs from the record means the block has changed since the table was
        // built.
        if (header.size != record.size)
            return std::nullopt;
        std::vector<std::uint8_t> data(record.size);
        const auto got = file->readAt(std::uint64_t{record.blockOffset} + kSampleHeaderSize, data);
        if (!got)
            return std::nullopt;
        data.resize(*got); // the missing tail of a cut-off block reads as silence anyway
        return printRateFrames(data, header.format.bitsPerSample, header.format.sampleRate);
    };
    std::vector<FoundSample> found;
    for (const ClipMatch& m : matchClip(table, clip, sound, top)) {
        const SampleRecord record = table.sample(m.sample);
        found.push_back({std::string(table.archivePath(record.archive)), record.index,
                         std::max(0, m.offsetFrames) * frameSeconds(), m.score});
    }
    return found;
}

} // namespace sbf::fingerprint
