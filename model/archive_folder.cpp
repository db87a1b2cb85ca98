#include "archive_folder.h"

#include "archive_stream.h"
#include "batch_export.h"
#include "byte_order.h"
#include "byte_source.h"
#include "sample_header.h"
#include "range_copy.h"
#include "error_text.h"
#include "file_batch.h"
#include "file_stamp.h"
#include "folder_lock.h"
#include "protected_path.h"
#include "read_ahead.h"
#include "wav_import.h"
#include "messages.h"
#include "sample_row.h"
#include "sample_file.h"
#include "sample_image.h"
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
#include <optional>
#include <new>
#include <system_error>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace sbf {
namespace {

namespace fs = std::filesystem;

// The digests are CPU work: a thread per core, and two at least so that one
// reads while the other waits for the disk. More than the cores only take
// turns with the thread that copies the files, which then falls behind.
constexpr unsigned kMostWorkers = 8;

unsigned workerThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 2u, kMostWorkers);
}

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
// the one of lowest index. Another thread may wait for a prefix of the
// indexes to be done (waitFor) or cancel.
class ParallelRun {
public:
    using Work = std::function<bool(std::uint32_t index, Scratch& scratch, FolderResult& failure)>;

    ParallelRun(std::uint32_t count, Work work) : count_(count), work_(std::move(work)), finishedAt_(count, 0) {}

    void cancel()
    {
        cancelled_ = true;
        const std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

    // Waits until every index below end is done; false when the run failed
    // below end, was cancelled, or ended without reaching it.
    bool waitFor(std::uint32_t end)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return prefixDone_ >= end || cancelled_.load() || ended_ || (stopped_.load() && failedIndex_ < end);
        });
        return prefixDone_ >= end && !cancelled_.load();
    }

    void run(const FolderProgress& progress)
    {
        const unsigned wanted = std::min<unsigned>(workerThreads(), std::max<std::uint32_t>(count_, 1));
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
        } else {
            std::unique_lock lock(mutex_);
            while (finished_ < threads.size()) {
                lock.unlock();
                if (progress && !progress(done_.load(), count_))
                    cancelled_ = true;
                lock.lock();
                changed_.wait_for(lock, std::chrono::milliseconds(50));
            }
        }
        const std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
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
                changed_.notify_all();
                break;
            }
            ++done_;
            const std::lock_guard lock(mutex_);
            finishedAt_[index] = 1;
            while (prefixDone_ < count_ && finishedAt_[prefixDone_])
                ++prefixDone_;
            changed_.notify_all();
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
    // Guarded by mutex_: which indexes are done, and how many from 0 on.
    std::vector<char> finishedAt_;
    std::uint32_t prefixDone_ = 0;
    bool ended_ = false;
};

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

