#include "edit_commands.h"

#include "archive_io.h"
#include "archive_lock.h"
#include "interruption.h"
#include "messages.h"
#include "progress.h"
#include "range_copy.h"
#include "sbf_archive.h"
#include "wav_inputs.h"

#include <cerrno>
#include <optional>
#include <ostream>
#include <sstream>

namespace sbftool {
namespace {

// Inserts every file from position at on. A refused file is reported and the
// rest are still tried, so one run names every bad file.
bool importFiles(sbf::SbfArchive& archive, const std::vector<std::string>& wavPaths, std::uint32_t at, ToolIo& io)
{
    Progress progress(io.showProgress ? &io.err : nullptr, "importing", wavPaths.size());
    std::ostringstream refusals;
    bool allImported = true;
    std::uint32_t position = at;
    for (std::size_t i = 0; i < wavPaths.size(); ++i) {
        progress.update(i);
        if (interruption() != 0) {
            progress.endLine();
            io.err << refusals.str() << "sbftool: interrupted; nothing saved\n";
            return false;
        }
        errno = 0;
        const std::int32_t result = archive.addSample(position, wavPaths[i]);
        if (result > 0) {
            ++position;
        } else {
            reportError(refusals, sbf::message::importRefusal(result), wavPaths[i], memoryShortage());
            allImported = false;
        }
    }
    progress.update(wavPaths.size());
    progress.endLine();
    io.err << refusals.str();
    return allImported;
}

// An archive being edited: its headers, and its file kept open so that the
// save copies the untouched blocks straight from it.
struct EditedArchive {
    sbf::SbfArchive archive;
    std::optional<sbf::FileSource> file;
    std::optional<sbf::RangeCopier> copier;
    std::string path;
};

int save(EditedArchive& edited, const std::string& outputPath, ToolIo& io)
{
    return saveEdited(edited.archive, outputPath, io, &*edited.copier, edited.path);
}

// Reads the headers of the archive to be edited. An edit in place holds an
// exclusive lock until lock ends, across the save, so that a concurrent edit
// waits and then reads the result; writing elsewhere only needs the archive
// steady while it is read. Either way the file stays open until the save:
// a program replacing it meanwhile leaves this one's copy as it was.
bool loadForEdit(EditedArchive& edited, const std::string& archivePath, const std::string& outputPath,
                 ArchiveLock& lock, ToolIo& io)
{
    const bool inPlace = sameFile(archivePath, outputPath);
    if (!lock.acquire(archivePath, inPlace, io.err)) {
        io.err << "sbftool: interrupted; nothing saved\n";
        return false;
    }
    edited.path = archivePath;
    edited.file.emplace(archivePath);
    if (!loadArchive(edited.archive, *edited.file, archivePath, io.err, sbf::LoadScope::headersOnly()))
        return false;
    edited.copier.emplace(edited.file->fd());
    if (!inPlace)
        lock.release();
    return true;
}

} // namespace

int createArchive(const std::string& outputPath, const std::vector<std::string>& inputs, ToolIo& io)
{
    std::vector<std::string> wavPaths;
    if (!expandWavInputs(inputs, wavPaths, io.err))
        return kExitFailure;
    sbf::SbfArchive archive;
    if (!importFiles(archive, wavPaths, 0, io))
        return kExitFailure;
    return saveEdited(archive, outputPath, io);
}

int addSamples(const std::string& archivePath, const std::vector<std::string>& wavPaths,
               std::optional<std::uint32_t> at, const std::string& outputPath, ToolIo& io)
{
    EditedArchive edited;
    sbf::SbfArchive& archive = edited.archive;
    ArchiveLock lock;
    if (!loadForEdit(edited, archivePath, outputPath, lock, io))
        return kExitFailure;
    const std::uint32_t count = archive.getSampleCount();
    if (at && *at > count) {
        io.err << "sbftool: insertion index " << *at << " is out of range: " << archivePath << " (" << count
               << " samples)\n";
        return kExitFailure;
    }
    if (!importFiles(archive, wavPaths, at.value_or(count), io))
        return kExitFailure;
    return save(edited, outputPath, io);
}

int replaceSample(const std::string& archivePath, std::uint32_t index, const std::string& wavPath,
                  const std::string& outputPath, ToolIo& io)
{
    EditedArchive edited;
    sbf::SbfArchive& archive = edited.archive;
    ArchiveLock lock;
    if (!loadForEdit(edited, archivePath, outputPath, lock, io) ||
        !requireSampleIndex(archive, index, archivePath, io.err))
        return kExitFailure;
    errno = 0;
    if (const std::int32_t replaced = archive.replaceSample(index, wavPath); replaced <= 0) {
        reportError(io.err, sbf::message::importRefusal(replaced), wavPath, memoryShortage());
        return kExitFailure;
    }
    return save(edited, outputPath, io);
}

int removeSample(const std::string& archivePath, std::uint32_t index, const std::string& outputPath, ToolIo& io)
{
    EditedArchive edited;
    sbf::SbfArchive& archive = edited.archive;
    ArchiveLock lock;
    if (!loadForEdit(edited, archivePath, outputPath, lock, io) ||
        !requireSampleIndex(archive, index, archivePath, io.err))
        return kExitFailure;
    archive.removeSample(index);
    return save(edited, outputPath, io);
}

int moveSample(const std::string& archivePath, std::uint32_t index, Direction direction,
               const std::string& outputPath, ToolIo& io)
{
    EditedArchive edited;
    sbf::SbfArchive& archive = edited.archive;
    ArchiveLock lock;
    if (!loadForEdit(edited, archivePath, outputPath, lock, io) ||
        !requireSampleIndex(archive, index, archivePath, io.err))
        return kExitFailure;
    if (direction == Direction::Up) {
        if (index == 0) {
            io.err << "sbftool: sample 0 is already the first: " << archivePath << '\n';
            return kExitFailure;
        }
        archive.moveSampleUp(index);
    } else {
        if (index + 1 == archive.getSampleCount()) {
            io.err << "sbftool: sample " << index << " is already the last: " << archivePath << '\n';
            return kExitFailure;
        }
        archive.moveSampleDown(index);
    }
    return save(edited, outputPath, io);
}

int runCreate(const CommandSpec&, const Invocation& invocation, ToolIo& io)
{
    const auto& ops = invocation.operands;
    return createArchive(ops[0], {ops.begin() + 1, ops.end()}, io);
}

int runAdd(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    std::optional<std::uint32_t> at;
    if (invocation.at) {
        at = parseIndex(*invocation.at);
        if (!at)
            return usageError(io, "--at needs a sample number counted from 0: " + *invocation.at, commandUsage(spec));
    }
    const auto& ops = invocation.operands;
    return addSamples(ops[0], {ops.begin() + 1, ops.end()}, at, outputPath(invocation), io);
}

int runReplace(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    const auto index = indexOperand(spec, invocation, 1, io);
    if (!index)
        return kExitUsage;
    return replaceSample(invocation.operands[0], *index, invocation.operands[2], outputPath(invocation), io);
}

int runRemove(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    const auto index = indexOperand(spec, invocation, 1, io);
    if (!index)
        return kExitUsage;
    return removeSample(invocation.operands[0], *index, outputPath(invocation), io);
}

int runMove(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    const auto index = indexOperand(spec, invocation, 1, io);
    if (!index)
        return kExitUsage;
    const std::string& direction = invocation.operands[2];
    if (direction != "up" && direction != "down")
        return usageError(io, "direction must be up or down: " + direction, commandUsage(spec));
    return moveSample(invocation.operands[0], *index, direction == "up" ? Direction::Up : Direction::Down,
                      outputPath(invocation), io);
}

} // namespace sbftool
