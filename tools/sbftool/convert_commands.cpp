#include "convert_commands.h"

#include "archive_insert.h"
#include "archive_io.h"
#include "audio_names.h"
#include "byte_source.h"
#include "command_line.h"
#include "folder_commands.h"
#include "interruption.h"
#include "messages.h"
#include "progress.h"
#include "sample_audio.h"
#include "wav_inputs.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

namespace sbftool {
namespace {

namespace cv = sbf::convert;

constexpr std::string_view kErrorImporting = sbf::message::kErrorImporting;

// What the options ask once the replaced sample is known.
struct Target {
    enum class Rate { Keep, Match, Value } rate = Rate::Keep;
    std::uint32_t hz = 0;
    enum class Loudness { Off, Match, Value } loudness = Loudness::Off;
    double lufs = 0.0;
};

bool optionNamed(const std::string& arg, std::string_view option)
{
    return arg == option || (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '=');
}

std::string parseTarget(std::string_view command, const ConversionRequest& request, Target& target)
{
    // match refers to the sample a file takes the place of: the replaced one,
    // or for pack the one the manifest line recorded.
    const bool replacing = command == "replace" || command == "pack";
    if (request.rate) {
        const std::string& v = *request.rate;
        if (v == "keep") {
            target.rate = Target::Rate::Keep;
        } else if (v == "match") {
            if (!replacing)
                return "--rate match works only with replace and pack";
            target.rate = Target::Rate::Match;
        } else {
            std::uint32_t hz = 0;
            const auto parsed = std::from_chars(v.data(), v.data() + v.size(), hz);
            if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || parsed.ec != std::errc() ||
                hz < cv::kLowestRate || hz > cv::kHighestRate)
                return "--rate needs keep, match or a rate from " + std::to_string(cv::kLowestRate) + " to " +
                       std::to_string(cv::kHighestRate) + " Hz: " + v;
            target.rate = Target::Rate::Value;
            target.hz = hz;
        }
    }
    if (request.loudness) {
        const std::string& v = *request.loudness;
        if (v == "off") {
            target.loudness = Target::Loudness::Off;
        } else if (v == "match") {
            if (!replacing)
                return "--loudness match works only with replace and pack";
            target.loudness = Target::Loudness::Match;
        } else {
            double lufs = 0.0;
            const auto parsed = std::from_chars(v.data(), v.data() + v.size(), lufs);
            if (v.empty() || parsed.ec != std::errc() || parsed.ptr != v.data() + v.size() || !std::isfinite(lufs) ||
                lufs > 0.0 || lufs < cv::kQuietestTarget)
                return "--loudness needs off, match or a level in LUFS from -70 to 0: " + v;
            target.loudness = Target::Loudness::Value;
            target.lufs = lufs;
        }
    }
    return {};
}

// Stops a long conversion at Ctrl+C; the command then saves nothing.
bool notInterrupted(double)
{
    return interruption() == 0;
}

void reportNote(std::ostream& err, const std::string& file, const cv::Converted& audio)
{
    if (const std::string note = cv::gainNote(audio); !note.empty())
        err << "sbftool: " << file << ": " << note << '\n';
}

cv::ConvertOptions optionsFor(const Target& target)
{
    cv::ConvertOptions options;
    if (target.rate == Target::Rate::Value)
        options.sampleRate = target.hz;
    if (target.loudness == Target::Loudness::Value)
        options.loudness = target.lufs;
    return options;
}

// Every file is tried; refusals are gathered and reported together, and
// one refusal keeps the archive from being saved.
bool importAll(sbf::SbfArchive& archive, const std::vector<std::string>& paths, std::uint32_t at,
               const Target& target, ToolIo& io)
{
    Progress progress(io.showProgress ? &io.err : nullptr, "importing", paths.size());
    std::ostringstream refusals;
    std::ostringstream notes;
    bool allImported = true;
    std::uint32_t position = at;
    const cv::ConvertOptions options = optionsFor(target);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        progress.update(i);
        const auto outcome = cv::importAudioFile(archive, position, cv::Placement::Insert, paths[i], options,
                                                 &notInterrupted);
        if (interruption() != 0 || outcome.cancelled()) {
            progress.endLine();
            io.err << refusals.str() << "sbftool: interrupted; nothing saved\n";
            return false;
        }
        if (outcome.ok()) {
            ++position;
            reportNote(notes, paths[i], outcome.conversion.audio);
        } else {
            reportError(refusals, kErrorImporting, paths[i], outcome.error);
            allImported = false;
        }
    }
    progress.update(paths.size());
    progress.endLine();
    io.err << notes.str() << refusals.str();
    return allImported;
}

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
        const std::uint32_t rate = target.rate == Target::Rate::Value ? target.hz : probed.format->sampleRate;
        io.out << cv::describe(*probed.format) << " -> " << cv::describeTarget(rate);
        if (target.loudness == Target::Loudness::Value) {
            char text[48];
            std::snprintf(text, sizeof text, ", %g LUFS", target.lufs);
            io.out << text;
        }
        io.out << '\n';
    }
    return allReadable ? kExitSuccess : kExitFailure;
}

