/*
 * Writes and reads one fingerprint table file whose byte layout comes from layoutFor on both
 * sides, so writer and reader agree on every section offset from the header counts alone.
 * writeTable builds the header, the archive, sample and segment records and the path strings in
 * memory. It then streams the bucket starts and postings through AtomicFile and commits only when
 * the byte count matches the layout's end. PostingTable::open maps the file read-only, recomputes
 * the layout from the header and checks each section's cross-references before handing the table
 * out. The accessors then read fields straight from the mapping at the stored section offsets.
 */
#include "posting_table.h"

#include "atomic_file.h"
#include "byte_order.h"
#include "error_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sbf::fingerprint {
namespace {

constexpr char kMagic[8] = {'S', 'B', 'F', 'P', 'R', 'I', 'N', 'T'};
constexpr std::uint64_t kHeaderBytes = 64;
constexpr std::uint64_t kArchiveBytes = 8; // where its path stands among the strings
constexpr std::uint64_t kSampleBytes = 16;
constexpr std::uint64_t kSegmentBytes = 8;

// Rounds up to a multiple of four so the bucket starts that follow the strings stay four-byte
// aligned: padded(5) is 8 & ~3 = 8, padded(4) is 7 & ~3 = 4.
std::uint64_t padded(std::uint64_t n)
{
    return (n + 3) & ~std::uint64_t{3};
}

struct Layout {
    std::uint64_t archives, samples, segments, strings, buckets, postings, end;
};

// Sections follow one another in a fixed order: header, archive records, sample records, segment
// records, padded strings, kHashCount + 1 bucket starts, postings. For example, 2 archives, 3
// samples, 1 segment and 10 string bytes put archives at 64, samples at 80, segments at 128,
// strings at 136 and buckets at 148.
Layout layoutFor(std::uint64_t archives, std::uint64_t samples, std::uint64_t segments, std::uint64_t stringBytes,
                 std::uint64_t postings)
{
    Layout l{};
    l.archives = kHeaderBytes;
    l.samples = l.archives + archives * kArchiveBytes;
    l.segments = l.samples + samples * kSampleBytes;
    l.strings = l.segments + segments * kSegmentBytes;
    l.buckets = l.strings + padded(stringBytes);
    l.postings = l.buckets + (std::uint64_t{kHashCount} + 1) * 4;
    l.end = l.postings + postings * 4;
    return l;
}

// Appends each value as four bytes through writeU32, growing the buffer once for the whole span.
void putU32s(std::vector<std::uint8_t>& out, std::span<const std::uint32_t> values)
{
    const std::size_t at = out.size();
    out.resize(at + values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i)
        writeU32(out, at + i * 4, values[i]);
}

} // namespace

