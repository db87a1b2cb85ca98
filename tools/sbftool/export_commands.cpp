#include "export_commands.h"

#include "archive_io.h"
#include "interruption.h"
#include "progress.h"
#include "sample_row.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

namespace sbftool {

std::string exportFileName(std::uint32_t index)
{
    return sbf::sampleLabel(index) + ".wav";
}

int exportOne(const std::string& archivePath, std::uint32_t index, const std::string& wavPath, ToolIo& io)
{
    sbf::SbfArchive archive;
    if (!loadArchive(archive, archivePath, io.err) || !requireSampleIndex(archive, index, archivePath, io.err))
        return kExitFailure;
    std::vector<std::uint8_t> buffer;
    return exportSampleFile(archive, index, wavPath, buffer, io.err) ? kExitSuccess : kExitFailure;
}

namespace {

// Each file is synced to disk before it is renamed into place, and most of
// the time goes into waiting for that; several writers overlap the waits.
constexpr unsigned kWriters = 16;

// Hands out sample indexes to the writers and keeps the first failure.
class ExportRun {
public:
    ExportRun(const sbf::SbfArchive& archive, std::string prefix)
        : archive_(archive), prefix_(std::move(prefix)), count_(archive.getSampleCount())
    {
    }

    void write()
    {
        std::vector<std::uint8_t> buffer;
        std::ostringstream message;
        for (;;) {
            if (stopped_.load() || interruption() != 0)
                break;
            const std::uint32_t index = next_.fetch_add(1);
            if (index >= count_)
                break;
            message.str({});
            if (!exportSampleFile(archive_, index, prefix_ + exportFileName(index), buffer, message)) {
                fail(index, message.str());
                break;
            }
            ++done_;
        }
        const std::lock_guard lock(mutex_);
        ++finishedWriters_;
        changed_.notify_all();
    }

    // Shows progress until every writer has finished.
    void wait(unsigned writers, Progress& progress)
    {
        std::unique_lock lock(mutex_);
        while (finishedWriters_ < writers) {
            lock.unlock();
            progress.update(done_.load());
            lock.lock();
            changed_.wait_for(lock, std::chrono::milliseconds(50));
        }
        progress.update(done_.load());
    }

    std::uint32_t done() const { return done_.load(); }
    // The failure of the lowest index; indexes below it were all handed out
    // before it and so are written.
    const std::string& failure() const { return failure_; }
    bool failed() const { return stopped_.load(); }

private:
    void fail(std::uint32_t index, std::string message)
    {
        const std::lock_guard lock(mutex_);
        if (!stopped_.load() || index < failedIndex_) {
            failedIndex_ = index;
            failure_ = std::move(message);
        }
        stopped_ = true;
    }

    const sbf::SbfArchive& archive_;
    const std::string prefix_;
    const std::uint32_t count_;
    std::atomic<std::uint32_t> next_{0};
    std::atomic<std::uint32_t> done_{0};
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned finishedWriters_ = 0;
    std::uint32_t failedIndex_ = 0;
    std::string failure_;
};

} // namespace

int exportAll(const std::string& archivePath, const std::string& folder, ToolIo& io)
{
    sbf::SbfArchive archive;
    if (!loadArchive(archive, archivePath, io.err))
        return kExitFailure;

    std::error_code ec;
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    if (folder.empty() || ec || !std::filesystem::is_directory(folder, ec)) {
        io.err << "sbftool: cannot create folder: " << folder;
        if (ec)
            io.err << ": " << ec.message();
        io.err << '\n';
        return kExitFailure;
    }

    const std::uint32_t count = archive.getSampleCount();
    Progress progress(io.showProgress ? &io.err : nullptr, "exporting", count);
    ExportRun run(archive, folder.ends_with('/') ? folder : folder + '/');
    const unsigned wanted = std::min<unsigned>(kWriters, std::max<std::uint32_t>(count, 1));
    {
        std::vector<std::jthread> threads;
        try {
            for (unsigned i = 0; i < wanted; ++i)
                threads.emplace_back([&run] { run.write(); });
        } catch (const std::system_error&) {
            // Fewer threads than hoped for only make it slower.
        }
        if (threads.empty())
            run.write();
        run.wait(std::max<unsigned>(static_cast<unsigned>(threads.size()), 1), progress);
    }
    progress.endLine();
    if (run.failed()) {
        io.err << run.failure();
        return kExitFailure;
    }
    if (interruption() != 0) {
        io.err << "sbftool: interrupted after " << run.done() << " of " << count
               << " files; the files written are complete\n";
        return kExitFailure;
    }
    return kExitSuccess;
}

int runExport(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    const auto index = indexOperand(spec, invocation, 1, io);
    if (!index)
        return kExitUsage;
    return exportOne(invocation.operands[0], *index, invocation.operands[2], io);
}

int runExportAll(const CommandSpec&, const Invocation& invocation, ToolIo& io)
{
    return exportAll(invocation.operands[0], invocation.operands[1], io);
}

} // namespace sbftool
