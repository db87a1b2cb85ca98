#include "folder_prints.h"

#include "byte_order.h"
#include "clip_audio.h"
#include "error_text.h"
#include "matcher.h"
#include "sample_audio.h"
#include "sample_header.h"
#include "sbf_archive.h"
#include "sha256.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace sbf::fingerprint {
namespace {

bool isArchiveName(const fs::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".sbf";
}

struct FoundArchive {
    std::string path; // relative
    FileStamp stamp;
};

// Archives under folder, sorted by relative path. Links to folders are not
// followed, so a link cannot take the walk outside the folder or round it.
bool listArchives(const std::string& folder, std::vector<FoundArchive>& found, std::string& error)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = ec ? ec.message() : "is not a folder";
        return false;
    }
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            error = ec.message();
            return false;
        }
        std::error_code typeError;
        if (!isArchiveName(it->path()) || !it->is_regular_file(typeError))
            continue;
        const std::optional<FileStamp> stamp = stampFile(it->path().string());
        if (!stamp)
            continue;
        found.push_back({fs::relative(it->path(), folder, ec).generic_string(), *stamp});
        if (ec) {
            error = ec.message();
            return false;
        }
    }
    std::sort(found.begin(), found.end(), [](const FoundArchive& a, const FoundArchive& b) { return a.path < b.path; });
    return true;
}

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
    std::string ignored;
    return toPrintRate(std::span<const std::int16_t>(frames), rate, ignored);
}

// A sample's segments: its landmarks' frames in windows of kSegmentFrames.
std::uint32_t segmentsFor(const std::vector<Landmark>& prints)
{
    std::uint32_t last = 0;
    for (const Landmark& l : prints)
        last = std::max(last, l.frame);
    return prints.empty() ? 0 : last / kSegmentFrames + 1;
}

struct NewSample {
    std::uint32_t archive = 0; // in the new table
    std::uint32_t index = 0;
    const SampleEntry* entry = nullptr;
    std::vector<Landmark> prints;
};

void printAll(std::vector<NewSample>& samples, const PrintProgress& progress, std::atomic<bool>& stopped)
{
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex progressMutex;
    const auto work = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= samples.size() || stopped.load())
                return;
            NewSample& s = samples[i];
            if (const std::optional<convert::SampleAudio> audio = convert::entryAudio(*s.entry))
                if (const auto sound = printRateFrames(audio->data, audio->format.bitsPerSample,
                                                       audio->format.sampleRate))
                    s.prints = indexPrints(*sound);
            const std::size_t finished = done.fetch_add(1) + 1;
            if (progress) {
                std::lock_guard lock(progressMutex);
                if (!progress(finished, samples.size()))
                    stopped = true;
            }
        }
    };
    const unsigned threads = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
}