bool writeTable(const std::string& path, const TableContents& c, std::uint64_t generation, std::string& error)
{
    // Paths are joined with no separator; each archive record's offset and length pick its path
    // back out.
    std::string strings;
    for (const ArchiveRecord& a : c.archives)
        strings += a.path;
    const std::uint64_t postings = c.postings.size();
    const Layout l = layoutFor(c.archives.size(), c.samples.size(), c.segments.size(), strings.size(), postings);
    // The header holds these counts in 32 bits, so larger ones are refused before anything is
    // written; the segment limit keeps each segment index within the bits a posting gives it.
    if (c.bucketStarts.size() != std::size_t{kHashCount} + 1 || strings.size() > 0xFFFFFFFFu ||
        c.archives.size() > 0xFFFFFFFFu || c.samples.size() > 0xFFFFFFFFu || c.segments.size() > kMaxSegments) {
        error = "the fingerprints do not fit the table";
        return false;
    }

    // Holds everything before the bucket starts, zero-filled so header bytes 56 to 63 and the
    // string padding are written as zeros.
    std::vector<std::uint8_t> head(l.buckets, 0);
    std::memcpy(head.data(), kMagic, sizeof kMagic);
    writeU32(head, 8, kTableVersion);
    writeU32(head, 12, kHashBits);
    writeU32(head, 16, static_cast<std::uint32_t>(c.archives.size()));
    writeU32(head, 20, static_cast<std::uint32_t>(c.samples.size()));
    writeU32(head, 24, static_cast<std::uint32_t>(c.segments.size()));
    writeU32(head, 28, static_cast<std::uint32_t>(strings.size()));
    writeU64(head, 32, postings);
    writeU64(head, 40, l.end);
    writeU64(head, 48, generation);
    // Running sum of path lengths, so each record's offset is where the previous path ended:
    // lengths 3 and 5 give offsets 0 and 3.
    std::uint32_t pathOffset = 0;
    for (std::size_t i = 0; i < c.archives.size(); ++i) {
        const ArchiveRecord& a = c.archives[i];
        const std::size_t at = l.archives + i * kArchiveBytes;
        writeU32(head, at, pathOffset);
        writeU32(head, at + 4, static_cast<std::uint32_t>(a.path.size()));
        pathOffset += static_cast<std::uint32_t>(a.path.size());
    }
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        const SampleRecord& s = c.samples[i];
        const std::size_t at = l.samples + i * kSampleBytes;
        writeU32(head, at, s.archive);
        writeU32(head, at + 4, s.index);
        writeU32(head, at + 8, s.blockOffset);
        writeU32(head, at + 12, s.size);
    }
    for (std::size_t i = 0; i < c.segments.size(); ++i) {
        const std::size_t at = l.segments + i * kSegmentBytes;
        writeU32(head, at, c.segments[i].sample);
        writeU32(head, at + 4, c.segments[i].baseFrame);
    }
    std::memcpy(head.data() + l.strings, strings.data(), strings.size());

    AtomicFile file(path);
    if (!file.isOpen()) {
        error = file.refusal().empty() ? errnoText(errno) : file.refusal();
        return false;
    }
    // Open later maps the file and refuses anything but a regular file, so a stream target is
    // refused here too.
    if (file.isStream()) {
        error = "is not a regular file";
        return false;
    }
    file.reserve(l.end);
    file.write(head);
    std::vector<std::uint8_t> chunk;
    // Bucket starts and postings are encoded 2^18 values (1 MiB) at a time into one reused buffer
    // instead of all at once.
    constexpr std::size_t kChunk = 1 << 18;
    for (std::span<const std::uint32_t> rest : {std::span<const std::uint32_t>(c.bucketStarts),
                                                 std::span<const std::uint32_t>(c.postings)}) {
        while (!rest.empty()) {
            const std::size_t n = std::min(kChunk, rest.size());
            chunk.clear();
            putU32s(chunk, rest.first(n));
            file.write(chunk);
            rest = rest.subspan(n);
        }
    }
    // A short write shows as a written count below the layout's end; when errno gives no text, the
    // fixed message is used.
    if (file.written() != l.end || !file.commit()) {
        error = errnoText(errno);
        if (error.empty())
            error = "the fingerprints could not be written";
        return false;
    }
    return true;
}

