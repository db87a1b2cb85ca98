/*
 * Turns the archive model's load, save and export results into the tool's stderr reports and exit
 * statuses. Each failure goes out through reportError as "sbftool: TEXT: FILE" with an optional
 * reason, and load failures go through reportLoadFailure. A source file that changed under a save
 * is reported as a load failure of that source, not as a save failure. saveArchive refuses empty
 * and oversized archives before any file is touched, clears errno so that reportSaveFailure reads
 * the save's own error, and gives the save a callback that turns false once a signal arrives.
 * saveEdited adds the interruption check and the progress line that edit commands need.
 */
#include "archive_io.h"

#include "atomic_file.h"
#include "error_text.h"
#include "interruption.h"
#include "messages.h"
#include "sample_file.h"

#include <cerrno>
#include <ostream>

namespace sbftool {

// With the default empty reason the line stays "sbftool: TEXT: FILE", so callers with nothing to
// add can leave the argument out.
void reportError(std::ostream& err, std::string_view text, std::string_view file, std::string_view reason)
{
    err << "sbftool: " << text << ": " << file;
    if (!reason.empty())
        err << ": " << reason;
    err << '\n';
}

std::string_view memoryShortage()
{
    // errno is read as the last failing call left it, so this must run right after the model call
    // it explains, before anything else can change errno.
    return errno == ENOMEM ? sbf::message::kNotEnoughMemory : std::string_view();
}

bool loadArchive(sbf::SbfArchive& archive, const std::string& path, std::ostream& err, sbf::LoadScope scope)
{
    // loadFile returns non-zero on success; on failure the samples are cleared before the report,
    // so the archive holds none after a failed load.
    if (archive.loadFile(path, scope) != 0)
        return true;
    archive.clearSamples();
    reportLoadFailure(path, archive.loadFailure(), err);
    return false;
}

void reportLoadFailure(const std::string& path, const sbf::LoadFailure& failure, std::ostream& err)
{
    reportError(err, sbf::message::kErrorLoading, path, sbf::describe(failure));
}

// Reads through a FileSource the caller keeps open, so the same open file can later serve the
// blocks a headers-only load left behind.
bool loadArchive(sbf::SbfArchive& archive, sbf::FileSource& file, const std::string& path, std::ostream& err,
                 sbf::LoadScope scope)
{
    if (archive.loadFile(file, scope) != 0)
        return true;
    archive.clearSamples();
    reportLoadFailure(path, archive.loadFailure(), err);
    return false;
}

void reportSourceChanged(const std::string& path, const sbf::SampleEntry& entry, std::ostream& err)
{
    // Builds the failure by hand so that a block found short after the headers were read is
    // reported exactly like a load's own FileChanged walk error, at that entry's source offset.
    sbf::LoadFailure failure;
    failure.walk = {sbf::WalkError::FileChanged, entry.sourceOffset};
    reportLoadFailure(path, failure, err);
}

std::string tooLargeReason(std::uint64_t length)
{
    // 4294967295 is the largest unsigned 32-bit value; a length of 5000000000, for example, reads
    // "the archive would be 5000000000 bytes, more than ...".
    return "the archive would be " + std::to_string(length) + " bytes, more than the 4294967295 an SBF file can hold";
}

void reportSaveFailure(const std::string& path, int error, std::ostream& err)
{
    // An interruption outranks errno, because the save was then abandoned through the stillWanted
    // callback rather than failing on its own.
    if (interruption() != 0) {
        err << "sbftool: interrupted; nothing saved\n";
        return;
    }
    // When targetRefusal has a text for the path, that text replaces the errno description as the
    // reason.
    const std::string refusal = sbf::targetRefusal(path);
    reportError(err, sbf::message::kErrorSaving, path, refusal.empty() ? sbf::errnoText(error) : refusal);
}

bool saveArchive(const sbf::SbfArchive& archive, const std::string& path, std::ostream& err)
{
    // path also stands in as sourcePath; without a copier the source path is never used.
    return saveArchive(archive, path, err, nullptr, path);
}

bool saveArchive(const sbf::SbfArchive& archive, const std::string& path, std::ostream& err,
                 sbf::RangeCopier* blocksFrom, const std::string& sourcePath)
{
    // Both refusals come before saveFile, so a refused archive leaves the target untouched.
    if (archive.getSampleCount() == 0) {
        reportError(err, sbf::message::kNoSamples, path);
        return false;
    }
    if (!archive.fitsOneFile()) {
        reportError(err, sbf::message::kErrorSaving, path, tooLargeReason(archive.savedLength()));
        return false;
    }
    // Cleared so that the errno handed to reportSaveFailure comes from this save and not from an
    // earlier call.
    errno = 0;
    // The save consults this callback; once interruption() is non-zero it returns false and the
    // save is abandoned.
    const auto stillWanted = [] { return interruption() == 0; };
    if ((blocksFrom ? archive.saveFile(path, stillWanted, *blocksFrom) : archive.saveFile(path, stillWanted)) == 0) {
        // When the copier saw the source change, the failure belongs to the source file and is
        // reported against sourcePath at the offset where the change was found.
        if (blocksFrom && blocksFrom->sourceChanged()) {
            sbf::LoadFailure failure;
            failure.walk = {sbf::WalkError::FileChanged, blocksFrom->changedAt()};
            reportLoadFailure(sourcePath, failure, err);
        } else {
            reportSaveFailure(path, errno, err);
        }
        return false;
    }
    // Once the saved file is in place, a signal that arrived afterwards no longer matters, so it
    // is forgotten.
    forgetInterruption();
    return true;
}

bool exportSampleFile(const sbf::SbfArchive& archive, std::uint32_t index, const std::string& path,
                      std::ostream& err)
{
    const sbf::FileWriteResult result = sbf::exportSampleFile(archive, index, path);
    if (!result.ok)
        reportError(err, sbf::message::kErrorExporting, path, result.reason);
    return result.ok;
}

bool requireSampleIndex(const sbf::SbfArchive& archive, std::uint32_t index, const std::string& archivePath,
                        std::ostream& err)
{
    // Valid indices run from 0 to count minus 1; with 3 samples, index 3 prints "... (3 samples)"
    // and returns false.
    if (index < archive.getSampleCount())
        return true;
    err << "sbftool: sample index " << index << " is out of range: " << archivePath << " ("
        << archive.getSampleCount() << " samples)\n";
    return false;
}

int saveEdited(const sbf::SbfArchive& archive, const std::string& outputPath, ToolIo& io,
               sbf::RangeCopier* blocksFrom, const std::string& sourcePath)
{
    // Checked before the save so that nothing is written once a signal has arrived.
    if (interruption() != 0) {
        io.err << "sbftool: interrupted; nothing saved\n";
        return kExitFailure;
    }
    // No progress line for an empty archive, which saveArchive refuses at once.
    if (io.showProgress && archive.getSampleCount() > 0)
        io.err << "sbftool: saving " << outputPath << '\n';
    // Without a copier, outputPath fills the unused sourcePath argument.
    const bool saved = saveArchive(archive, outputPath, io.err, blocksFrom, blocksFrom ? sourcePath : outputPath);
    return saved ? kExitSuccess : kExitFailure;
}

} // namespace sbftool
