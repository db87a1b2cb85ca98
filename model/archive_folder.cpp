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

// Where pack puts each block, in the manifest's order.
class PackSink {
public:
    virtual ~PackSink() = default;
    // Files at least this long are checked in pieces and copied from the file
    // rather than held whole.
    virtual std::uint64_t streamedFrom() const = 0;
    // False for memory or the write failing.
    virtual bool addBlock(std::uint32_t index, std::span<const std::uint8_t> block) = 0;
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
    bool addBlock(std::uint32_t index, std::span<const std::uint8_t> block) override
    {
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
    // there; larger ones would cost their size, three times over while the
    // block is rebuilt, on each of the threads.
    std::uint64_t streamedFrom() const override { return std::uint64_t{1} << 20; }
    bool addBlock(std::uint32_t, std::span<const std::uint8_t> block) override
    {
        return opened() && noted(out_->addBlock(block, block.size()));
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

// What the window read of one untouched file.
struct Restored {
    std::vector<std::uint8_t> block;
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
    // CPU cost of a pack: a window of files at a time is read and checked on
    // a few threads, then taken in the manifest's order. The window is
    // bounded in bytes held and in files kept open. A file that cannot give
    // back its block is imported from the file itself, its header read
    // before its audio.
    constexpr std::uintmax_t kWindowBytes = std::uintmax_t{16} << 20;
    constexpr std::uint32_t kWindowFiles = 256;
    const std::uint64_t streamedFrom = sink.streamedFrom();
    std::vector<Restored> restored;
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
                    if (sizes[windowEnd] < streamedFrom)
                        bytes += sizes[windowEnd];
                    ++windowEnd;
                } while (windowEnd < count && bytes < kWindowBytes && windowEnd - windowFirst < kWindowFiles);
                const std::uint32_t length = windowEnd - windowFirst;
                restored.clear();
                restored.resize(length);
                ParallelRun window(length, [&](std::uint32_t i, Scratch& scratch, FolderResult&) {
                    const ManifestEntry& e = parsed.entries[windowFirst + i];
                    if (!e.original)
                        return true;
                    Restored& r = restored[i];
                    try {
                        auto file = openInFolder(joinPath(real, e.fileName), r.readProblem);
                        if (file && shapedAsImage(*file)) {
                            if (file->size() >= streamedFrom) {
                                r.stamp = stampFile(joinPath(real, e.fileName));
                                r.pieces = restorePieces(*file, *e.original, scratch.block);
                                if (r.pieces)
                                    r.file = std::move(file);
                            } else if (const auto whole = readWhole(*file, r.readProblem)) {
                                r.block = restoreBlock(*whole, *e.original);
                            }
                        }
                    } catch (const std::bad_alloc&) {
                        std::vector<std::uint8_t>().swap(r.block);
                        r.pieces.reset();
                        r.outOfMemory = true;
                    }
                    return true;
                });
                window.run({});
            }
            Restored& r = restored[index - windowFirst];
            if (!r.block.empty() || r.pieces) {
                const bool added = r.pieces ? sink.addRestored(*r.pieces, *r.file) : sink.addBlock(index, r.block);
                // The audio was copied after its digest was taken: the file
                // must not have been rewritten in between.
                const bool steady = !r.pieces || (r.stamp && stampFile(realPath) == r.stamp);
                r = Restored{};
                if (!added)
                    return sinkFailure(sink, path, entry.line);
                if (!steady)
                    return failure(std::string(message::kErrorImporting), path, describe(WalkError::FileChanged),
                                   entry.line);
                continue;
            }
            if (r.outOfMemory)
                return failure("not enough memory", path, {}, entry.line);
            std::string reason;
            const auto file = openInFolder(realPath, reason);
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
