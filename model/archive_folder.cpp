#include "archive_folder.h"

#include "batch_export.h"
#include "byte_order.h"
#include "byte_source.h"
#include "sample_header.h"
#include "range_copy.h"
#include "error_text.h"
#include "file_batch.h"
#include "folder_lock.h"
#include "protected_path.h"
#include "wav_import.h"
#include "messages.h"
#include "sample_row.h"
#include "sample_file.h"
#include "sbf_archive.h"
#include "wav_image.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace sbf {
namespace {

namespace fs = std::filesystem;

// The digests are the CPU-bound part of an unpack; a few threads share it.
constexpr unsigned kWriters = 8;

std::string joinPath(const std::string& folder, std::string_view name)
{
    if (folder.empty() || folder.ends_with('/'))
        return folder + std::string(name);
    return folder + '/' + std::string(name);
}

FolderResult failure(std::string message, std::string file, std::string reason = {}, std::size_t line = 0)
{
    FolderResult result;
    result.message = std::move(message);
    result.file = std::move(file);
    result.reason = std::move(reason);
    result.line = line;
    return result;
}

// Each thread's buffers, reused from sample to sample.
struct Scratch {
    std::vector<std::uint8_t> block;
    std::vector<std::uint8_t> image;
};

// Runs work(index, scratch) for every index on a few threads; the calling
// thread reports progress and may cancel. Stops at the first failure, keeping
// the one of lowest index.
class ParallelRun {
public:
    using Work = std::function<bool(std::uint32_t index, Scratch& scratch, FolderResult& failure)>;

    ParallelRun(std::uint32_t count, Work work) : count_(count), work_(std::move(work)) {}

    void run(const FolderProgress& progress)
    {
        const unsigned wanted = std::min<unsigned>(kWriters, std::max<std::uint32_t>(count_, 1));
        std::vector<std::jthread> threads;
        try {
            threads.reserve(wanted);
            for (unsigned i = 0; i < wanted; ++i)
                threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Fewer threads only make it slower.
        } catch (const std::bad_alloc&) {
        }
        if (threads.empty()) {
            work();
            return;
        }
        std::unique_lock lock(mutex_);
        while (finished_ < threads.size()) {
            lock.unlock();
            if (progress && !progress(done_.load(), count_))
                cancelled_ = true;
            lock.lock();
            changed_.wait_for(lock, std::chrono::milliseconds(50));
        }
    }

    void work()
    {
        Scratch scratch;
        FolderResult problem;
        for (;;) {
            if (stopped_.load() || cancelled_.load())
                break;
            const std::uint32_t index = next_.fetch_add(1);
            if (index >= count_)
                break;
            bool done = false;
            bool outOfMemory = false;
            try {
                done = work_(index, scratch, problem);
            } catch (const std::bad_alloc&) {
                // Thrown from a thread it would end the process: it stops
                // the run instead, noted without allocating anything.
                outOfMemory = true;
            }
            if (!done) {
                const std::lock_guard lock(mutex_);
                if (!stopped_.load() || index < failedIndex_) {
                    failedIndex_ = index;
                    outOfMemory_ = outOfMemory;
                    if (!outOfMemory)
                        std::swap(failure_, problem);
                }
                stopped_ = true;
                break;
            }
            ++done_;
        }
        const std::lock_guard lock(mutex_);
        ++finished_;
        changed_.notify_all();
    }

