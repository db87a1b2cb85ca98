/*
 * Edits one archive: it takes the archive's lock, loads the archive, hands it to the caller's
 * change, then saves to the output path, with a RangeCopier on the open source file for the save.
 * An edit written elsewhere drops the lock right after loading.
 */
#include "archive_edit.h"

#include "archive_io.h"
#include "archive_lock.h"
#include "byte_source.h"
#include "range_copy.h"

#include <ostream>

namespace sbftool {

int editArchive(const std::string& archivePath, const std::string& outputPath, sbf::LoadScope scope, ToolIo& io,
                const ArchiveFileChange& change)
{
    const bool inPlace = sameFile(archivePath, outputPath);
    ArchiveLock lock;
    if (!lock.acquire(archivePath, inPlace, io.err)) {
        io.err << "sbftool: interrupted; nothing saved\n";
        return kExitFailure;
    }
    sbf::FileSource file(archivePath);
    sbf::SbfArchive archive;
    if (!loadArchive(archive, file, archivePath, io.err, scope))
        return kExitFailure;
    sbf::RangeCopier copier(file.fd());
    // An in-place edit keeps the lock through the change and the save over the file that was read.
    if (!inPlace)
        lock.release();
    if (const int status = change(archive, file); status != kExitSuccess)
        return status;
    return saveEdited(archive, outputPath, io, &copier, archivePath);
}

int editArchive(const std::string& archivePath, const std::string& outputPath, sbf::LoadScope scope, ToolIo& io,
                const ArchiveChange& change)
{
    // Wraps a change that needs only the archive, ignoring the file source.
    return editArchive(archivePath, outputPath, scope, io,
                       [&](sbf::SbfArchive& archive, sbf::FileSource&) { return change(archive); });
}

} // namespace sbftool
