/*
 * Plays archive samples one at a time through the audio engine. playFrom or playBlock lead to
 * playImageOf, which ends the previous voice, builds a WAV image of the block in playImage and
 * records the index and first frame. startVoice then parses that image, creates a source voice,
 * submits the chosen byte range and starts it. The voice reads playImage in place, so the old
 * voice always goes before the image is replaced. Positions come from the engine's playingFrame
 * plus the frame the play began at.
 */
#include "sbffile.h"

#include "audio_engine.h"
#include "block_read.h"
#include "pcm_format.h"
#include "source_voice.h"
#include "wav_image.h"
#include "wav_reader.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace sbf {
namespace {

// What playingIndex() says while a block of no sample plays.
constexpr std::uint32_t kNoSample = 0xFFFFFFFFu;

// A null reporter falls back to standard error, so the failure is always told before the process
// exits.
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

// An all-zero request opens the device at its own rate and channel count.
sbffile::sbffile(AudioStartupReporter report) : sbffile(audio::OutputRequest{}, report) {}

sbffile::sbffile(const audio::OutputRequest& output, AudioStartupReporter reporter)
{
    xaudio = audio::AudioEngine::create();
    if (!xaudio) {
        report(reporter);
        SDL_Quit();
        std::exit(0);
    }
    // On this failure the engine is released before SDL_Quit, so its own subsystem quit runs
    // first.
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
    // The voice pointers are only cleared: the engine owned both, and they ended with it.
    masteringVoice = nullptr;
    sourceVoice = nullptr;
    playImage.reset();
}

void sbffile::playSample(std::uint32_t index, bool /*loop*/)
{
    playFrom(index, 0);
}

void sbffile::playSampleFrom(std::uint32_t index, std::uint64_t firstFrame)
{
    playFrom(index, firstFrame);
}

// Example: firstFrame 100 with endFrame 100 is empty and only stops what plays.
void sbffile::playSampleRange(std::uint32_t index, std::uint64_t firstFrame, std::uint64_t endFrame)
{
    if (endFrame <= firstFrame) {
        stopSample();
        return;
    }
    playFrom(index, firstFrame, endFrame);
}

// An index with no entry, or a block that cannot be read, returns before playImageOf, so whatever
// was playing goes on.
void sbffile::playFrom(std::uint32_t index, std::uint64_t firstFrame, std::optional<std::uint64_t> endFrame)
{
    const SampleEntry* entry = sample(index);
    if (!entry)
        return;
    // The image is built from the block and owns its bytes: a block read
    // from the file is dropped again right here.
    const BlockBytes block = readBlock(*entry);
    if (!block.ok())
        return;
    playImageOf(block.bytes, entry->size, index, firstFrame, endFrame);
}

void sbffile::playBlock(std::span<const std::uint8_t> block)
{
    // A block shorter than its header is ignored; otherwise its size comes from its own header,
    // and kNoSample is recorded as the index.
    if (block.size() < kSampleHeaderSize)
        return;
    playImageOf(block, getSize(block.first<kSampleHeaderSize>()), kNoSample, 0);
}

void sbffile::playImageOf(std::span<const std::uint8_t> block, std::uint32_t size, std::uint32_t index,
                          std::uint64_t firstFrame, std::optional<std::uint64_t> endFrame)
{
    // The voice reads the image in place, so it goes before the image is freed.
    if (sourceVoice) {
        sourceVoice->destroy();
        sourceVoice = nullptr;
    }
    playImage.reset();
    // With no length for this size, as with a failed allocation below, the previous sound has
    // already stopped and nothing new plays.
    const auto length = wavImageLength(size);
    if (!length)
        return;
    // The trailing () zero-fills the image before buildWavImage writes into it.
    playImage.reset(new (std::nothrow) std::uint8_t[*length]());
    if (!playImage)
        return;
    buildWavImage(block, {playImage.get(), *length});
    // Set first: the position may be asked as soon as the voice starts.
    playedIndex_ = index;
    playedFirstFrame_ = firstFrame;
    // A whole-sample play takes the PlayWave path; any start offset or end goes to startVoice
    // directly.
    if (firstFrame == 0 && !endFrame)
        PlayWave(xaudio.get(), playImage.get(), *length, false);
    else
        startVoice(xaudio.get(), playImage.get(), *length, firstFrame, endFrame);
}

std::optional<std::uint64_t> sbffile::playingFrame() const
{
    const std::optional<PlayPosition> position = playingPosition();
    if (!position)
        return std::nullopt;
    return position->frame;
}

std::optional<std::uint32_t> sbffile::playingIndex() const
{
    const std::optional<PlayPosition> position = playingPosition();
    if (!position)
        return std::nullopt;
    return position->sample;
}

// loop is accepted and ignored: every caller plays a sample once.
void sbffile::PlayWave(audio::AudioEngine* pXaudio2, const std::uint8_t* sndBuf, std::uint32_t size, bool /*loop*/)
{
    startVoice(pXaudio2, sndBuf, size, 0);
}

void sbffile::startVoice(audio::AudioEngine* pXaudio2, const std::uint8_t* sndBuf, std::uint32_t size,
                         std::uint64_t firstFrame, std::optional<std::uint64_t> endFrame)
{
    // Ends any voice again, so this path holds when called on its own too.
    if (sourceVoice) {
        sourceVoice->destroy();
        sourceVoice = nullptr;
    }
    audio::WAVData wav;
    // A null engine or an image that does not parse as WAV leaves no voice.
    if (!pXaudio2 || audio::LoadWAVAudioInMemoryEx({sndBuf, size}, wav) < 0)
        return;
    const auto format = PcmFormat::parse(std::span<const std::uint8_t, PcmFormat::kSize>(
        wav.wfx, PcmFormat::kSize));
    sourceVoice = pXaudio2->createSourceVoice(format);
    if (!sourceVoice)
        return;
    // Example: 16-bit stereo has blockAlign 4, so 4000 audio bytes hold 1000 frames; a firstFrame
    // of 1000 or more destroys the voice and plays nothing.
    if (firstFrame != 0 && (format.blockAlign == 0 || firstFrame >= wav.audioBytes / format.blockAlign)) {
        sourceVoice->destroy();
        sourceVoice = nullptr;
        return;
    }
    const std::size_t skip = static_cast<std::size_t>(firstFrame) * format.blockAlign;
    // The voice reads only the range: it ends where the range does.
    std::size_t take = wav.audioBytes - skip;
    if (endFrame && *endFrame > firstFrame)
        take = std::min<std::uint64_t>(take, (*endFrame - firstFrame) * format.blockAlign);
    if (!sourceVoice->submitBuffer({wav.startAudio + skip, take}))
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

// The engine counts frames from the start of the submitted range; adding playedFirstFrame_ counts
// from the sample's start. Example: a range begun at frame 2000 with 150 frames heard gives 2150.
std::optional<PlayPosition> sbffile::playingPosition() const
{
    if (!sourceVoice)
        return std::nullopt;
    const std::optional<std::uint64_t> frame = xaudio->playingFrame(*sourceVoice);
    if (!frame)
        return std::nullopt;
    return PlayPosition{playedIndex_, playedFirstFrame_ + *frame};
}

// Gives the entry's block as held, not the WAV image that plays.
const std::uint8_t* sbffile::getSamplePlayBuffer(std::uint32_t index) const
{
    const SampleEntry* entry = sample(index);
    return entry ? entry->block().data() : nullptr;
}

} // namespace sbf