int replaceOne(const std::string& archivePath, std::uint32_t index, const std::string& path,
               const std::string& outputPath, const Target& target, ToolIo& io)
{
    sbf::SbfArchive archive;
    if (!loadArchive(archive, archivePath, io.err) || !requireSampleIndex(archive, index, archivePath, io.err))
        return kExitFailure;
    cv::ConvertOptions options = optionsFor(target);
    if (target.rate == Target::Rate::Match)
        options.sampleRate = cv::sampleRate(archive, index);
    if (target.loudness == Target::Loudness::Match) {
        options.loudness = cv::sampleLoudness(archive, index);
        if (!options.loudness)
            io.err << "sbftool: sample " << index << " is too quiet to measure its loudness; no gain applied\n";
    }
    const auto outcome = cv::importAudioFile(archive, index, cv::Placement::Replace, path, options, &notInterrupted);
    if (interruption() != 0 || outcome.cancelled()) {
        io.err << "sbftool: interrupted; nothing saved\n";
        return kExitFailure;
    }
    if (!outcome.ok()) {
        reportError(io.err, kErrorImporting, path, outcome.error);
        return kExitFailure;
    }
    reportNote(io.err, path, outcome.conversion.audio);
    return saveEdited(archive, outputPath, io);
}

// What a manifest line of a new file lacks for match, as add refuses it.
std::string newFileProblem(std::string_view option)
{
    return std::string(option) + " match needs the sample a file replaces, and this line names a new file";
}

// pack --convert: a file that changed since unpack is converted, match
// referring to what the manifest recorded for the sample it replaces.
sbf::ChangedFileImport changedFileConversion(const Target& target, std::ostream& notes)
{
    return [&target, &notes](sbf::SbfArchive& archive, std::uint32_t index, const std::string& path,
                             sbf::ByteSource& source, const sbf::ManifestEntry& entry,
                             std::string& reason) -> std::int32_t {
        cv::ConvertOptions options = optionsFor(target);
        const auto& original = entry.original;
        if (target.rate == Target::Rate::Match) {
            if (!original) {
                reason = newFileProblem("--rate");
                return 0;
            }
            // A rate of 0 is out of range, and refused as such as 1 Hz is.
            options.sampleRate = original->sampleRate;
        }
        if (target.loudness == Target::Loudness::Match) {
            if (!original) {
                reason = newFileProblem("--loudness");
                return 0;
            }
            if (!original->loudness) {
                reason = "--loudness match needs the original sample's loudness, which this manifest line does not "
                         "record (written by an older sbftool); unpack the archive again";
                return 0;
            }
            options.loudness = *original->loudness;
            if (!options.loudness)
                notes << "sbftool: " << path
                      << ": the original sample was too quiet to measure its loudness; no gain applied\n";
        }
        const auto outcome = cv::importAudio(archive, index, cv::Placement::Insert, source, options, &notInterrupted);
        if (outcome.cancelled()) {
            reason = "interrupted";
            return 0;
        }
        if (!outcome.ok()) {
            reason = outcome.error;
            return 0;
        }
        reportNote(notes, path, outcome.conversion.audio);
        return outcome.dataLength;
    };
}

bool takeAudioName(std::string_view name)
{
    return cv::hasAudioExtension(name);
}

} // namespace

bool takesConversion(std::string_view command)
{
    return command == "add" || command == "replace" || command == "create" || command == "check" ||
           command == "pack";
}

std::string takeConversionOptions(std::string_view command, std::vector<std::string>& args,
                                  ConversionRequest& request)
{
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            kept.insert(kept.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        if (arg == "--convert") {
            request.convert = true;
            continue;
        }
        std::optional<std::string>* slot = optionNamed(arg, "--rate")       ? &request.rate
                                           : optionNamed(arg, "--loudness") ? &request.loudness
                                                                            : nullptr;
        if (slot == nullptr) {
            kept.push_back(arg);
            continue;
        }
        const std::string name = arg.substr(0, arg.find('='));
        if (*slot)
            return "option " + name + " given twice";
        if (arg.size() > name.size()) {
            *slot = arg.substr(name.size() + 1);
        } else if (i + 1 < args.size()) {
            *slot = args[++i]; // a level such as -16 looks like an option but is the value
        } else {
            return "option " + name + " needs a value";
        }
    }
    if (!request.convert && (request.rate || request.loudness))
        return "--rate and --loudness go with --convert";
    Target target;
    if (std::string error = parseTarget(command, request, target); !error.empty())
        return error;
    args = std::move(kept);
    return {};
}

