/*
 * Builds an archive from a list of WAV files in two passes. The first pass plans each file's
 * import, records its size, collects every refusal into a buffer and sums the block lengths so
 * that space can be reserved. Any refusal, an empty list or a total over the archive limit stops
 * the build before anything is written. The second pass reopens each file, checks it against its
 * plan, streams it into the output, and commits only at the end.
 */
#include "streamed_create.h"

#include "archive_io.h"
#include "archive_stream.h"
#include "archive_walk.h"
#include "interruption.h"
#include "messages.h"
#include "progress.h"
#include "sbf_archive.h"
#include "wav_import.h"

#include <cerrno>
#include <ostream>
#include <sstream>

namespace sbftool {
namespace {

// One file's import plan and byte size from the first pass; both are checked again before the file
// is written.
struct PlannedFile {
    sbf::ImportPlan plan;
    std::uint64_t size = 0;
};

bool samePlan(const sbf::ImportPlan& a, const sbf::ImportPlan& b)
{
    return a.status == b.status && a.formatBlock == b.formatBlock && a.dataLength == b.dataLength &&
           a.dataOffset == b.dataOffset;
}

int interrupted(ToolIo& io)
{
    io.err << "sbftool: interrupted; nothing saved\n";
    return kExitFailure;
}

} // namespace

int createFromWavFiles(const std::vector<std::string>& wavPaths, const std::string& outputPath, ToolIo& io)
{
    std::vector<PlannedFile> planned(wavPaths.size());
    std::ostringstream refusals;
    std::uint64_t total = 0;
    {
        // The progress object lives only inside this block, so its destructor ends the line before
        // the refusals are printed.
        Progress progress(io.showProgress ? &io.err : nullptr, "importing", wavPaths.size());
        for (std::size_t i = 0; i < wavPaths.size(); ++i) {
            progress.update(i);
            if (interruption() != 0) {
                progress.endLine();
                io.err << refusals.str();
                return interrupted(io);
            }
            sbf::FileSource source(wavPaths[i]);
            if (source.isOpen()) {
                planned[i].plan = sbf::planImport(source);
                planned[i].size = source.size();
            }
            const sbf::ImportStatus status = planned[i].plan.status;
            if (status == sbf::ImportStatus::Accepted)
                total += sbf::blockLength(planned[i].plan.dataLength).value_or(0);
            else
                reportError(refusals, sbf::message::importRefusal(status == sbf::ImportStatus::Unsupported ? -1 : 0),
                            wavPaths[i]);
        }
        // Draws the final count, which update always shows.
        progress.update(wavPaths.size());
    }
    io.err << refusals.str();
    if (!refusals.str().empty())
        return kExitFailure;
    if (wavPaths.empty()) {
        reportError(io.err, sbf::message::kNoSamples, outputPath);
        return kExitFailure;
    }
    if (total > sbf::kLargestArchiveLength) {
        reportError(io.err, sbf::message::kErrorSaving, outputPath, tooLargeReason(total));
        return kExitFailure;
    }
    if (interruption() != 0)
        return interrupted(io);
    if (io.showProgress)
        io.err << "sbftool: saving " << outputPath << '\n';

    sbf::ArchiveStream out(outputPath);
    // errno is cleared so that reportSaveFailure sees only an error from opening, reserving,
    // adding or committing.
    errno = 0;
    bool ok = out.isOpen() && out.reserve(total);
    for (std::size_t i = 0; ok && i < wavPaths.size(); ++i) {
        if (interruption() != 0)
            return interrupted(io);
        // The file read now must be the one planned: another program may
        // have rewritten it since.
        sbf::FileSource wav(wavPaths[i]);
        const bool same = wav.isOpen() && wav.size() == planned[i].size && samePlan(sbf::planImport(wav), planned[i].plan);
        if (!same || !out.addImported(planned[i].plan, wav)) {
            // A file that still matches its plan but failed to add, without the stream noticing a
            // change, counts as a save failure; every other case is reported as a changed file.
            if (same && !out.sourceChanged()) {
                ok = false;
                break;
            }
            reportError(io.err, sbf::message::kErrorImporting, wavPaths[i], sbf::describe(sbf::WalkError::FileChanged));
            return kExitFailure;
        }
    }
    // The commit is handed a callback that returns false once an interruption is pending.
    if (!ok || !out.commit([] { return interruption() == 0; })) {
        reportSaveFailure(outputPath, errno, io.err);
        return kExitFailure;
    }
    forgetInterruption();
    return kExitSuccess;
}

} // namespace sbftool
