#include "archive_folder.h"

#include "batch_export.h"
#include "byte_source.h"
#include "range_copy.h"
#include "error_text.h"
#include "messages.h"
#include "sample_row.h"
#include "sample_file.h"
#include "sbf_archive.h"
#include "wav_image.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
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
            for (unsigned i = 0; i < wanted; ++i)
                threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Fewer threads only make it slower.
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
            if (!work_(index, scratch, problem)) {
                const std::lock_guard lock(mutex_);
                if (!stopped_.load() || index < failedIndex_) {
                    failedIndex_ = index;
                    failure_ = std::move(problem);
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
    try {
        scratch.resize(entry.sourceLength);
    } catch (const std::bad_alloc&) {
        return {};
    }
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

// The whole file, or nullopt with the reason.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path, std::string& reason)
{
    FileSource source(path);
    if (!source.isOpen()) {
        switch (source.openProblem()) {
        case OpenProblem::Folder:
            reason = "is a folder";
            break;
        case OpenProblem::NotRegular:
            reason = "is not a regular file";
            break;
        default:
            reason = errnoText(source.openError());
        }
        return std::nullopt;
    }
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
    if (fs::exists(joinPath(folder, kManifestFileName), ec))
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
                           const ImageLoudness& loudness, RangeCopier* source)
{
    constexpr std::string_view kCannotUnpack = "cannot unpack into folder";
    if (folder.empty())
        return failure(std::string(kCannotUnpack), folder, "no folder given");
    if (auto problem = unpackFolderProblem(folder); !problem.empty())
        return failure(std::string(kCannotUnpack), folder, std::move(problem));
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec))
        return failure("cannot create folder", folder, ec.message());

    const std::uint32_t count = archive.getSampleCount();
    std::vector<ManifestEntry> entries;
    try {
        entries.resize(count);
    } catch (const std::bad_alloc&) {
        return failure("not enough memory", folder);
    }
    // Digests first: the manifest goes down before the files it names.
    ParallelRun digests(count, [&](std::uint32_t index, Scratch& scratch, FolderResult& problem) {
        const SampleEntry& entry = *archive.sample(index);
        bool changed = false;
        const auto block = heldBlock(entry, source, scratch.block, changed);
        if (!buildImage(block, entry.size, scratch.image)) {
            problem = failure(std::string(message::kErrorExporting), joinPath(folder, sampleLabel(index) + ".wav"));
            if (changed) {
                problem.reason = describe(WalkError::FileChanged);
                problem.sourceChanged = true;
                problem.changedAt = entry.sourceOffset;
            }
            return false;
        }
        entries[index].fileName = sampleLabel(index) + ".wav";
        entries[index].original = blockRemainder(block, scratch.image);
        if (loudness)
            entries[index].original->loudness = loudness(scratch.image);
        return true;
    });
    digests.run([&progress, count](std::uint32_t, std::uint32_t) { return !progress || progress(0, count); });
    if (digests.cancelled()) {
        FolderResult result;
        result.cancelled = true;
        return result;
    }
    if (digests.failed())
        return std::move(digests.failure());

    const std::string manifestPath = joinPath(folder, kManifestFileName);
    std::string manifest;
    try {
        manifest = formatManifest(entries);
    } catch (const std::bad_alloc&) {
        return failure("not enough memory", manifestPath);
    }
    const auto manifestBytes = std::span(reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size());
    if (const auto written = writeWholeFile(manifestPath, manifestBytes); !written.ok)
        return failure("cannot write file", manifestPath, written.reason);

    const BatchExportResult written = exportSamples(
        archive, folder, [&entries](std::uint32_t index) { return entries[index].fileName; }, source,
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
    if (result.ok && progress)
        progress(count, count);
    return result;
}

FolderResult packFolder(const std::string& folder, SbfArchive& into, const FolderProgress& progress,
                        const ChangedFileImport& importChanged)
{
    into.clearSamples();
    const std::string manifestPath = joinPath(folder, kManifestFileName);
    std::string reason;
    const auto manifestBytes = readWholeFile(manifestPath, reason);
    if (!manifestBytes)
        return failure("cannot read manifest", manifestPath, reason);
    const ManifestParse parsed = parseManifest(
        std::string_view(reinterpret_cast<const char*>(manifestBytes->data()), manifestBytes->size()));
    if (!parsed.ok())
        return failure("damaged manifest", manifestPath, parsed.error, parsed.errorLine);

    const auto count = static_cast<std::uint32_t>(parsed.entries.size());
    // Checking each untouched file's digest and rebuilding its block is the
    // CPU cost of a pack: a window of files at a time is read and rebuilt on
    // a few threads, then taken in the manifest's order. The window is bounded
    // in bytes, so memory stays near the archive's own size.
    constexpr std::uintmax_t kWindowBytes = std::uintmax_t{64} << 20;
    std::vector<std::optional<std::vector<std::uint8_t>>> read;
    std::vector<std::vector<std::uint8_t>> restored;
    std::vector<std::string> readProblem;
    std::uint32_t windowFirst = 0;
    std::uint32_t windowEnd = 0;
    for (std::uint32_t index = 0; index < count; ++index) {
        if (progress && !progress(index, count)) {
            into.clearSamples();
            FolderResult result;
            result.cancelled = true;
            result.done = index;
            return result;
        }
        if (index == windowEnd) {
            windowFirst = index;
            std::uintmax_t bytes = 0;
            do {
                std::error_code ec;
                const auto size = fs::file_size(joinPath(folder, parsed.entries[windowEnd].fileName), ec);
                bytes += ec ? 0 : size;
                ++windowEnd;
            } while (windowEnd < count && bytes < kWindowBytes);
            const std::uint32_t length = windowEnd - windowFirst;
            read.assign(length, std::nullopt);
            restored.assign(length, {});
            readProblem.assign(length, {});
            ParallelRun window(length, [&](std::uint32_t i, Scratch&, FolderResult&) {
                const ManifestEntry& entry = parsed.entries[windowFirst + i];
                try {
                    read[i] = readWholeFile(joinPath(folder, entry.fileName), readProblem[i]);
                    if (read[i] && entry.original) {
                        restored[i] = restoreBlock(*read[i], *entry.original);
                        if (!restored[i].empty())
                            read[i].reset();
                    }
                } catch (const std::bad_alloc&) {
                    read[i].reset();
                    restored[i].clear();
                    readProblem[i] = "not enough memory";
                }
                return true;
            });
            window.run({});
        }
        const std::uint32_t slot = index - windowFirst;
        const ManifestEntry& entry = parsed.entries[index];
        const std::string path = joinPath(folder, entry.fileName);
        if (!restored[slot].empty()) {
            const bool added = into.addBlock(index, restored[slot]) != 0;
            std::vector<std::uint8_t>().swap(restored[slot]);
            if (!added) {
                into.clearSamples();
                return failure("not enough memory", path, {}, entry.line);
            }
            continue;
        }
        auto& bytes = read[slot];
        if (!bytes) {
            into.clearSamples();
            return failure(std::string(message::kErrorImporting), path, readProblem[slot], entry.line);
        }
        std::int32_t taken = 0;
        reason.clear();
        if (importChanged) {
            taken = importChanged(into, index, path, *bytes, entry, reason);
        } else {
            MemorySource source(*bytes);
            taken = into.addSample(index, source);
        }
        bytes.reset();
        if (taken <= 0) {
            into.clearSamples();
            return failure(std::string(message::importRefusal(taken)), path, reason, entry.line);
        }
    }
    if (progress)
        progress(count, count);
    FolderResult result;
    result.ok = true;
    result.done = count;
    return result;
}

} // namespace sbf