std::string hex(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace

std::vector<Landmark> indexPrints(std::span<const float> audio)
{
    return landmarks(findPeaks(spectrogram(audio), kIndexDensity));
}

std::string defaultTablePath(const std::string& folder, std::string& error)
{
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (cache && cache[0] == '/') {
        base = cache;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.cache";
    }
    const fs::path dir = fs::path(base) / "sbfmanager" / "workspaces";
    fs::create_directories(dir, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    ::chmod((fs::path(base) / "sbfmanager").c_str(), 0700);
    ::chmod(dir.c_str(), 0700);
    const std::string realText = real.string();
    const Sha256Digest digest =
        sha256(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(realText.data()), realText.size()));
    std::string name = real.filename().string();
    if (name.empty())
        name = "root";
    return (dir / (name + '-' + hex(std::span(digest).first(8)) + ".prints")).string();
}

bool updateFolderPrints(const std::string& folder, const std::string& tablePath, FolderChanges& changes,
                        std::string& error, const PrintProgress& progress)
{
    std::vector<FoundArchive> found;
    if (!listArchives(folder, found, error))
        return false;

    std::unique_ptr<PostingTable> old;
    {
        struct stat st {};
        if (::stat(tablePath.c_str(), &st) == 0) {
            std::string why;
            old = PostingTable::open(tablePath, why);
            if (!old)
                changes.rebuilt = why;
        }
    }
    std::map<std::string, std::uint32_t, std::less<>> oldByPath;
    if (old)
        for (std::uint32_t a = 0; a < old->archiveCount(); ++a)
            oldByPath.emplace(std::string(old->archivePath(a)), a);

    // Which old archives stay, and where their samples and segments begin.
    std::vector<std::uint32_t> oldFirstSample, oldFirstSegment;
    if (old) {
        oldFirstSample.assign(old->archiveCount() + 1, old->sampleCount());
        for (std::uint32_t s = old->sampleCount(); s-- > 0;)
            oldFirstSample[old->sample(s).archive] = s;
        for (std::uint32_t a = old->archiveCount(); a-- > 0;)
            oldFirstSample[a] = std::min(oldFirstSample[a], oldFirstSample[a + 1]);
        oldFirstSegment.assign(old->sampleCount() + 1, old->segmentCount());
        for (std::uint32_t g = old->segmentCount(); g-- > 0;)
            oldFirstSegment[old->segment(g).sample] = g;
        for (std::uint32_t s = old->sampleCount(); s-- > 0;)
            oldFirstSegment[s] = std::min(oldFirstSegment[s], oldFirstSegment[s + 1]);
    }

    TableContents table;
    std::vector<std::uint32_t> oldArchiveToNew(old ? old->archiveCount() : 0, ~0u);
    std::vector<std::unique_ptr<SbfArchive>> loaded;
    std::vector<NewSample> fresh;
    for (const FoundArchive& f : found) {
        const auto it = oldByPath.find(f.path);
        const auto id = static_cast<std::uint32_t>(table.archives.size());
        if (it != oldByPath.end() && old->archive(it->second).stamp == f.stamp) {
            oldArchiveToNew[it->second] = id;
            table.archives.push_back({f.path, f.stamp});
            continue;
        }
        auto archive = std::make_unique<SbfArchive>();
        auto file = std::make_shared<FileSource>(fs::path(folder) / f.path);
        if (archive->loadFile(file, LoadScope::headersOnly()) == 0 || archive->loadFailure().failed()) {
            changes.refused.emplace_back(f.path, describe(archive->loadFailure()));
            continue;
        }
        (it != oldByPath.end() ? changes.changed : changes.added).push_back(f.path);
        table.archives.push_back({f.path, f.stamp});
        for (std::uint32_t i = 0; i < archive->getSampleCount(); ++i)
            fresh.push_back({id, i, archive->sample(i), {}});
        loaded.push_back(std::move(archive));
    }
    for (const auto& [path, a] : oldByPath)
        if (oldArchiveToNew[a] == ~0u &&
            std::find_if(found.begin(), found.end(), [&](const FoundArchive& f) { return f.path == path; }) ==
                found.end())
            changes.removed.push_back(path);
    if (old && !changes.any() && changes.refused.empty())
        return true;

    std::atomic<bool> stopped{false};
    printAll(fresh, progress, stopped);
    if (stopped) {
        error = "stopped";
        return false;
    }

    // Samples in archive order: kept ones carried over, fresh ones appended
    // in place of their archive's.
    std::vector<std::uint32_t> oldSegmentToNew(old ? old->segmentCount() : 0, ~0u);
    std::vector<std::pair<std::uint32_t, std::size_t>> freshSegments; // first new segment, fresh index
    std::size_t nextFresh = 0;
    std::vector<std::uint32_t> newToOld(table.archives.size(), ~0u);
    for (std::uint32_t a = 0; a < oldArchiveToNew.size(); ++a)
        if (oldArchiveToNew[a] != ~0u)
            newToOld[oldArchiveToNew[a]] = a;
    for (std::uint32_t a = 0; a < table.archives.size(); ++a) {
        if (newToOld[a] != ~0u) {
            const std::uint32_t oa = newToOld[a];
            for (std::uint32_t s = oldFirstSample[oa]; s < oldFirstSample[oa + 1]; ++s) {
                SampleRecord r = old->sample(s);
                r.archive = a;
                const auto newSample = static_cast<std::uint32_t>(table.samples.size());
                table.samples.push_back(r);
                for (std::uint32_t g = oldFirstSegment[s]; g < oldFirstSegment[s + 1]; ++g) {
                    oldSegmentToNew[g] = static_cast<std::uint32_t>(table.segments.size());
                    table.segments.push_back({newSample, old->segment(g).baseFrame});
                }
            }
            continue;
        }
        for (; nextFresh < fresh.size() && fresh[nextFresh].archive == a; ++nextFresh) {
            const NewSample& s = fresh[nextFresh];
            const auto newSample = static_cast<std::uint32_t>(table.samples.size());
            table.samples.push_back({a, s.index, static_cast<std::uint32_t>(s.entry->sourceOffset), s.entry->size});
            freshSegments.emplace_back(static_cast<std::uint32_t>(table.segments.size()), nextFresh);
            for (std::uint32_t k = 0; k < segmentsFor(s.prints); ++k)
                table.segments.push_back({newSample, k * kSegmentFrames});
        }
    }
    if (table.segments.size() > kMaxSegments) {
        error = "the folder holds more sound than one fingerprint table takes";
        return false;
    }

    // Postings by hash: count, then place.
    std::vector<std::uint32_t> counts(kHashCount + 1, 0);
    const auto forEachOld = [&](auto&& take) {
        if (!old)
            return;
        for (std::uint32_t h = 0; h < kHashCount; ++h) {
            const std::span<const std::uint8_t> bucket = old->bucket(h);
            for (std::size_t at = 0; at < bucket.size(); at += 4) {
                const std::uint32_t posting = readU32(bucket, at);
                const std::uint32_t segment = posting >> kSegmentFrameBits;
                if (segment < oldSegmentToNew.size() && oldSegmentToNew[segment] != ~0u)
                    take(h, packPosting(oldSegmentToNew[segment], posting & (kSegmentFrames - 1)));
            }
        }
    };
    const auto forEachFresh = [&](auto&& take) {
        for (const auto& [firstSegment, i] : freshSegments)
            for (const Landmark& l : fresh[i].prints)
                take(l.hash, packPosting(firstSegment + l.frame / kSegmentFrames, l.frame % kSegmentFrames));
    };
    std::uint64_t total = 0;
    const auto count = [&](std::uint32_t h, std::uint32_t) {
        ++counts[h];
        ++total;
    };
    forEachOld(count);
    forEachFresh(count);
    if (total > 0xFFFFFFFFu) {
        error = "the folder holds more sound than one fingerprint table takes";
        return false;
    }
    table.bucketStarts.assign(kHashCount + 1, 0);
    for (std::uint32_t h = 0; h < kHashCount; ++h)
        table.bucketStarts[h + 1] = table.bucketStarts[h] + counts[h];
    std::vector<std::uint32_t> cursor(table.bucketStarts.begin(), table.bucketStarts.end() - 1);
    table.postings.resize(total);
    const auto place = [&](std::uint32_t h, std::uint32_t posting) { table.postings[cursor[h]++] = posting; };
    forEachOld(place);
    old.reset(); // the new table may be written over its file
    forEachFresh(place);
    return writeTable(tablePath, table, error);
}

std::vector<FoundSample> findInFolder(const PostingTable& table, const std::string& folder,
                                      std::span<const float> clip, std::size_t top)
{
    std::map<std::uint32_t, std::unique_ptr<FileSource>> files;
    const SampleSound sound = [&](std::uint32_t sample) -> std::optional<std::vector<float>> {
        const SampleRecord record = table.sample(sample);
        std::unique_ptr<FileSource>& file = files[record.archive];
        if (!file)
            file = std::make_unique<FileSource>(fs::path(folder) / std::string(table.archivePath(record.archive)));
        if (!file->isOpen())
            return std::nullopt;
        std::array<std::uint8_t, kSampleHeaderSize> head{};
        if (file->readAt(record.blockOffset, head) != head.size() || !startsWithMarker(head))
            return std::nullopt;
        const SampleHeader header = SampleHeader::parse(head);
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