std::string conversionHelp(std::string_view command)
{
    std::string text =
        "\n"
        "With --convert, any sound file libsndfile reads is taken (WAV of any\n"
        "width, float, A-law, u-law, ADPCM; AIFF; FLAC; Ogg Vorbis; Opus; MP3):\n"
        "decoded, mixed down to mono, resampled when asked, brought to a loudness\n"
        "when asked, and rounded to 16 bits with dither. A 16-bit mono WAV file at\n"
        "the rate asked goes in unchanged.\n"
        "  --convert          convert files to the archive's 16-bit mono\n";
    if (command == "pack") {
        text += "Only files changed since unpack are converted; untouched files still give\n"
                "back their blocks byte for byte. match refers to the sample a changed file\n"
                "replaces, as its manifest line records it; a line naming a new file has\n"
                "none, and match is then refused.\n"
                "  --rate R           keep (default: the file's own), match (the original\n"
                "                     sample's) or a rate in Hz\n"
                "  --loudness L       off (default), match (the original sample's integrated\n"
                "                     loudness, recorded by unpack) or a target in LUFS\n";
    } else if (command == "replace") {
        text += "  --rate R           keep (default: the file's own), match (the replaced\n"
                "                     sample's) or a rate in Hz\n"
                "  --loudness L       off (default), match (the replaced sample's\n"
                "                     integrated loudness) or a target in LUFS, e.g. -16\n";
    } else {
        text += "  --rate R           keep (default: the file's own) or a rate in Hz\n"
                "  --loudness L       off (default) or a target in LUFS, e.g. -16\n";
    }
    if (command == "check")
        text += "check --convert prints \"FILE: FROM -> TO\", for example\n"
                "  voice.flac: 48000 Hz stereo 24-bit FLAC -> 48000 Hz mono 16-bit\n"
                "or \"FILE: Error Importing Sample: REASON\".\n";
    return text;
}

int runConverted(const CommandSpec& spec, const std::vector<std::string>& ops, const std::optional<std::string>& at,
                 const std::optional<std::string>& output, const ConversionRequest& request, ToolIo& io)
{
    Target target;
    parseTarget(spec.name, request, target); // already checked while the options were taken
    const std::string_view name = spec.name;
    if (name == "check")
        return checkFiles(ops, target, io);
    if (name == "pack") {
        std::ostringstream notes;
        const int status = packFolderTo(ops[0], ops[1], changedFileConversion(target, notes), io);
        if (status == kExitSuccess)
            io.err << notes.str();
        return status;
    }
    if (name == "create") {
        std::vector<std::string> paths;
        if (!expandInputs({ops.begin() + 1, ops.end()}, paths, io.err, &takeAudioName))
            return kExitFailure;
        sbf::SbfArchive archive;
        if (!importAll(archive, paths, 0, target, io))
            return kExitFailure;
        return saveEdited(archive, ops[0], io);
    }
    const std::string& outputPath = output ? *output : ops[0];
    if (name == "add") {
        std::optional<std::uint32_t> position;
        if (at) {
            position = parseIndex(*at);
            if (!position)
                return usageError(io, "--at needs a sample number counted from 0: " + *at, commandUsage(spec));
        }
        sbf::SbfArchive archive;
        if (!loadArchive(archive, ops[0], io.err))
            return kExitFailure;
        const std::uint32_t count = archive.getSampleCount();
        if (position && *position > count) {
            io.err << "sbftool: insertion index " << *position << " is out of range: " << ops[0] << " (" << count
                   << " samples)\n";
            return kExitFailure;
        }
        if (!importAll(archive, {ops.begin() + 1, ops.end()}, position.value_or(count), target, io))
            return kExitFailure;
        return saveEdited(archive, outputPath, io);
    }
    // replace
    const auto index = parseIndex(ops[1]);
    if (!index)
        return usageError(io, "INDEX must be a sample number counted from 0: " + ops[1], commandUsage(spec));
    return replaceOne(ops[0], *index, ops[2], outputPath, target, io);
}

} // namespace sbftool
