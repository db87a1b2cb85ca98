/*
 * Carries out sbftool's plain editing commands: creating an archive and adding, replacing,
 * removing, re-rating, trimming and moving samples. Each run* function checks its operands (sample
 * index, rate, seconds, direction) and returns kExitUsage on a bad one before any archive is
 * opened. It then calls a worker that opens the archive through editArchive with a LoadScope
 * naming the sample blocks it needs, checks the index against the loaded archive, and makes the
 * change in a callback whose return value is the exit status. Workers that read a sample's audio
 * load it with headersAnd(index); the others load headers only. addFiles is shared with the
 * converting add, which passes conversion options.
 */
#include "edit_commands.h"

#include "archive_edit.h"
#include "archive_io.h"
#include "command_row.h"
#include "conversion.h"
#include "file_import.h"
#include "messages.h"
#include "sample_trim.h"
#include "sbf_archive.h"
#include "streamed_create.h"
#include "wav_inputs.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <optional>
#include <ostream>

namespace sbftool {

// Expands the inputs into WAV paths first; if any input fails to expand, createFromWavFiles is
// never called.
int createArchive(const std::string& outputPath, const std::vector<std::string>& inputs, ToolIo& io)
{
    std::vector<std::string> wavPaths;
    if (!expandWavInputs(inputs, wavPaths, io.err))
        return kExitFailure;
    return createFromWavFiles(wavPaths, outputPath, io);
}

// An index equal to the sample count appends and a larger one is refused before any file is
// imported; without at, files go at the end. With 5 samples, --at 5 appends and --at 6 fails.
int addFiles(const std::string& archivePath, const std::vector<std::string>& paths, std::optional<std::uint32_t> at,
             const sbf::convert::ConvertOptions* conversion, const std::string& outputPath, ToolIo& io)
{
    return editArchive(archivePath, outputPath, sbf::LoadScope::headersOnly(), io, [&](sbf::SbfArchive& archive) {
        const std::uint32_t count = archive.getSampleCount();
        if (at && *at > count) {
            io.err << "sbftool: insertion index " << *at << " is out of range: " << archivePath << " (" << count
                   << " samples)\n";
            return kExitFailure;
        }
        // The options are copied into an optional for importFiles; a null pointer becomes
        // std::nullopt.
        const auto options = conversion ? std::optional(*conversion) : std::nullopt;
        return importFiles(archive, paths, at.value_or(count), options, io) ? kExitSuccess : kExitFailure;
    });
}

int addSamples(const std::string& archivePath, const std::vector<std::string>& wavPaths,
               std::optional<std::uint32_t> at, const std::string& outputPath, ToolIo& io)
{
    // The plain add passes no conversion options.
    return addFiles(archivePath, wavPaths, at, nullptr, outputPath, io);
}

int replaceSample(const std::string& archivePath, std::uint32_t index, const std::string& wavPath,
                  const std::string& outputPath, ToolIo& io)
{
    return editArchive(archivePath, outputPath, sbf::LoadScope::headersOnly(), io, [&](sbf::SbfArchive& archive) {
        if (!requireSampleIndex(archive, index, archivePath, io.err))
            return kExitFailure;
        // errno is reset so that any errno value seen after the refusal comes from this replace.
        errno = 0;
        // A result of zero or below is a refusal, and importRefusal turns that code into the
        // message.
        if (const std::int32_t replaced = archive.replaceSample(index, wavPath); replaced <= 0) {
            reportError(io.err, sbf::message::importRefusal(replaced), wavPath, memoryShortage());
            return kExitFailure;
        }
        return kExitSuccess;
    });
}

int removeSample(const std::string& archivePath, std::uint32_t index, const std::string& outputPath, ToolIo& io)
{
    return editArchive(archivePath, outputPath, sbf::LoadScope::headersOnly(), io, [&](sbf::SbfArchive& archive) {
        if (!requireSampleIndex(archive, index, archivePath, io.err))
            return kExitFailure;
        archive.removeSample(index);
        return kExitSuccess;
    });
}

// Moving the first sample up or the last one down is refused as an error, not treated as doing
// nothing.
int moveSample(const std::string& archivePath, std::uint32_t index, Direction direction,
               const std::string& outputPath, ToolIo& io)
{
    return editArchive(archivePath, outputPath, sbf::LoadScope::headersOnly(), io, [&](sbf::SbfArchive& archive) {
        if (!requireSampleIndex(archive, index, archivePath, io.err))
            return kExitFailure;
        if (direction == Direction::Up) {
            if (index == 0) {
                io.err << "sbftool: sample 0 is already the first: " << archivePath << '\n';
                return kExitFailure;
            }
            archive.moveSampleUp(index);
        } else {
            // index was checked to be in range, so index + 1 equals the count only for the last
            // sample.
            if (index + 1 == archive.getSampleCount()) {
                io.err << "sbftool: sample " << index << " is already the last: " << archivePath << '\n';
                return kExitFailure;
            }
            archive.moveSampleDown(index);
        }
        return kExitSuccess;
    });
}

int setSampleRate(const std::string& archivePath, std::uint32_t index, std::uint32_t rate,
                  const std::string& outputPath, ToolIo& io)
{
    return editArchive(archivePath, outputPath, sbf::LoadScope::headersAnd(index), io, [&](sbf::SbfArchive& archive) {
        if (!requireSampleIndex(archive, index, archivePath, io.err))
            return kExitFailure;
        // An empty result means the byte rate for this rate does not fit in 32 bits; the sample is
        // then left unchanged.
        const auto byteRate = sbf::byteRateFor(*archive.sample(index), rate);
        if (!byteRate) {
            io.err << "sbftool: a rate of " << rate << " Hz gives sample " << index
                   << " a byte rate beyond 32 bits: " << archivePath << '\n';
            return kExitFailure;
        }
        // A false result from setDeclaredRate is reported as a memory shortage.
        if (!archive.setDeclaredRate(index, rate, *byteRate)) {
            reportError(io.err, "not enough memory", archivePath);
            return kExitFailure;
        }
        return kExitSuccess;
    });
}

int trimSample(const std::string& archivePath, std::uint32_t index, double start, double end,
               const std::string& outputPath, ToolIo& io)
{
    return editArchive(archivePath, outputPath, sbf::LoadScope::headersAnd(index), io, [&](sbf::SbfArchive& archive) {
        if (!requireSampleIndex(archive, index, archivePath, io.err))
            return kExitFailure;
        const sbf::SampleEntry& entry = *archive.sample(index);
        const std::uint64_t frames = sbf::sampleFrames(entry);
        // With a rate of 0 every time would round to frame 0, and with no frames there is nothing
        // to keep.
        if (entry.sampleRate == 0 || frames == 0) {
            io.err << "sbftool: sample " << index << " declares no rate or holds no whole frame: " << archivePath
                   << '\n';
            return kExitFailure;
        }
        // The nearest frames, as a waveform selection snaps to them.
        const auto frameAt = [&](double seconds) { return std::llround(seconds * entry.sampleRate); };
        // At 44100 Hz, START 0.25 gives frame 11025 and END 0.5 gives 22050, keeping the range
        // from frame 11025 up to 22050.
        const long long first = frameAt(start);
        const long long last = frameAt(end);
        // Rounding can bring two distinct times to the same frame: at 8000 Hz both 0.00001 and
        // 0.00002 s round to 0, so the order is checked again here. last may equal frames, which
        // reaches the end of the sample.
        if (first >= last || static_cast<std::uint64_t>(last) > frames) {
            io.err << "sbftool: sample " << index << " holds " << frames << " frames at " << entry.sampleRate
                   << " Hz; START to END must cover at least one of them: " << archivePath << '\n';
            return kExitFailure;
        }
        sbf::SampleEntry trimmed = sbf::trimmedEntry(
            entry, {static_cast<std::uint64_t>(first), static_cast<std::uint64_t>(last)}, sbf::TrimKeep::Range);
        // A stored length of 0 is taken as an allocation failure, since the range checked above is
        // never empty.
        if (trimmed.storedLength == 0) {
            reportError(io.err, "not enough memory", archivePath);
            return kExitFailure;
        }
        // The old entry is taken out and the trimmed one inserted at the same index, so the sample
        // keeps its place.
        archive.extractSample(index);
        archive.insertSample(index, std::move(trimmed));
        return kExitSuccess;
    });
}

// Returns true when --at is absent (at stays empty) or parses; on a bad value it prints the usage
// error and returns false, and callers then return kExitUsage.
bool insertionOperand(const CommandSpec& spec, const Invocation& invocation, ToolIo& io,
                      std::optional<std::uint32_t>& at)
{
    if (!invocation.at)
        return true;
    at = parseIndex(*invocation.at);
    if (!at)
        usageError(io, "--at needs a sample number counted from 0: " + *invocation.at, commandUsage(spec));
    return at.has_value();
}

int runCreate(const CommandSpec&, const Invocation& invocation, ToolIo& io)
{
    const auto& ops = invocation.operands;
    return createArchive(ops[0], {ops.begin() + 1, ops.end()}, io);
}

int runAdd(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    std::optional<std::uint32_t> at;
    if (!insertionOperand(spec, invocation, io, at))
        return kExitUsage;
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

// RATE is read with parseIndex as a plain unsigned number, then held to the same range that --rate
// accepts.
int runSetRate(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    const auto index = indexOperand(spec, invocation, 1, io);
    if (!index)
        return kExitUsage;
    const std::string& text = invocation.operands[2];
    const auto rate = parseIndex(text);
    if (!rate || *rate < sbf::convert::kLowestRate || *rate > sbf::convert::kHighestRate)
        return usageError(io,
                          "RATE must be a rate from " + std::to_string(sbf::convert::kLowestRate) + " to " +
                              std::to_string(sbf::convert::kHighestRate) + " Hz: " + text,
                          commandUsage(spec));
    return setSampleRate(invocation.operands[0], *index, *rate, outputPath(invocation), io);
}

namespace {

// Seconds as programs write them whatever the locale: digits, one point, no sign.
std::optional<double> parseSeconds(std::string_view text)
{
    double value = 0.0;
    // The fixed format stops at an exponent, which the end check then refuses, so 1e3 is rejected;
    // from_chars accepts a leading '-', hence the separate sign check, and isfinite refuses inf
    // and nan.
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || text.front() == '-' || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

// Only the order of START and END is checked here; trimSample checks them against the sample's
// length once it is loaded.
int runTrim(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    const auto index = indexOperand(spec, invocation, 1, io);
    if (!index)
        return kExitUsage;
    const auto start = parseSeconds(invocation.operands[2]);
    const auto end = parseSeconds(invocation.operands[3]);
    if (!start || !end || *start >= *end)
        return usageError(io,
                          "START and END must be times in seconds, such as 0.25, START before END: " +
                              invocation.operands[2] + " " + invocation.operands[3],
                          commandUsage(spec));
    return trimSample(invocation.operands[0], *index, *start, *end, outputPath(invocation), io);
}

// Operands are the archive, the index and up or down; any other direction is a usage error.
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