    bool failed() const { return stopped_.load(); }
    bool cancelled() const { return cancelled_.load(); }
    std::uint32_t done() const { return done_.load(); }
    FolderResult& failure() { return failure_; }
    // The failure was memory running out, at this index.
    bool outOfMemory() const { return outOfMemory_; }
    std::uint32_t failedIndex() const { return failedIndex_; }

private:
    const std::uint32_t count_;
    Work work_;
    std::atomic<std::uint32_t> next_{0};
    std::atomic<std::uint32_t> done_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t finished_ = 0;
    std::uint32_t failedIndex_ = 0;
    bool outOfMemory_ = false;
    FolderResult failure_;
};

// The block's bytes that exist: held, or read from the archive's file into
// scratch. Empty when they cannot be had; changed says the file shrank.
std::span<const std::uint8_t> heldBlock(const SampleEntry& entry, RangeCopier* source,
                                        std::vector<std::uint8_t>& scratch, bool& changed)
{
    if (entry.sourceLength == 0)
        return entry.block();
    if (!source)
        return {};
    scratch.resize(entry.sourceLength);
    const auto got = source->readAt(entry.sourceOffset, scratch);
    if (!got || *got < scratch.size()) {
        changed = got.has_value();
        return {};
    }
    return scratch;
}

bool buildImage(std::span<const std::uint8_t> block, std::uint32_t size, std::vector<std::uint8_t>& image)
{
    const auto length = wavImageLength(size);
    if (!length || block.empty())
        return false;
    image.assign(*length, 0);
    return buildWavImage(block, image) == *length;
}

std::string openProblemText(const FileSource& source)
{
    switch (source.openProblem()) {
    case OpenProblem::Folder:
        return "is a folder";
    case OpenProblem::NotRegular:
        return "is not a regular file";
    default:
        return errnoText(source.openError());
    }
}

// A file in the folder, opened through its links only where the kernel's
// protected_symlinks rule would follow them. Null with the reason.
std::unique_ptr<FileSource> openInFolder(const std::string& path, std::string& reason)
{
    const auto resolved = resolveProtected(path);
    if (!resolved) {
        reason = errnoText(errno);
        return nullptr;
    }
    auto source = std::make_unique<FileSource>(*resolved);
    if (!source->isOpen()) {
        reason = openProblemText(*source);
        return nullptr;
    }
    return source;
}

// The whole of an open file, or nullopt with the reason.
std::optional<std::vector<std::uint8_t>> readWhole(FileSource& source, std::string& reason)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(source.size()));
    const auto got = source.readAt(0, bytes);
    if (!got) {
        reason = "read error";
        return std::nullopt;
    }
    // A file that shrank since it was opened is taken as it now stands.
    bytes.resize(*got);
    return bytes;
}

// Whether the file's first bytes say it is as long as the export image
// they describe: only such a file can give back its block, so no other is
// read whole to check its digest.
bool shapedAsImage(FileSource& source)
{
    constexpr std::size_t kSizeAt = 40;
    std::array<std::uint8_t, kSizeAt + 4> head{};
    const auto got = source.readAt(0, head);
    return got && *got == head.size() && source.size() >= kWavImageOverhead &&
           source.size() - kWavImageOverhead == readU32(head, kSizeAt);
}

bool holdsManifest(const std::string& path)
{
    const auto resolved = resolveProtected(path);
    if (!resolved)
        return false;
    FileSource source(*resolved);
    std::array<std::uint8_t, kManifestHeadLength> head{};
    const auto got = source.isOpen() ? source.readAt(0, head) : std::nullopt;
    return got && startsAsManifest(std::string_view(reinterpret_cast<const char*>(head.data()), *got));
}

// Puts text in place as name, replacing a link there rather than following
// it, as the WAV files are.
bool writeFolderFile(const std::string& folder, std::string_view name, const std::string& text, int& error)
{
    FileBatch batch(folder);
    const ByteRun run{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    errno = 0;
    if (batch.isOpen() && batch.write(std::string(name), {&run, 1}) && batch.commit())
        return true;
    error = errno;
    return false;
}

std::string lockProblem(int error)
{
    if (error == EWOULDBLOCK)
        return "another program is unpacking into this folder or packing it; try again when it has finished";
    return errnoText(error);
}

} // namespace

std::string describe(const FolderResult& result)
{
    std::string text = result.message;
    if (!result.file.empty())
        text += ": " + result.file;
    if (result.line != 0)
        text += ", line " + std::to_string(result.line);
    if (!result.reason.empty())
        text += ": " + result.reason;
    return text;
}

std::string unpackFolderProblem(const std::string& folder)
{
    std::error_code ec;
    const auto status = fs::status(folder, ec);
    if (!fs::exists(status))
        return {};
    if (!fs::is_directory(status))
        return "is not a folder";
    // Only a file that starts as a manifest says the folder is unpack's: a
    // file of any other kind under that name is somebody's own.
    if (holdsManifest(joinPath(folder, kManifestFileName)))
        return {};
    fs::directory_iterator it(folder, ec);
    if (ec)
        return ec.message();
    if (it != fs::directory_iterator())
        return "the folder is not empty and holds no " + std::string(kManifestFileName) +
               "; choose an empty folder or one written by unpack";
    return {};
}

