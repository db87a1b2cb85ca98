#include "export_commands.h"

#include "archive_io.h"
#include "error_text.h"
#include "file_batch.h"
#include "interruption.h"
#include "messages.h"
#include "progress.h"
#include "sample_row.h"
#include "wav_image.h"

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace sbftool {

std::string exportFileName(std::uint32_t index)
{
    return sbf::sampleLabel(index) + ".wav";
}

int exportOne(const std::string& archivePath, std::uint32_t index, const std::string& wavPath, ToolIo& io)
{
    // Headers to find the sample, then its block alone.
    sbf::SbfArchive archive;
    if (!loadArchive(archive, archivePath, io.err, sbf::LoadScope::headersAnd(index)) ||
        !requireSampleIndex(archive, index, archivePath, io.err))
        return kExitFailure;
    return exportSampleFile(archive, index, wavPath, io.err) ? kExitSuccess : kExitFailure;
}

namespace {

// Files are put in place in batches of about this much, so that an
// interruption keeps most of the work and few temporary files wait at once.
constexpr std::uint64_t kBatchBytes = std::uint64_t{256} << 20;
constexpr std::size_t kBatchFiles = 4096;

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
    const std::string prefix = folder.ends_with('/') ? folder : folder + '/';

    const std::uint32_t count = archive.getSampleCount();
    Progress progress(io.showProgress ? &io.err : nullptr, "exporting", count);
    sbf::FileBatch batch(folder);
    std::uint32_t done = 0;
    const auto commit = [&] {
        errno = 0;
        const std::size_t files = batch.pendingFiles();
        if (batch.commit()) {
            done += static_cast<std::uint32_t>(files);
            progress.update(done);
            return true;
        }
        progress.endLine();
        const std::string which = batch.failedName().empty() ? folder : prefix + batch.failedName();
        reportError(io.err, sbf::message::kErrorExporting, which, sbf::errnoText(errno));
        return false;
    };

    progress.update(0);
    for (std::uint32_t index = 0; index < count && interruption() == 0; ++index) {
        const std::string name = exportFileName(index);
        const sbf::SampleEntry* entry = archive.sample(index);
        const auto parts = sbf::wavImageParts(entry->block());
        errno = 0;
        if (!parts || !batch.write(name, parts->runs())) {
            const int error = errno;
            // The files before this one are complete: keep them.
            if (!commit())
                return kExitFailure;
            reportError(io.err, sbf::message::kErrorExporting, prefix + name,
                        parts ? sbf::errnoText(error) : "sample too large for a WAV file");
            return kExitFailure;
        }
        if ((batch.pendingBytes() >= kBatchBytes || batch.pendingFiles() >= kBatchFiles) && !commit())
            return kExitFailure;
        progress.update(done + batch.pendingFiles());
    }
    if (interruption() == 0 && !commit())
        return kExitFailure;
    progress.endLine();
    if (interruption() != 0) {
        io.err << "sbftool: interrupted after " << done << " of " << count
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
