/*
 * Converts one sound and puts it into an archive at a position, either inserted there or in place
 * of the sample at that position. importAudioFile checks the path, opens it and hands the source
 * to importAudio. importAudio checks the index, runs convert with a sink that writes the frames
 * straight into a DecodedBlockBuilder, then makes one of four archive calls, picked by
 * pass-through and placement. Any refusal comes back as text in ImportOutcome.error, where errno
 * tells running out of memory apart from other refusals.
 */
#include "archive_insert.h"

#include "wav_import.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace sbf::convert {

ImportOutcome importAudio(SbfArchive& archive, std::uint32_t index, Placement placement, ByteSource& source,
                          const ConvertOptions& options, const ProgressFn& progress)
{
    ImportOutcome outcome;
    const std::uint32_t count = archive.getSampleCount();
    // Insert may use the count itself (an append); Replace needs an existing sample. With 3
    // samples, Insert takes 0 to 3 and Replace 0 to 2; with none, Replace is always refused.
    if (placement == Placement::Insert ? index > count : index >= count) {
        outcome.error = "There is no sample " + std::to_string(index) + '.';
        return outcome;
    }
    // The frames go straight into the new block: the 16-bit audio is held once.
    struct IntoBlock : FrameSink {
        std::optional<DecodedBlockBuilder> built;
        std::string start(std::uint64_t frames, std::uint32_t sampleRate) override
        {
            // Cleared so an ENOMEM read after the builder is made cannot have been left by an
            // earlier call.
            errno = 0;
            built.emplace(frames, sampleRate);
            if (built->ok())
                return {};
            return errno == ENOMEM ? "Not enough memory to hold the sample." : "The archive cannot take the sample.";
        }
        void write(std::span<const std::int16_t> frames) override { built->append(frames); }
    } block;
    outcome.conversion = convert(source, options, block, progress);
    if (!outcome.conversion.ok()) {
        outcome.error = outcome.conversion.error;
        return outcome;
    }
    // Both model calls leave the archive untouched whenever they refuse.
    const Converted& audio = outcome.conversion.audio;
    const bool inserting = placement == Placement::Insert;
    errno = 0;
    // A pass-through file hands the archive the source itself; convert never calls start then, so
    // block.built stays empty and is dereferenced only on the decoded paths.
    if (audio.passThrough)
        outcome.dataLength = inserting ? archive.addSample(index, source) : archive.replaceSample(index, source);
    else if (inserting)
        outcome.dataLength = archive.addDecodedSample(index, std::move(*block.built));
    else
        outcome.dataLength = archive.replaceDecodedSample(index, std::move(*block.built));
    // Zero or less is a refusal; it is set to 0 so ok() reports false.
    if (outcome.dataLength <= 0) {
        outcome.dataLength = 0;
        outcome.error = errno == ENOMEM ? "Not enough memory to hold the sample." : "The archive cannot take the sample.";
    }
    return outcome;
}

ImportOutcome importAudioFile(SbfArchive& archive, std::uint32_t index, Placement placement, const std::string& path,
                              const ConvertOptions& options, const ProgressFn& progress)
{
    ImportOutcome outcome;
    struct stat info{};
    // A missing path or one that is not a regular file goes through convertFile, which runs the
    // same check and words the reason; the archive is not touched.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        outcome.conversion = convertFile(path, options); // words the reason
        outcome.error = outcome.conversion.error;
        return outcome;
    }
    FileSource source(path);
    if (!source.isOpen()) {
        outcome.error = std::strerror(errno);
        return outcome;
    }
    return importAudio(archive, index, placement, source, options, progress);
}

} // namespace sbf::convert