FolderResult unpackArchive(const SbfArchive& archive, const std::string& folder, const FolderProgress& progress,
                           const ImageLoudness& loudness, RangeCopier* source, const SampleFileName& fileName)
{
    const auto nameOf = [&fileName](std::uint32_t index) {
        return fileName ? fileName(index) : sampleLabel(index) + ".wav";
    };
    constexpr std::string_view kCannotUnpack = "cannot unpack into folder";
    if (folder.empty())
        return failure(std::string(kCannotUnpack), folder, "no folder given");
    // The folder as named may be a link planted in a shared folder: every
    // file below goes where its real path says.
    const auto real = resolveProtected(folder);
    if (!real)
        return failure(std::string(kCannotUnpack), folder, errnoText(errno));
    if (auto problem = unpackFolderProblem(*real); !problem.empty())
        return failure(std::string(kCannotUnpack), folder, std::move(problem));
    std::error_code ec;
    fs::create_directories(*real, ec);
    if (ec || !fs::is_directory(*real, ec))
        return failure("cannot create folder", folder, ec.message());
    FolderLock lock;
    if (!lock.tryLock(*real, true))
        return failure(std::string(kCannotUnpack), folder, lockProblem(errno));
    // Checked again under the lock: another unpack may have just finished.
    if (auto problem = unpackFolderProblem(*real); !problem.empty())
        return failure(std::string(kCannotUnpack), folder, std::move(problem));

    const std::uint32_t count = archive.getSampleCount();
    std::vector<ManifestEntry> entries;
    try {
        entries.resize(count);
    } catch (const std::bad_alloc&) {
        return failure("not enough memory", folder);
    }
    ParallelRun digests(count, [&](std::uint32_t index, Scratch& scratch, FolderResult& problem) {
        const SampleEntry& entry = *archive.sample(index);
        bool changed = false;
        const std::string name = nameOf(index);
        std::span<const std::uint8_t> block;
        bool built = false;
        try {
            block = heldBlock(entry, source, scratch.block, changed);
            built = buildImage(block, entry.size, scratch.image);
        } catch (const std::bad_alloc&) {
            std::vector<std::uint8_t>().swap(scratch.block);
            std::vector<std::uint8_t>().swap(scratch.image);
            throw;
        }
        if (!built) {
            problem = failure(std::string(message::kErrorExporting), joinPath(folder, name));
            if (changed) {
                problem.reason = describe(WalkError::FileChanged);
                problem.sourceChanged = true;
                problem.changedAt = entry.sourceOffset;
            }
            return false;
        }
        // Both allocate: past here a failure is the run's own catch.
        entries[index].fileName = name;
        entries[index].original = blockRemainder(block, scratch.image);
        if (loudness) {
            // Outside the range a manifest holds it could not be matched.
            auto lufs = loudness(scratch.image);
            if (lufs && !isManifestLoudness(*lufs))
                lufs.reset();
            entries[index].original->loudness = lufs;
        }
        return true;
    });
    digests.run([&progress, count](std::uint32_t, std::uint32_t) { return !progress || progress(0, count); });
    if (digests.cancelled()) {
        FolderResult result;
        result.cancelled = true;
        return result;
    }
    if (digests.failed() && digests.outOfMemory())
        return failure("not enough memory", joinPath(folder, nameOf(digests.failedIndex())));
    if (digests.failed())
        return std::move(digests.failure());

    const std::string manifestPath = joinPath(folder, kManifestFileName);
    std::string manifest;
    try {
        manifest = formatManifest(entries);
    } catch (const std::bad_alloc&) {
        return failure("not enough memory", manifestPath);
    }
    // The old manifest goes first and the new one in place last, after every
    // file it names: a run that stops part way leaves a folder that pack
    // refuses, never one that mixes two archives.
    int error = 0;
    if (!writeFolderFile(*real, kManifestFileName, formatUnfinishedManifest(), error))
        return failure("cannot write file", manifestPath, errnoText(error));

    const BatchExportResult written = exportSamples(
        archive, *real, [&entries](std::uint32_t index) { return entries[index].fileName; }, source,
        [&progress, count](std::uint32_t, std::uint32_t files) { return !progress || progress(files, count); });
    FolderResult result;
    using Outcome = BatchExportResult::Outcome;
    const std::string failedPath = written.failedName.empty() ? folder : joinPath(folder, written.failedName);
    switch (written.outcome) {
    case Outcome::Done:
        result.ok = true;
        break;
    case Outcome::Cancelled:
        result.cancelled = true;
        break;
    case Outcome::WriteFailed:
    case Outcome::CommitFailed:
        result = failure(std::string(message::kErrorExporting), failedPath, errnoText(written.error));
        break;
    case Outcome::TooLarge:
        result = failure(std::string(message::kErrorExporting), failedPath, "sample too large for a WAV file");
        break;
    case Outcome::SourceChanged:
        result = failure(std::string(message::kErrorExporting), failedPath, describe(WalkError::FileChanged));
        result.sourceChanged = true;
        result.changedAt = archive.sample(written.failedIndex)->sourceOffset;
        break;
    }
    result.done = written.done;
    if (result.ok && !writeFolderFile(*real, kManifestFileName, manifest, error)) {
        result = failure("cannot write file", manifestPath, errnoText(error));
        result.done = written.done;
    }
    if (result.ok && progress)
        progress(count, count);
    return result;
}