// A file in the folder (real, as resolveProtected gave it), opened through
// its links only where the kernel's protected_symlinks rule would follow
// them. Null with the reason.
std::unique_ptr<FileSource> openInFolder(const std::string& real, std::string_view name, std::string& reason)
{
    const auto resolved = resolveProtectedIn(real, name);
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

// Whether a file of this length starting with head says it is as long as
// the export image it describes: only such a file can give back its block.
bool shapedAsImage(std::span<const std::uint8_t> head, std::uint64_t length)
{
    constexpr std::size_t kSizeAt = 40;
    return head.size() >= kSizeAt + 4 && length >= kWavImageOverhead &&
           length - kWavImageOverhead == readU32(head, kSizeAt);
}

// The same read from the file's first bytes, so that no other file is read
// whole to check its digest.
bool shapedAsImage(FileSource& source)
{
    std::array<std::uint8_t, 44> head{};
    const auto got = source.readAt(0, head);
    return got && shapedAsImage(std::span(head.data(), *got), source.size());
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
    // A folder this unpack makes goes again if the unpack fails and leaves
    // it empty; rmdir takes nothing else, so a finished one always stays.
    struct RemovedIfLeftEmpty {
        std::string path;
        ~RemovedIfLeftEmpty()
        {
            std::error_code ignored;
            if (!path.empty())
                fs::remove(path, ignored);
        }
    };
    const bool existed = fs::exists(*real, ec) || ec; // when in doubt, it was there
    RemovedIfLeftEmpty madeHere{existed ? std::string() : *real};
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
    std::optional<ParallelRun> digests;
    try {
        digests.emplace(count, [&](std::uint32_t index, Scratch& scratch, FolderResult& problem) {
            const SampleEntry& entry = *archive.sample(index);
            const std::string name = nameOf(index);
            std::span<const std::uint8_t> block;
            SampleImageResult built = SampleImageResult::Unreadable;
            try {
                built = buildSampleImage(entry, source, scratch.block, scratch.image, &block);
            } catch (const std::bad_alloc&) {
                std::vector<std::uint8_t>().swap(scratch.block);
                std::vector<std::uint8_t>().swap(scratch.image);
                throw;
            }
            if (built != SampleImageResult::Built) {
                problem = failure(std::string(message::kErrorExporting), joinPath(folder, name));
                if (built == SampleImageResult::FileChanged) {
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
    } catch (const std::bad_alloc&) {
        return failure("not enough memory", folder);
    }
    // The digests and loudness run on their own threads while the files are
    // copied; a batch of files goes in place only once every digest up to its
    // end is in, and the old manifest gives way to one pack refuses just
    // before the first. So a block that cannot be read, found by either, still
    // leaves no file behind in a folder that had none.
    std::jthread digestThread;
    try {
        digestThread = std::jthread([&digests] { digests->run({}); });
    } catch (const std::system_error&) {
        digests->run({});
    }
    const std::string manifestPath = joinPath(folder, kManifestFileName);
    bool marked = false;
    bool gateRefused = false;
    int error = 0;
    const auto beforeCommit = [&](std::uint32_t end) {
        if (!digests->waitFor(end)) {
            gateRefused = true;
            return false;
        }
        if (!marked && !writeFolderFile(*real, kManifestFileName, formatUnfinishedManifest(), error)) {
            gateRefused = true;
            return false;
        }
        marked = true;
        return true;
    };
    const BatchExportResult written = exportSamples(
        archive, *real, nameOf, source,
        [&progress, count](std::uint32_t, std::uint32_t files) { return !progress || progress(files, count); },
        beforeCommit);
    if (!written.ok())
        digests->cancel();
    if (digestThread.joinable())
        digestThread.join();
    if (digests->failed() && digests->outOfMemory())
        return failure("not enough memory", joinPath(folder, nameOf(digests->failedIndex())));
    if (digests->failed())
        return std::move(digests->failure());
    if (gateRefused && error != 0)
        return failure("cannot write file", manifestPath, errnoText(error));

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
    if (!result.ok) {
        // Nothing went in place: the marker alone would keep the folder made here.
        if (written.done == 0 && marked && !existed)
            fs::remove(joinPath(*real, kManifestFileName), ec);
        return result;
    }
    std::string manifest;
    try {
        manifest = formatManifest(entries);
    } catch (const std::bad_alloc&) {
        return failure("not enough memory", manifestPath);
    }
    if (!writeFolderFile(*real, kManifestFileName, manifest, error)) {
        result = failure("cannot write file", manifestPath, errnoText(error));
        result.done = written.done;
    }
    if (result.ok && progress)
        progress(count, count);
    return result;
}

namespace {

// The length of a regular file in the folder; 0 for anything else.
std::uintmax_t regularFileSize(const std::string& real, std::string_view name)
{
    struct stat st {};
    const auto resolved = resolveProtectedIn(real, name, &st);
    if (!resolved || (st.st_mode == 0 && ::stat(resolved->c_str(), &st) != 0))
        return 0;
    return S_ISREG(st.st_mode) ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

// Before any WAV is read: each file's header says how long its block will
// be, and an archive past what a 32-bit offset addresses is refused. Files
// that are not WAV (for a conversion) count for nothing here; the save
// still refuses what they add past the limit.
std::string tooLargeProblem(const std::string& real, std::span<const ManifestEntry> entries,
                            std::vector<std::uintmax_t>& sizes)
{
    constexpr std::uint64_t kLargestArchive = 0xFFFFFFFFu;
    // A block is at most 19 bytes longer than the WAV file it comes from (its
    // 32-byte header and rounding against the file's 44 bytes at least): when
    // the files' lengths leave room for that, no header needs reading.
    constexpr std::uint64_t kBlockPastFile = 19;
    sizes.assign(entries.size(), 0);
    std::uint64_t bound = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        sizes[i] = regularFileSize(real, entries[i].fileName);
        bound += sizes[i] + kBlockPastFile;
    }
    if (bound <= kLargestArchive)
        return {};
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string reason;
        const auto source = openInFolder(real, entries[i].fileName, reason);
        if (!source)
            continue;
        const ImportPlan plan = planImport(*source);
        if (plan.status == ImportStatus::Accepted)
            total += blockLength(plan.dataLength).value_or(0);
    }
    if (total <= kLargestArchive)
        return {};
    return "the files the manifest names hold at least " + std::to_string(total) +
           " bytes of samples, more than the 4294967295 an SBF file can hold";
}

// The manifest's text, its version line checked before the rest is read.
std::optional<std::string> readManifest(const std::string& real, FolderResult& problem)
{
    const std::string path = joinPath(real, kManifestFileName);
    std::string reason;
    const auto source = openInFolder(real, kManifestFileName, reason);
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

// Where pack puts each block, in the manifest's order.
class PackSink {
public:
    virtual ~PackSink() = default;
    // Files at least this long are checked in pieces and copied from the file
    // rather than held whole.
    virtual std::uint64_t streamedFrom() const = 0;
    // A block given as runs in memory. False for memory or the write failing.
    virtual bool addBlock(std::uint32_t index, std::span<const ByteRun> runs) = 0;
    virtual bool addRestored(const RestoredPieces& pieces, FileSource& wav) = 0;
    // A file that cannot give back its block, imported: addSample's result.
    virtual std::int32_t import(std::uint32_t index, const std::string& path, FileSource& file,
                                const ManifestEntry& entry, std::string& reason) = 0;
    // Whether the last failure was the output's, not memory or the file's.
    virtual bool writeFailed() const { return false; }
    // Whether it was the source file ending early, as another program cut it.
    virtual bool sourceChanged() const { return false; }
    virtual int writeError() const { return 0; }
};

class ArchiveSink final : public PackSink {
public:
    ArchiveSink(SbfArchive& into, const ChangedFileImport& importChanged) : into_(into), importChanged_(importChanged) {}

    std::uint64_t streamedFrom() const override { return ~std::uint64_t{0}; }
    bool addBlock(std::uint32_t index, std::span<const ByteRun> runs) override
    {
        std::vector<std::uint8_t> block;
        block.reserve(static_cast<std::size_t>(totalLength(runs)));
        for (const ByteRun& run : runs) {
            if (run.bytes)
                block.insert(block.end(), run.bytes, run.bytes + run.length);
            else
                block.resize(block.size() + static_cast<std::size_t>(run.length), 0);
        }
        return into_.addBlock(index, block) != 0;
    }
    bool addRestored(const RestoredPieces&, FileSource&) override { return false; }
    std::int32_t import(std::uint32_t index, const std::string& path, FileSource& file, const ManifestEntry& entry,
                        std::string& reason) override
    {
        return importChanged_ ? importChanged_(into_, index, path, file, entry, reason) : into_.addSample(index, file);
    }

private:
    SbfArchive& into_;
    const ChangedFileImport& importChanged_;
};

class StreamSink final : public PackSink {
public:
    StreamSink(const std::string& target, const ChangedFileImport& importChanged)
        : target_(target), importChanged_(importChanged)
    {
    }

    // Smaller files are read whole once for their digest and written from
    // there; larger ones would cost their size on each of the threads.
    std::uint64_t streamedFrom() const override { return std::uint64_t{1} << 20; }
    bool addBlock(std::uint32_t, std::span<const ByteRun> runs) override
    {
        return opened() && noted(out_->addRuns(runs, nullptr));
    }
    bool addRestored(const RestoredPieces& pieces, FileSource& wav) override
    {
        if (!opened())
            return false;
        RangeCopier copier(wav.fd());
        const auto runs = pieces.runs();
        return noted(out_->addRuns(runs, &copier));
    }
    std::int32_t import(std::uint32_t, const std::string& path, FileSource& file, const ManifestEntry& entry,
                        std::string& reason) override
    {
        if (!importChanged_) {
            const ImportPlan plan = planImport(file);
            if (plan.status != ImportStatus::Accepted)
                return plan.status == ImportStatus::Unsupported ? -1 : 0;
            if (!opened() || !noted(out_->addImported(plan, file)))
                return 0;
            return static_cast<std::int32_t>(plan.dataLength);
        }
        // A conversion builds its block in memory: one at a time.
        SbfArchive one;
        const std::int32_t taken = importChanged_(one, 0, path, file, entry, reason);
        if (taken > 0) {
            const SampleEntry& built = *one.sample(0);
            if (!opened() || !noted(out_->addBlock(built.block(), built.fullLength())))
                return 0;
        }
        return taken;
    }
    bool writeFailed() const override { return failed_; }
    bool sourceChanged() const override { return out_ && out_->sourceChanged(); }
    int writeError() const override { return error_; }

    bool commit(const std::function<bool()>& stillWanted)
    {
        return opened() && noted(out_->commit(stillWanted));
    }

private:
    bool opened()
    {
        if (!out_) {
            out_.emplace(target_);
            if (!out_->isOpen())
                return noted(false);
        }
        return !failed_;
    }
    bool noted(bool ok)
    {
        if (!ok && !failed_) {
            failed_ = true;
            error_ = errno;
        }
        return ok;
    }

    std::string target_;
    const ChangedFileImport& importChanged_;
    std::optional<ArchiveStream> out_;
    bool failed_ = false;
    int error_ = 0;
};

// A block the sink could not take: the output's failure, the file cut short
// while it was copied, or memory.
FolderResult sinkFailure(const PackSink& sink, const std::string& path, std::size_t line)
{
    if (sink.sourceChanged())
        return failure(std::string(message::kErrorImporting), path, describe(WalkError::FileChanged), line);
    if (!sink.writeFailed())
        return failure("not enough memory", path, {}, line);
    FolderResult result;
    result.saveFailed = true;
    result.saveError = sink.writeError();
    return result;
}

// Read ahead of the writing: enough to keep the threads busy while the
// blocks before are written, little against the archive's size.
constexpr std::uint32_t kAheadFiles = 256;
constexpr std::uint64_t kAheadBytes = std::uint64_t{16} << 20;
// A smaller file is read whole before its shape is looked at: one read
// rather than two, and little lost on a file that is not an export image.
constexpr std::uint64_t kShapeReadFirst = std::uint64_t{1} << 20;

// What was read ahead of one untouched file.
struct Restored {
    // The file read whole; for a block too short to give as pieces, the
    // block rebuilt.
    std::vector<std::uint8_t> bytes;
    // The block: its audio in bytes, or in file when that is open.
    std::optional<RestoredPieces> pieces;
    std::unique_ptr<FileSource> file; // kept open for the pieces' copy
    std::optional<FileStamp> stamp;    // as it was before its digest was taken
    std::string readProblem;
    bool outOfMemory = false;
};

FolderResult packFolderLocked(const std::string& folder, const std::string& real, PackSink& sink,
                              const FolderProgress& progress)
{
    const std::string manifestPath = joinPath(folder, kManifestFileName);
    FolderResult problem;
    const auto manifestText = readManifest(real, problem);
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
    // CPU cost of a pack: a few threads read and check the files ahead while
    // this one takes them in the manifest's order and writes them. What is
    // read ahead is bounded in bytes held and in files kept open. A file that
    // cannot give back its block is imported here from the file itself, its
    // header read before its audio.
    const std::uint64_t streamedFrom = sink.streamedFrom();
    ReadAhead<Restored, std::vector<std::uint8_t>>::Limits limits;
    limits.results = kAheadFiles;
    limits.bytes = kAheadBytes;
    limits.threads = workerThreads();
    ReadAhead<Restored, std::vector<std::uint8_t>> ahead(
        count, limits,
        [&sizes, streamedFrom](std::uint32_t i) -> std::uint64_t { return sizes[i] < streamedFrom ? sizes[i] : 0; },
        [&](std::uint32_t i, Restored& r, std::vector<std::uint8_t>& scratch) {
            const ManifestEntry& e = parsed.entries[i];
            if (!e.original)
                return;
            try {
                auto file = openInFolder(real, e.fileName, r.readProblem);
                if (!file)
                    return;
                if (file->size() >= streamedFrom) {
                    if (!shapedAsImage(*file))
                        return;
                    r.stamp = stampFile(joinPath(real, e.fileName));
                    r.pieces = restorePieces(*file, *e.original, scratch);
                    if (r.pieces)
                        r.file = std::move(file);
                } else if (file->size() < kShapeReadFirst || shapedAsImage(*file)) {
                    auto whole = readWhole(*file, r.readProblem);
                    if (!whole || !shapedAsImage(*whole, whole->size()))
                        return;
                    r.pieces = restorePieces(*whole, *e.original);
                    if (r.pieces)
                        r.bytes = std::move(*whole);
                    else if (whole->size() < kWavImageOverhead + 4)
                        r.bytes = restoreBlock(*whole, *e.original);
                }
            } catch (const std::bad_alloc&) {
                r = Restored{};
                r.outOfMemory = true;
            }
        });
    for (std::uint32_t index = 0; index < count; ++index) {
        if (progress && !progress(index, count)) {
            FolderResult result;
            result.cancelled = true;
            result.done = index;
            return result;
        }
        const ManifestEntry& entry = parsed.entries[index];
        const std::string path = joinPath(folder, entry.fileName);
        try {
            Restored& r = ahead.take(index);
            if (!r.bytes.empty() || r.pieces) {
                bool added = false;
                if (r.file)
                    added = sink.addRestored(*r.pieces, *r.file);
                else if (r.pieces)
                    added = sink.addBlock(index, r.pieces->runsOver(r.bytes));
                else
                    added = sink.addBlock(index, std::array{ByteRun{r.bytes.data(), r.bytes.size()}});
                // The audio was copied after its digest was taken: the file
                // must not have been rewritten in between.
                const bool steady = !r.file || (r.stamp && stampFile(joinPath(real, entry.fileName)) == r.stamp);
                ahead.release(index);
                if (!added)
                    return sinkFailure(sink, path, entry.line);
                if (!steady)
                    return failure(std::string(message::kErrorImporting), path, describe(WalkError::FileChanged),
                                   entry.line);
                continue;
            }
            const bool outOfMemory = r.outOfMemory;
            ahead.release(index);
            if (outOfMemory)
                return failure("not enough memory", path, {}, entry.line);
            std::string reason;
            const auto file = openInFolder(real, entry.fileName, reason);
            if (!file)
                return failure(std::string(message::kErrorImporting), path, reason, entry.line);
            errno = 0;
            const std::int32_t taken = sink.import(index, path, *file, entry, reason);
            if (taken <= 0 && sink.writeFailed())
                return sinkFailure(sink, path, entry.line);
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

namespace {

template <class Pack>
FolderResult packLocked(const std::string& folder, const Pack& pack)
{
    const auto real = resolveProtected(folder);
    if (!real)
        return failure("cannot read manifest", joinPath(folder, kManifestFileName), errnoText(errno));
    FolderLock lock;
    // A folder that cannot be opened is reported by the manifest's read.
    if (!lock.tryLock(*real, false) && errno == EWOULDBLOCK)
        return failure("cannot pack folder", folder, lockProblem(EWOULDBLOCK));
    try {
        return pack(*real);
    } catch (const std::bad_alloc&) {
        return failure("not enough memory", joinPath(folder, kManifestFileName));
    }
}

} // namespace

FolderResult packFolderToFile(const std::string& folder, const std::string& target, const FolderProgress& progress,
                              const ChangedFileImport& importChanged, const std::function<bool()>& stillWanted)
{
    return packLocked(folder, [&](const std::string& real) {
        StreamSink sink(target, importChanged);
        FolderResult result = packFolderLocked(folder, real, sink, progress);
        if (result.ok && !sink.commit(stillWanted)) {
            result = {};
            result.saveFailed = true;
            result.saveError = sink.writeError();
        }
        return result;
    });
}

FolderResult packFolder(const std::string& folder, SbfArchive& into, const FolderProgress& progress,
                        const ChangedFileImport& importChanged)
{
    into.clearSamples();
    FolderResult result = packLocked(folder, [&](const std::string& real) {
        ArchiveSink sink(into, importChanged);
        return packFolderLocked(folder, real, sink, progress);
    });
    if (!result.ok)
        into.clearSamples();
    return result;
}

} // namespace sbf
