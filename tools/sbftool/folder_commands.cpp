#include "folder_commands.h"

#include "archive_diff.h"
#include "archive_folder.h"
#include "archive_io.h"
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
    const sbf::FolderResult result = sbf::unpackArchive(
        archive, folder,
        [&progress](std::uint32_t done, std::uint32_t) {
            progress.update(done);
            return interruption() == 0;
        },
        &sbf::convert::imageLoudness, &copier);
    progress.endLine();
    if (result.sourceChanged) {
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
    return packFolderTo(invocation.operands[0], invocation.operands[1], {}, io);
}

int packFolderTo(const std::string& folder, const std::string& outPath, const sbf::ChangedFileImport& importChanged,
                 ToolIo& io)
{
    sbf::SbfArchive archive;
    // The count is known once the manifest is read.
    std::optional<Progress> progress;
    const sbf::FolderResult result =
        sbf::packFolder(folder, archive, [&progress, &io](std::uint32_t done, std::uint32_t total) {
            if (!progress)
                progress.emplace(io.showProgress ? &io.err : nullptr, "importing", total);
            progress->update(done);
            return interruption() == 0;
        }, importChanged);
    if (progress)
        progress->endLine();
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

int runDiff(const CommandSpec&, const Invocation& invocation, ToolIo& io)
{
    sbf::SbfArchive a;
    sbf::SbfArchive b;
    if (!loadArchive(a, invocation.operands[0], io.err) || !loadArchive(b, invocation.operands[1], io.err))
        return kExitFailure;
    const auto differences = sbf::diffArchives(a, b);
    for (const auto& difference : differences)
        io.out << sbf::differenceText(difference) << '\n';
    return differences.empty() ? kExitSuccess : kExitFailure;
}

} // namespace sbftool