namespace {

// Before any WAV is read: each file's header says how long its block will
// be, and an archive past what a 32-bit offset addresses is refused. Files
// that are not WAV (for a conversion) count for nothing here; the save
// still refuses what they add past the limit.
std::string tooLargeProblem(const std::string& real, std::span<const ManifestEntry> entries,
                            std::vector<std::uintmax_t>& sizes)
{
    std::uint64_t total = 0;
    sizes.assign(entries.size(), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string reason;
        const auto source = openInFolder(joinPath(real, entries[i].fileName), reason);
        if (!source)
            continue;
        sizes[i] = source->size();
        const ImportPlan plan = planImport(*source);
        if (plan.status == ImportStatus::Accepted)
            total += blockLength(plan.dataLength).value_or(0);
    }
    constexpr std::uint64_t kLargestArchive = 0xFFFFFFFFu;
    if (total <= kLargestArchive)
        return {};
    return "the files the manifest names hold at least " + std::to_string(total) +
           " bytes of samples, more than the 4294967295 an SBF file can hold";
}

// The manifest's text, its version line checked before the rest is read.
std::optional<std::string> readManifest(const std::string& path, FolderResult& problem)
{
    std::string reason;
    const auto source = openInFolder(path, reason);
    if (!source) {
        problem = failure("cannot read manifest", path, reason);
        return std::nullopt;
    }
    // Enough for the version line and a short piece of a wrong one.
    std::string head(64, '\0');
    const auto got = source->readAt(0, std::span(reinterpret_cast<std::uint8_t*>(head.data()), head.size()));
    if (!got) {
        problem = failure("cannot read manifest", path, "read error");
        return std::nullopt;
    }
    head.resize(*got);
    if (!startsAsManifest(head)) {
        const ManifestParse parsed = parseManifest(head.substr(0, head.find('\n')));
        problem = failure("damaged manifest", path, parsed.ok() ? "not a manifest" : parsed.error, 1);
        return std::nullopt;
    }
    const auto bytes = readWhole(*source, reason);
    if (!bytes) {
        problem = failure("cannot read manifest", path, reason);
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

FolderResult packFolderLocked(const std::string& folder, const std::string& real, SbfArchive& into,
                              const FolderProgress& progress, const ChangedFileImport& importChanged)
{
    const std::string manifestPath = joinPath(folder, kManifestFileName);
    FolderResult problem;
    const auto manifestText = readManifest(joinPath(real, kManifestFileName), problem);
    if (!manifestText) {
        problem.file = manifestPath;
        return problem;
    }
    const ManifestParse parsed = parseManifest(*manifestText);
    if (!parsed.ok())
        return failure("damaged manifest", manifestPath, parsed.error, parsed.errorLine);

    std::vector<std::uintmax_t> sizes;
    if (auto tooLarge = tooLargeProblem(real, parsed.entries, sizes); !tooLarge.empty())
        return failure("archive too large", folder, std::move(tooLarge));

    const auto count = static_cast<std::uint32_t>(parsed.entries.size());
    // Checking each untouched file's digest and rebuilding its block is the
    // CPU cost of a pack: a window of files at a time is read and rebuilt on
    // a few threads, then taken in the manifest's order. The window is bounded
    // in bytes, so memory stays near the archive's own size. A file that
    // cannot give back its block is imported from the file itself, its
    // header read before its audio.
    constexpr std::uintmax_t kWindowBytes = std::uintmax_t{64} << 20;
    std::vector<std::vector<std::uint8_t>> restored;
    std::vector<std::string> readProblem;
    std::vector<char> outOfMemory;
    std::uint32_t windowFirst = 0;
    std::uint32_t windowEnd = 0;
    for (std::uint32_t index = 0; index < count; ++index) {
        if (progress && !progress(index, count)) {
            FolderResult result;
            result.cancelled = true;
            result.done = index;
            return result;
        }
        const ManifestEntry& entry = parsed.entries[index];
        const std::string path = joinPath(folder, entry.fileName);
        const std::string realPath = joinPath(real, entry.fileName);
        try {
            if (index == windowEnd) {
                windowFirst = index;
                std::uintmax_t bytes = 0;
                do {
                    bytes += sizes[windowEnd];
                    ++windowEnd;
                } while (windowEnd < count && bytes < kWindowBytes);
                const std::uint32_t length = windowEnd - windowFirst;
                restored.assign(length, {});
                readProblem.assign(length, {});
                outOfMemory.assign(length, 0);
                ParallelRun window(length, [&](std::uint32_t i, Scratch&, FolderResult&) {
                    const ManifestEntry& e = parsed.entries[windowFirst + i];
                    if (!e.original)
                        return true;
                    try {
                        const auto file = openInFolder(joinPath(real, e.fileName), readProblem[i]);
                        if (file && shapedAsImage(*file)) {
                            if (const auto whole = readWhole(*file, readProblem[i]))
                                restored[i] = restoreBlock(*whole, *e.original);
                        }
                    } catch (const std::bad_alloc&) {
                        std::vector<std::uint8_t>().swap(restored[i]);
                        outOfMemory[i] = 1;
                    }
                    return true;
                });
                window.run({});
            }
            const std::uint32_t slot = index - windowFirst;
            if (!restored[slot].empty()) {
                const bool added = into.addBlock(index, restored[slot]) != 0;
                std::vector<std::uint8_t>().swap(restored[slot]);
                if (!added)
                    return failure("not enough memory", path, {}, entry.line);
                continue;
            }
            if (outOfMemory[slot])
                return failure("not enough memory", path, {}, entry.line);
            std::string reason;
            const auto file = openInFolder(realPath, reason);
            if (!file)
                return failure(std::string(message::kErrorImporting), path, reason, entry.line);
            std::int32_t taken = 0;
            errno = 0;
            if (importChanged)
                taken = importChanged(into, index, path, *file, entry, reason);
            else
                taken = into.addSample(index, *file);
            if (taken <= 0 && reason.empty() && errno == ENOMEM)
                return failure("not enough memory", path, {}, entry.line);
            if (taken <= 0)
                return failure(std::string(message::importRefusal(taken)), path, reason, entry.line);
        } catch (const std::bad_alloc&) {
            return failure("not enough memory", path, {}, entry.line);
        }
    }
    if (progress)
        progress(count, count);
    FolderResult result;
    result.ok = true;
    result.done = count;
    return result;
}

} // namespace

FolderResult packFolder(const std::string& folder, SbfArchive& into, const FolderProgress& progress,
                        const ChangedFileImport& importChanged)
{
    into.clearSamples();
    const auto real = resolveProtected(folder);
    if (!real)
        return failure("cannot read manifest", joinPath(folder, kManifestFileName), errnoText(errno));
    FolderLock lock;
    // A folder that cannot be opened is reported by the manifest's read.
    if (!lock.tryLock(*real, false) && errno == EWOULDBLOCK)
        return failure("cannot pack folder", folder, lockProblem(EWOULDBLOCK));
    FolderResult result;
    try {
        result = packFolderLocked(folder, *real, into, progress, importChanged);
    } catch (const std::bad_alloc&) {
        result = failure("not enough memory", joinPath(folder, kManifestFileName));
    }
    if (!result.ok)
        into.clearSamples();
    return result;
}

} // namespace sbf
