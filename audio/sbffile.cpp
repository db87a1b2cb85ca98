#include "sbffile.h"

#include "audio_engine.h"
#include "pcm_format.h"
#include "source_voice.h"
#include "wav_image.h"
#include "wav_reader.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace sbf {
namespace {

void report(AudioStartupReporter reporter)
{
    (reporter ? reporter : reportAudioStartupOnStderr)(kAudioStartupFailure);
}

} // namespace

void reportAudioStartupOnStderr(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
}

sbffile::sbffile(AudioStartupReporter report) : sbffile(audio::OutputRequest{}, report) {}

sbffile::sbffile(const audio::OutputRequest& output, AudioStartupReporter reporter)
{
    xaudio = audio::AudioEngine::create();
    if (!xaudio) {
        report(reporter);
        SDL_Quit();
        std::exit(0);
    }
    masteringVoice = xaudio->createMasteringVoice(output);
    if (!masteringVoice) {
        report(reporter);
        xaudio.reset();
        SDL_Quit();
        std::exit(0);
    }
}

sbffile::~sbffile()
{
    clearSamples();
    // Ends both voices and any sound; after this nothing reads playImage.
    xaudio.reset();
    masteringVoice = nullptr;
    sourceVoice = nullptr;
    playImage.reset();
}

void sbffile::playSample(std::uint32_t index, bool loop)
{
    const SampleEntry* entry = sample(index);
    if (!entry)
        return;
    if (sourceVoice) {
        sourceVoice->destroy();
        sourceVoice = nullptr;
    }
    playImage.reset();
    const auto length = wavImageLength(entry->size);
    if (!length)
        return;
    playImage.reset(new (std::nothrow) std::uint8_t[*length]());
    if (!playImage)
        return;
    buildWavImage(entry->block(), {playImage.get(), *length});
    playingIndex = index;
    PlayWave(xaudio.get(), playImage.get(), *length, loop);
}

// loop is accepted and ignored: every caller plays a sample once.
void sbffile::PlayWave(audio::AudioEngine* pXaudio2, const std::uint8_t* sndBuf, std::uint32_t size, bool /*loop*/)
{
    if (sourceVoice) {
        sourceVoice->destroy();
        sourceVoice = nullptr;
    }
    audio::WAVData wav;
    if (!pXaudio2 || audio::LoadWAVAudioInMemoryEx({sndBuf, size}, wav) < 0)
        return;
    const auto format = PcmFormat::parse(std::span<const std::uint8_t, PcmFormat::kSize>(
        wav.wfx, PcmFormat::kSize));
    sourceVoice = pXaudio2->createSourceVoice(format);
    if (!sourceVoice)
        return;
    if (!sourceVoice->submitBuffer({wav.startAudio, wav.audioBytes}))
        return;
    sourceVoice->start();
}

void sbffile::stopSample()
{
    if (!sourceVoice)
        return;
    sourceVoice->stop();
    sourceVoice->destroy();
    sourceVoice = nullptr;
}

bool sbffile::isSamplePlaying() const
{
    return sourceVoice && sourceVoice->isPlaying();
}

std::optional<PlayPosition> sbffile::playingPosition() const
{
    if (!sourceVoice)
        return std::nullopt;
    const std::optional<std::uint64_t> frame = xaudio->playingFrame(*sourceVoice);
    if (!frame)
        return std::nullopt;
    return PlayPosition{playingIndex, *frame};
}

const std::uint8_t* sbffile::getSamplePlayBuffer(std::uint32_t index) const
{
    const SampleEntry* entry = sample(index);
    return entry ? entry->block().data() : nullptr;
}

} // namespace sbf
