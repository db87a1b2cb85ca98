/*
 * Exports samples from an archive as WAV files, either one sample to a named file or every sample
 * into a folder. exportOne loads the headers plus that one sample's block and hands it to
 * exportSampleFile. exportAll loads headers only, keeps the archive's file open and copies each
 * block through a RangeCopier on its descriptor into sbf::exportSamples, which calls back once per
 * file for progress and the signal check. reportBatchExport turns the batch outcome into at most
 * one message, and runExport and runExportAll map command operands onto these two functions.
 */
#include "export_commands.h"

#include "archive_io.h"
#include "error_text.h"
#include "batch_export.h"
#include "range_copy.h"
#include "interruption.h"
#include "messages.h"
#include "progress.h"
#include "protected_path.h"
#include "sample_row.h"
#include "wav_image.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

namespace sbftool {

// The name exportAll hands to exportSamples for each file in the folder: the sample's label with
// ".wav" appended.
std::string exportFileName(std::uint32_t index)
{
    return sbf::sampleLabel(index) + ".wav";
}

int exportOne(const std::string& archivePath, std::uint32_t index, const std::string& wavPath, ToolIo& io)
{
    // Headers to find the sample, then its block alone.
    sbf::SbfArchive archive;
    // headersAnd(index) reads the headers and only this sample's block; requireSampleIndex, given
    // io.err like loadArchive, is checked before any file is written.
    if (!loadArchive(archive, archivePath, io.err, sbf::LoadScope::headersAnd(index)) ||
        !requireSampleIndex(archive, index, archivePath, io.err))
        return kExitFailure;
    return exportSampleFile(archive, index, wavPath, io.err) ? kExitSuccess : kExitFailure;
}

namespace {

// Returns true only for Done; every other outcome writes one line to io.err and returns false.
// Paths are shown under the folder as the user typed it, not under its resolved real path.
bool reportBatchExport(const sbf::BatchExportResult& result, const sbf::SbfArchive& archive,
                       const std::string& archivePath, const std::string& folder, std::uint32_t count, ToolIo& io)
{
    using Outcome = sbf::BatchExportResult::Outcome;
    // A slash is added only when missing, so "out" and "out/" both give "out/" followed by the
    // failed file's name.
    const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
    switch (result.outcome) {
    case Outcome::Done:
        return true;
    case Outcome::Cancelled:
        io.err << "sbftool: interrupted after " << result.done << " of " << count
               << " files; the files written are complete\n";
        return false;
    case Outcome::CommitFailed:
        // An empty failedName means the commit failure is not tied to a single file, so the folder
        // itself is named.
        reportError(io.err, sbf::message::kErrorExporting,
                    result.failedName.empty() ? folder : prefix + result.failedName, sbf::errnoText(result.error));
        return false;
    case Outcome::WriteFailed:
        reportError(io.err, sbf::message::kErrorExporting, prefix + result.failedName, sbf::errnoText(result.error));
        return false;
    case Outcome::TooLarge:
        reportError(io.err, sbf::message::kErrorExporting, prefix + result.failedName,
                    "sample too large for a WAV file");
        return false;
    case Outcome::SourceChanged:
        reportSourceChanged(archivePath, *archive.sample(result.failedIndex), io.err);
        return false;
    }
    // Reached only when outcome holds a value outside the cases listed above.
    return false;
}

} // namespace

int exportAll(const std::string& archivePath, const std::string& folder, ToolIo& io)
{
    // Headers only: the audio goes from the archive's file to each WAV file
    // without passing through memory, so the file stays open throughout.
    sbf::SbfArchive archive;
    // source must outlive the copier below, which reads from its descriptor for the whole of
    // exportSamples.
    sbf::FileSource source(archivePath);
    if (!loadArchive(archive, source, archivePath, io.err, sbf::LoadScope::headersOnly()))
        return kExitFailure;

    // The folder as named may be a link planted in a shared folder: the
    // files go where its real path says, or nowhere.
    const auto real = folder.empty() ? std::nullopt : sbf::resolveProtected(folder);
    // An empty folder name skips resolution and fails at the next check; a named folder whose real
    // path cannot be resolved fails here, quoting errno.
    if (!folder.empty() && !real) {
        reportError(io.err, "cannot create folder", folder, sbf::errnoText(errno));
        return kExitFailure;
    }
    std::error_code ec;
    if (real)
        std::filesystem::create_directories(*real, ec);
    // is_directory confirms that what exists at the real path after creation is a directory,
    // whether create_directories made it or it was already there.
    if (!real || ec || !std::filesystem::is_directory(*real, ec)) {
        io.err << "sbftool: cannot create folder: " << folder;
        if (ec)
            io.err << ": " << ec.message();
        io.err << '\n';
        return kExitFailure;
    }

    const std::uint32_t count = archive.getSampleCount();
    // A null stream is passed when progress is not shown.
    Progress progress(io.showProgress ? &io.err : nullptr, "exporting", count);
    sbf::RangeCopier copier(source.fd());
    const sbf::BatchExportResult result =
        sbf::exportSamples(archive, *real, exportFileName, &copier, [&progress](std::uint32_t, std::uint32_t written) {
            progress.update(written);
            return interruption() == 0;
        });
    progress.endLine();
    return reportBatchExport(result, archive, archivePath, folder, count, io) ? kExitSuccess : kExitFailure;
}

int runExport(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    // Operand 1 is the sample index, operands 0 and 2 the archive and WAV path; indexOperand is
    // given io for its own message, so only the usage code is returned here.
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
