/*
 * Runs add, replace, create, check and pack when --convert is given, passing each sound file
 * through the sbf::convert layer. Each runner takes its operands from the Invocation, builds
 * ConvertOptions from the ConversionTarget with optionsFor, and hands off to the shared editing,
 * import or folder-packing helpers. Every runner dereferences invocation.conversion, so it must be
 * set before any of them is called. Long conversions poll interruption() through notInterrupted,
 * and an interrupted replace saves nothing. Gain notes go to the error stream: at once for
 * replace, and for pack only after the pack succeeds.
 */
#include "convert_commands.h"

#include "archive_edit.h"
#include "archive_insert.h"
#include "archive_io.h"
#include "audio_names.h"
#include "byte_source.h"
#include "edit_commands.h"
#include "file_import.h"
#include "folder_conversion.h"
#include "folder_commands.h"
#include "interruption.h"
#include "messages.h"
#include "sample_audio.h"
#include "wav_inputs.h"

#include <cstdio>
#include <ostream>
#include <sstream>

namespace sbftool {
namespace {

namespace cv = sbf::convert;

constexpr std::string_view kErrorImporting = sbf::message::kErrorImporting;

using Target = ConversionTarget;

// Stops a long conversion at Ctrl+C; the command then saves nothing.
bool notInterrupted(double)
{
    // The progress fraction passed in is ignored; only the interruption state decides whether to
    // go on.
    return interruption() == 0;
}

// Prints gainNote's text, prefixed by the tool name and the file, only when it is not empty.
void reportNote(std::ostream& err, const std::string& file, const cv::Converted& audio)
{
    if (const std::string note = cv::gainNote(audio); !note.empty())
        err << "sbftool: " << file << ": " << note << '\n';
}

using cv::optionsFor;

// Probes each path without importing it and prints its format and the format it would be converted
// to; an unreadable file is reported and the rest are still checked, and the status is failure if
// any probe failed.
int checkFiles(const std::vector<std::string>& paths, const Target& target, ToolIo& io)
{
    bool allReadable = true;
    for (const std::string& path : paths) {
        const cv::ProbeOutcome probed = cv::probeFile(path);
        io.out << path << ": ";
        if (!probed.format) {
            io.out << kErrorImporting << ": " << probed.error << '\n';
            allReadable = false;
            continue;
        }
        // A rate given as a number is what the conversion would produce; otherwise the file's own
        // rate is shown.
        const std::uint32_t rate = target.rate == Target::Rate::Value ? target.hz : probed.format->sampleRate;
        io.out << cv::describe(*probed.format) << " -> " << cv::describeTarget(rate);
        if (target.loudness == Target::Loudness::Value) {
            // %g prints at most six significant digits, so the level and its prefix fit in 48
            // bytes.
            char text[48];
            std::snprintf(text, sizeof text, ", %g LUFS", target.lufs);
            io.out << text;
        }
        io.out << '\n';
    }
    return allReadable ? kExitSuccess : kExitFailure;
}

// Replaces sample index with the converted file; an out-of-range index, an interruption or a
// failed import gives failure.
int replaceOne(const std::string& archivePath, std::uint32_t index, const std::string& path,
               const std::string& outputPath, const Target& target, ToolIo& io)
{
    // match reads the replaced sample's audio, so its block is loaded too.
    return editArchive(archivePath, outputPath, sbf::LoadScope::headersAnd(index), io, [&](sbf::SbfArchive& archive) {
        if (!requireSampleIndex(archive, index, archivePath, io.err))
            return kExitFailure;
        cv::ConvertOptions options = optionsFor(target);
        // The rate as declared: 0 Hz is out of range and refused as 1 Hz is,
        // never taken as "the file's own".
        if (target.rate == Target::Rate::Match)
            options.sampleRate = archive.sample(index)->sampleRate;
        // An empty measurement leaves options.loudness empty, so the file is imported without gain
        // and the command goes on with a warning.
        if (target.loudness == Target::Loudness::Match) {
            options.loudness = cv::sampleLoudness(archive, index);
            if (!options.loudness)
                io.err << "sbftool: sample " << index << " is too quiet to measure its loudness; no gain applied\n";
        }
        const auto outcome =
            cv::importAudioFile(archive, index, cv::Placement::Replace, path, options, &notInterrupted);
        // Checked before outcome.ok(), so an interruption that arrives after the import finished
        // still discards the edit.
        if (interruption() != 0 || outcome.cancelled()) {
            io.err << "sbftool: interrupted; nothing saved\n";
            return kExitFailure;
        }
        if (!outcome.ok()) {
            reportError(io.err, kErrorImporting, path, outcome.error);
            return kExitFailure;
        }
        reportNote(io.err, path, outcome.conversion.audio);
        return kExitSuccess;
    });
}

// pack --convert: notes go to notes, to be shown once the archive is saved.
sbf::ChangedFileImport changedFileConversion(const Target& target, std::ostream& notes)
{
    // Notes are collected in the given stream rather than printed, so runPackConverted can hold
    // them back when packing fails.
    return cv::changedFileConversion(
        target, [&notes](const std::string& path, const std::string& note) {
            notes << "sbftool: " << path << ": " << note << '\n';
        },
        &notInterrupted);
}

// Passed to expandInputs to choose which names are taken as audio inputs.
bool takeAudioName(std::string_view name)
{
    return cv::hasAudioExtension(name);
}

} // namespace

// A bad --at is a usage error reported before any file is read.
int runAddConverted(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    std::optional<std::uint32_t> at;
    if (!insertionOperand(spec, invocation, io, at))
        return kExitUsage;
    const auto& ops = invocation.operands;
    const cv::ConvertOptions options = optionsFor(*invocation.conversion);
    return addFiles(ops[0], {ops.begin() + 1, ops.end()}, at, &options, outputPath(invocation), io);
}

// Operands are the archive, the sample index and the file, in that order.
int runReplaceConverted(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    const auto index = indexOperand(spec, invocation, 1, io);
    if (!index)
        return kExitUsage;
    return replaceOne(invocation.operands[0], *index, invocation.operands[2], outputPath(invocation),
                      *invocation.conversion, io);
}

// Builds a new archive in memory, importing from position 0; an input that fails to expand or
// import fails the command before saveEdited is reached.
int runCreateConverted(const CommandSpec&, const Invocation& invocation, ToolIo& io)
{
    const auto& ops = invocation.operands;
    std::vector<std::string> paths;
    if (!expandInputs({ops.begin() + 1, ops.end()}, paths, io.err, &takeAudioName))
        return kExitFailure;
    sbf::SbfArchive archive;
    if (!importFiles(archive, paths, 0, optionsFor(*invocation.conversion), io))
        return kExitFailure;
    return saveEdited(archive, ops[0], io);
}

// Writes no archive; every operand is a file to probe.
int runCheckConverted(const CommandSpec&, const Invocation& invocation, ToolIo& io)
{
    return checkFiles(invocation.operands, *invocation.conversion, io);
}

// Notes are printed only when packFolderTo succeeds, so a failed pack shows its error without
// notes about files that were never saved.
int runPackConverted(const CommandSpec&, const Invocation& invocation, ToolIo& io)
{
    std::ostringstream notes;
    const int status = packFolderTo(invocation.operands[0], invocation.operands[1],
                                    changedFileConversion(*invocation.conversion, notes), io);
    if (status == kExitSuccess)
        io.err << notes.str();
    return status;
}

} // namespace sbftool