std::unique_ptr<PostingTable> PostingTable::open(const std::string& path, std::string& error)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the fstat check below then
    // refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = errnoText(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "is not a regular file";
        ::close(fd);
        return nullptr;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size < kHeaderBytes) {
        ::close(fd);
        error = "the fingerprint table is cut short";
        return nullptr;
    }
    // The mapping stays valid once the descriptor is closed, so the descriptor is released
    // straight away on either outcome.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        error = errnoText(errno);
        return nullptr;
    }
    // data_ and size_ are set before any check, so each early return below unmaps through the
    // destructor.
    std::unique_ptr<PostingTable> table(new PostingTable);
    table->data_ = static_cast<const std::uint8_t*>(map);
    table->size_ = size;
    const std::span<const std::uint8_t> bytes(table->data_, size);
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "is not a fingerprint table";
        return nullptr;
    }
    if (readU32(bytes, 8) != kTableVersion || readU32(bytes, 12) != kHashBits) {
        error = "the fingerprint table is of another version";
        return nullptr;
    }
    table->archiveCount_ = readU32(bytes, 16);
    table->sampleCount_ = readU32(bytes, 20);
    table->segmentCount_ = readU32(bytes, 24);
    table->stringBytes_ = readU32(bytes, 28);
    table->postingCount_ = readU64(bytes, 32);
    table->generation_ = readU64(bytes, 48);
    // Counts are checked against the size before any layout arithmetic,
    // so nothing below can overflow.
    if (table->postingCount_ > size || table->segmentCount_ > kMaxSegments ||
        readU64(bytes, 40) != size) {
        error = "the fingerprint table is damaged or cut short";
        return nullptr;
    }
    // Requiring the recomputed end to equal the file size catches a count that disagrees with the
    // file: a sample count one too high puts the end 16 bytes past the size.
    const Layout l = layoutFor(table->archiveCount_, table->sampleCount_, table->segmentCount_,
                               table->stringBytes_, table->postingCount_);
    if (l.end != size) {
        error = "the fingerprint table is damaged or cut short";
        return nullptr;
    }
    table->archivesAt_ = l.archives;
    table->samplesAt_ = l.samples;
    table->segmentsAt_ = l.segments;
    table->stringsAt_ = l.strings;
    table->bucketsAt_ = l.buckets;
    table->postingsAt_ = l.postings;

    const auto damaged = [&] {
        error = "the fingerprint table is damaged";
        return nullptr;
    };
    // Paths must tile the string section in record order: each offset equals the previous path's
    // end, and no path may run past stringBytes_.
    std::uint64_t pathsEnd = 0;
    for (std::uint32_t i = 0; i < table->archiveCount_; ++i) {
        const std::uint64_t at = l.archives + std::uint64_t{i} * kArchiveBytes;
        const std::uint64_t offset = readU32(bytes, at);
        const std::uint64_t length = readU32(bytes, at + 4);
        if (offset != pathsEnd || offset + length > table->stringBytes_)
            return damaged();
        pathsEnd = offset + length;
    }
    // Each sample must name an existing archive, and samples must come in nondecreasing archive
    // order.
    std::uint32_t lastArchive = 0;
    for (std::uint32_t i = 0; i < table->sampleCount_; ++i) {
        const std::uint32_t archive = readU32(bytes, l.samples + std::uint64_t{i} * kSampleBytes);
        if (archive >= table->archiveCount_ || archive < lastArchive)
            return damaged();
        lastArchive = archive;
    }
    for (std::uint32_t i = 0; i < table->segmentCount_; ++i)
        if (readU32(bytes, l.segments + std::uint64_t{i} * kSegmentBytes) >= table->sampleCount_)
            return damaged();
    // Bucket starts must begin at zero, never decrease and end at postingCount_, so each
    // bucket(hash) span lies inside the postings; the loop reads kHashCount + 1 entries, hashes 0
    // through kHashCount.
    std::uint32_t previous = 0;
    for (std::uint64_t h = 0; h <= kHashCount; ++h) {
        const std::uint32_t start = readU32(bytes, l.buckets + h * 4);
        if (start < previous || (h == 0 && start != 0))
            return damaged();
        previous = start;
    }
    if (previous != table->postingCount_)
        return damaged();
    return table;
}

PostingTable::~PostingTable()
{
    if (data_ != nullptr)
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

// The view points into the mapping and lives only as long as this table; i must be below
// archiveCount().
std::string_view PostingTable::archivePath(std::uint32_t i) const
{
    const std::span<const std::uint8_t> bytes(data_, size_);
    const std::uint64_t at = archivesAt_ + std::uint64_t{i} * kArchiveBytes;
    return {reinterpret_cast<const char*>(data_ + stringsAt_ + readU32(bytes, at)), readU32(bytes, at + 4)};
}

// Copies the path so the record outlives the table.
ArchiveRecord PostingTable::archive(std::uint32_t i) const
{
    return {std::string(archivePath(i))};
}

SampleRecord PostingTable::sample(std::uint32_t i) const
{
    const std::span<const std::uint8_t> bytes(data_, size_);
    const std::uint64_t at = samplesAt_ + std::uint64_t{i} * kSampleBytes;
    return {readU32(bytes, at), readU32(bytes, at + 4), readU32(bytes, at + 8), readU32(bytes, at + 12)};
}

SegmentRecord PostingTable::segment(std::uint32_t i) const
{
    const std::span<const std::uint8_t> bytes(data_, size_);
    const std::uint64_t at = segmentsAt_ + std::uint64_t{i} * kSegmentBytes;
    return {readU32(bytes, at), readU32(bytes, at + 4)};
}

std::uint32_t PostingTable::bucketStart(std::uint32_t hash) const
{
    return readU32(std::span<const std::uint8_t>(data_, size_), bucketsAt_ + std::uint64_t{hash} * 4);
}

// A hash's postings run from its own start to the next hash's start: starts 7 and 10 give three
// postings, 12 bytes at postingsAt_ + 28. hash must be below kHashCount so that hash + 1 is still
// a stored start.
std::span<const std::uint8_t> PostingTable::bucket(std::uint32_t hash) const
{
    const std::uint64_t start = bucketStart(hash);
    const std::uint64_t end = bucketStart(hash + 1);
    return {data_ + postingsAt_ + start * 4, static_cast<std::size_t>((end - start) * 4)};
}

} // namespace sbf::fingerprint
