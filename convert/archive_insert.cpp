#include "archive_insert.h"

#include "byte_order.h"
#include "pcm_format.h"
#include "wav_image.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace sbf::convert {
namespace {

// A canonical 16-bit mono PCM WAV file of the frames: what the strict import
// takes, so a converted sample's header is the one the import writes.
std::vector<std::uint8_t> canonicalWav(std::span<const std::int16_t> frames, std::uint32_t rate)
{
    const auto dataLength = static_cast<std::uint32_t>(frames.size() * 2);
    std::vector<std::uint8_t> wav(44 + static_cast<std::size_t>(dataLength));
    const std::span<std::uint8_t> bytes(wav);
    writeU32(bytes, 0, fourCC("RIFF"));
    writeU32(bytes, 4, 36 + dataLength);
    writeU32(bytes, 8, fourCC("WAVE"));
    writeU32(bytes, 12, fourCC("fmt "));
    writeU32(bytes, 16, PcmFormat::kSize);
    PcmFormat format;
    format.formatTag = kFormatTagPcm;
    format.channels = 1;
    format.sampleRate = rate;
    format.byteRate = rate * 2;
    format.blockAlign = 2;
    format.bitsPerSample = 16;
    format.writeTo(bytes.subspan<20, PcmFormat::kSize>());
    writeU32(bytes, 36, fourCC("data"));
    writeU32(bytes, 40, dataLength);
    for (std::size_t i = 0; i < frames.size(); ++i)
        writeU16(bytes, 44 + i * 2, static_cast<std::uint16_t>(frames[i]));
    return wav;
}

std::int32_t place(SbfArchive& archive, std::uint32_t index, Placement placement, ByteSource& source)
{
    if (placement == Placement::Insert)
        return archive.addSample(index, source);
    // In front of the old one first, so that the old sample stays whenever
    // the new one cannot be taken.
    const std::int32_t added = archive.addSample(index, source);
    if (added > 0)
        archive.removeSample(index + 1);
    return added;
}

} // namespace

ImportOutcome importAudio(SbfArchive& archive, std::uint32_t index, Placement placement, ByteSource& source,
                          const ConvertOptions& options, const ProgressFn& progress)
{
    ImportOutcome outcome;
    const std::uint32_t count = archive.getSampleCount();
    if (placement == Placement::Insert ? index > count : index >= count) {
        outcome.error = "There is no sample " + std::to_string(index) + '.';
        return outcome;
    }
    outcome.conversion = convert(source, options, progress);
    if (!outcome.conversion.ok()) {
        outcome.error = outcome.conversion.error;
        return outcome;
    }
    const Converted& audio = outcome.conversion.audio;
    if (audio.passThrough) {
        outcome.dataLength = place(archive, index, placement, source);
    } else {
        try {
            const std::vector<std::uint8_t> wav = canonicalWav(audio.frames, audio.sampleRate);
            MemorySource memory(wav);
            outcome.dataLength = place(archive, index, placement, memory);
        } catch (const std::bad_alloc&) {
            outcome.dataLength = 0;
        }
    }
    if (outcome.dataLength <= 0) {
        outcome.dataLength = 0;
        outcome.error = "The archive cannot take the sample.";
    }
    return outcome;
}

ImportOutcome importAudioFile(SbfArchive& archive, std::uint32_t index, Placement placement, const std::string& path,
                              const ConvertOptions& options, const ProgressFn& progress)
{
    ImportOutcome outcome;
    struct stat info{};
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
