#pragma once
// The fingerprints of a folder on disk: which archives and samples were
// printed, and for every landmark hash the (segment, frame) postings,
// sorted by hash so a query reads one bucket per landmark. The file is
// memory-mapped, written whole by AtomicFile and checked on open: a damaged,
// truncated or foreign one is refused, and the caller rebuilds it.
#include "landmarks.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sbf::fingerprint {

inline constexpr std::uint32_t kTableVersion = 2;
// A posting packs its segment in 20 bits and the anchor frame within it in
// 12: a sample longer than 4,096 frames (47 s) takes several segments.
inline constexpr unsigned kSegmentFrameBits = 12;
inline constexpr std::uint32_t kSegmentFrames = 1u << kSegmentFrameBits;
inline constexpr std::uint32_t kMaxSegments = 1u << (32 - kSegmentFrameBits);

struct ArchiveRecord {
    std::string path; // relative to the folder
};

struct SampleRecord {
    std::uint32_t archive = 0;
    std::uint32_t index = 0;
    std::uint32_t blockOffset = 0; // where its header stands in the archive
    std::uint32_t size = 0;        // bytes of audio, to tell a stale record
};

struct SegmentRecord {
    std::uint32_t sample = 0;
    std::uint32_t baseFrame = 0;
};

inline std::uint32_t packPosting(std::uint32_t segment, std::uint32_t frame)
{
    return (segment << kSegmentFrameBits) | frame;
}

// Everything a table holds, built in memory before it is written.
struct TableContents {
    std::vector<ArchiveRecord> archives;
    std::vector<SampleRecord> samples;
    std::vector<SegmentRecord> segments;
    std::vector<std::uint32_t> bucketStarts; // kHashCount + 1 prefix sums
    std::vector<std::uint32_t> postings;
};

// False, with error set, when the file cannot be written; the old one then
// stays as it was. generation: the index's mark of the fingerprints the
// table was built from.
bool writeTable(const std::string& path, const TableContents& contents, std::uint64_t generation, std::string& error);

class PostingTable {
public:
    // Nullptr, with error set, for a missing, unreadable or damaged file.
    static std::unique_ptr<PostingTable> open(const std::string& path, std::string& error);
    ~PostingTable();
    PostingTable(const PostingTable&) = delete;
    PostingTable& operator=(const PostingTable&) = delete;

    std::uint32_t archiveCount() const { return archiveCount_; }
    std::uint32_t sampleCount() const { return sampleCount_; }
    std::uint32_t segmentCount() const { return segmentCount_; }
    std::uint64_t postingCount() const { return postingCount_; }
    std::uint64_t fileSize() const { return size_; }
    std::uint64_t generation() const { return generation_; }

    ArchiveRecord archive(std::uint32_t i) const;
    std::string_view archivePath(std::uint32_t i) const;
    SampleRecord sample(std::uint32_t i) const;
    SegmentRecord segment(std::uint32_t i) const;
    // The postings of one hash, packed (packPosting). A posting naming a
    // segment past segmentCount() is damage the open could not see cheaply:
    // callers skip it.
    std::span<const std::uint8_t> bucket(std::uint32_t hash) const;
    std::uint32_t bucketStart(std::uint32_t hash) const;

private:
    PostingTable() = default;

    const std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint32_t archiveCount_ = 0;
    std::uint32_t sampleCount_ = 0;
    std::uint32_t segmentCount_ = 0;
    std::uint32_t stringBytes_ = 0;
    std::uint64_t postingCount_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t archivesAt_ = 0, samplesAt_ = 0, segmentsAt_ = 0, stringsAt_ = 0, bucketsAt_ = 0,
                  postingsAt_ = 0;
};

} // namespace sbf::fingerprint
