/*
 * Implements unpack, pack and diff between archives and folders. unpack and diff load archives
 * with headers only and move audio through a RangeCopier on each file's descriptor, so blocks are
 * copied or compared from disk rather than held in memory. Progress callbacks return false once a
 * signal is caught, and each command turns the resulting FolderResult or DiffResult into at most
 * one error message and an exit code. packFolderTo builds the archive in memory for stream outputs
 * and otherwise writes it to the file block by block.
 */
#include "folder_commands.h"

#include "archive_diff.h"
#include "archive_folder.h"
#include "archive_io.h"
#include "atomic_file.h"
#include "error_text.h"
#include "messages.h"
#include "interruption.h"
#include "progress.h"
#include "sample_audio.h"
#include "range_copy.h"

#include <optional>
#include <ostream>

namespace sbftool {
namespace {

void reportFolderFailure(const sbf::FolderResult& result, ToolIo& io)
{
    io.err << "sbftool: " << sbf::describe(result) << '\n';
}

} // namespace

int runUnpack(const CommandSpec&, const Invocation& invocation, ToolIo& io)
{
    const std::string& archivePath = invocation.operands[0];
    const std::string& folder = invocation.operands[1];
    // Headers only: the blocks are read and copied from the file, kept open.
    sbf::SbfArchive archive;
    sbf::FileSource source(archivePath);
    if (!loadArchive(archive, source, archivePath, io.err, sbf::LoadScope::headersOnly()))
        return kExitFailure;
    const std::uint32_t count = archive.getSampleCount();
    Progress progress(io.showProgress ? &io.err : nullptr, "exporting", count);
    // The loudness goes into the manifest for pack --convert --loudness match:
    // once a file is edited, the sound it replaced is gone.
    sbf::RangeCopier copier(source.fd());
    // The result is checked in order: a source file changed during the copy, then a signal, then
    // any other failure, so a changed source is reported even when a signal also came.
    const sbf::FolderResult result = sbf::unpackArchive(
        archive, folder,
        [&progress](std::uint32_t done, std::uint32_t) {
            progress.update(done);
            return interruption() == 0;
        },
        &sbf::convert::imageLoudness, &copier);
    progress.endLine();
    if (result.sourceChanged) {
        // A file change is reported through the load-failure path, with changedAt as the position.
        sbf::LoadFailure failure;
        failure.walk = {sbf::WalkError::FileChanged, result.changedAt};
        reportLoadFailure(archivePath, failure, io.err);
        return kExitFailure;
    }
    if (result.cancelled) {
        io.err << "sbftool: interrupted after " << result.done << " of " << count
               << " files; the files written are complete\n";
        return kExitFailure;
    }
    if (!result.ok) {
        reportFolderFailure(result, io);
        return kExitFailure;
    }
    return kExitSuccess;
}

int runPack(const CommandSpec&, const Invocation& invocation, ToolIo& io)
{
    // An empty importChanged gives a plain pack with no conversion of changed files.
    return packFolderTo(invocation.operands[0], invocation.operands[1], {}, io);
}

int packFolderTo(const std::string& folder, const std::string& outPath, const sbf::ChangedFileImport& importChanged,
                 ToolIo& io)
{
    // The count is known once the manifest is read.
    std::optional<Progress> progress;
    const auto showProgress = [&progress, &io](std::uint32_t done, std::uint32_t total) {
        // Created on the first callback, when total is first known; if packing fails before any
        // callback, progress stays empty and every endLine is skipped.
        if (!progress)
            progress.emplace(io.showProgress ? &io.err : nullptr, "importing", total);
        progress->update(done);
        return interruption() == 0;
    };
    // A stream keeps whatever reaches it: the archive is built whole first.
    if (sbf::writesAsStream(outPath)) {
        sbf::SbfArchive archive;
        const sbf::FolderResult result = sbf::packFolder(folder, archive, showProgress, importChanged);
        if (progress)
            progress->endLine();
        // interruption() is checked as well, since a signal can arrive after the last callback.
        if (result.cancelled || interruption() != 0) {
            io.err << "sbftool: interrupted; nothing written\n";
            return kExitFailure;
        }
        if (!result.ok) {
            reportFolderFailure(result, io);
            return kExitFailure;
        }
        if (io.showProgress)
            io.err << "sbftool: saving " << outPath << '\n';
        return saveArchive(archive, outPath, io.err) ? kExitSuccess : kExitFailure;
    }
    // Each block goes to the file as it is ready; what is left at the end is
    // the flush and the rename.
    const sbf::FolderResult result = sbf::packFolderToFile(
        folder, outPath,
        [&](std::uint32_t done, std::uint32_t total) {
            const bool goOn = showProgress(done, total);
            // When done reaches total every block is written, so the progress line ends here and
            // the saving notice gets its own line; progress exists because showProgress just ran.
            if (done == total) {
                progress->endLine();
                if (io.showProgress)
                    io.err << "sbftool: saving " << outPath << '\n';
            }
            return goOn;
        },
        importChanged, [] { return interruption() == 0; });
    // Ends the line for runs that stopped before done reached total.
    if (progress)
        progress->endLine();
    if (result.ok) {
        // After a successful save, signals are ignored and the caught one cleared, so a late
        // Ctrl+C does not turn the finished pack into a reported interruption.
        forgetInterruption();
        return kExitSuccess;
    }
    // A signal is checked before saveFailed, so an interrupted run reports that nothing was
    // written rather than a save error.
    if (result.cancelled || interruption() != 0) {
        io.err << "sbftool: interrupted; nothing written\n";
        return kExitFailure;
    }
    if (result.saveFailed) {
        reportSaveFailure(outPath, result.saveError, io.err);
        return kExitFailure;
    }
    reportFolderFailure(result, io);
    return kExitFailure;
}

int runDiff(const CommandSpec&, const Invocation& invocation, ToolIo& io)
{
    // Headers only: the blocks are compared from the files a window at a
    // time, so neither archive is ever held whole.
    const std::string& pathA = invocation.operands[0];
    const std::string& pathB = invocation.operands[1];
    sbf::SbfArchive a;
    sbf::SbfArchive b;
    sbf::FileSource fileA(pathA);
    sbf::FileSource fileB(pathB);
    if (!loadArchive(a, fileA, pathA, io.err, sbf::LoadScope::headersOnly()) ||
        !loadArchive(b, fileB, pathB, io.err, sbf::LoadScope::headersOnly()))
        return kExitFailure;
    sbf::RangeCopier copierA(fileA.fd());
    sbf::RangeCopier copierB(fileB.fd());
    const sbf::DiffResult result = sbf::diffArchives(a, &copierA, b, &copierB);
    if (!result.ok) {
        // inB names the file that failed; changed separates a file altered during reading from a
        // read error carried in errno.
        const std::string& path = result.inB ? pathB : pathA;
        sbf::LoadFailure failure;
        if (result.changed) {
            failure.walk = {sbf::WalkError::FileChanged, result.failedAt};
            reportLoadFailure(path, failure, io.err);
        } else {
            reportError(io.err, sbf::message::kErrorLoading, path, sbf::errnoText(result.error));
        }
        return kExitFailure;
    }
    for (const auto& difference : result.differences)
        io.out << sbf::differenceText(difference) << '\n';
    // Exit 0 only when there are no differences; any difference gives kExitFailure, the same code
    // as a load error.
    return result.differences.empty() ? kExitSuccess : kExitFailure;
}

} // namespace sbftool
