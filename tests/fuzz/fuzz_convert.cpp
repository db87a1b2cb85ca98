// Decodes arbitrary bytes as sound, from memory, through every container
// libsndfile knows: a refusal must come with a reason, a conversion must give
// whole 16-bit frames at the rate asked, and nothing may read out of bounds.
#include "conversion.h"

#include "fuzz_support.h"

#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A short stereo sweep in one format, written through a scratch file.
Bytes encoded(int format)
{
    char path[] = "/tmp/fuzz-convert-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    close(fd);
    SF_INFO info{};
    info.format = format;
    info.channels = 2;
    info.samplerate = 8000;
    Bytes bytes;
    if (SNDFILE* file = sf_open(path, SFM_WRITE, &info)) {
        std::vector<float> frames(2 * 400);
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = static_cast<float>((i * 37 % 200) / 100.0 - 1.0) * 0.5f;
        sf_writef_float(file, frames.data(), 400);
        sf_close(file);
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::remove(path);
    return bytes;
}

const std::vector<Bytes>& seeds()
{
    static const std::vector<Bytes> all = [] {
        std::vector<Bytes> s;
        for (const int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_24, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                 SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
                                 SF_FORMAT_FLAC | SF_FORMAT_PCM_16, SF_FORMAT_OGG | SF_FORMAT_VORBIS}) {
            Bytes bytes = encoded(format);
            if (!bytes.empty())
                s.push_back(std::move(bytes));
        }
        if (s.empty())
            s.push_back(Bytes(64, 0));
        return s;
    }();
    return all;
}

} // namespace

FUZZ_MUTATE_FROM_SEEDS(seeds())

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sbf::MemorySource source(std::span<const std::uint8_t>(data, size));
    sbf::convert::ConvertOptions options;
    // Compressed streams may expand far; a bound keeps each run small.
    options.mostFrames = 1u << 18;
    if (size % 3 == 1)
        options.sampleRate = 11025;
    if (size % 5 == 2)
        options.loudness = -20.0;
    const auto outcome = sbf::convert::convert(source, options);
    if (!outcome.ok()) {
        FUZZ_CHECK(!outcome.error.empty());
        return 0;
    }
    const auto& audio = outcome.audio;
    FUZZ_CHECK(audio.sampleRate == options.sampleRate.value_or(audio.source.sampleRate));
    FUZZ_CHECK(audio.passThrough == audio.frames.empty());
    FUZZ_CHECK(audio.frames.size() <= *options.mostFrames);
    FUZZ_CHECK(!sbf::convert::describe(audio.source).empty());
    return 0;
}
