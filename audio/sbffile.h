#pragma once
// The archive together with the sound of the sample that plays. The engine
// only ever reads playImage, a private copy, so the archive may change while
// a sample plays.
#include "output_format.h"
#include "sbf_archive.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace sbf {

namespace audio {
class AudioEngine;
class MasteringVoice;
class SourceVoice;
} // namespace audio

class sbffile : public SbfArchive {
public:
    // Starts the audio engine; when it cannot start, says so and ends the
    // process with status 0.
    sbffile();
    // The same, on a device asked for this format (tests and benchmarks).
    explicit sbffile(const audio::OutputRequest& output);
    ~sbffile() override;

    void playSample(std::uint32_t index, bool loop);
    // Plays the sample once from the given frame on (a frame past its end
    // plays nothing).
    void playSampleFrom(std::uint32_t index, std::uint64_t firstFrame);
    // The frame of the playing sample that has reached the voice, counted from
    // the sample's start; nullopt when nothing plays. For the play cursor.
    std::optional<std::uint64_t> playingFrame() const;
    // The index the last play started, nullopt when nothing plays.
    std::optional<std::uint32_t> playingIndex() const;
    void stopSample();
    // The sample's block, null for an index out of range.
    const std::uint8_t* getSamplePlayBuffer(std::uint32_t index) const;

    // True while the voice of the last play still has sound to give; lets a
    // command-line player wait for the end of a sample.
    bool isSamplePlaying() const;

    // For tests: what the playback state holds.
    bool hasSourceVoice() const { return sourceVoice != nullptr; }
    const std::uint8_t* playImageData() const { return playImage.get(); }
    audio::AudioEngine* engine() const { return xaudio.get(); }
    const audio::MasteringVoice* outputVoice() const { return masteringVoice; }
    const audio::SourceVoice* currentVoice() const { return sourceVoice; }

private:
    void PlayWave(audio::AudioEngine* pXaudio2, const std::uint8_t* sndBuf, std::uint32_t size, bool loop);
    void playFrom(std::uint32_t index, std::uint64_t firstFrame);
    void startVoice(audio::AudioEngine* pXaudio2, const std::uint8_t* sndBuf, std::uint32_t size,
                    std::uint64_t firstFrame);

    std::unique_ptr<std::uint8_t[]> playImage;
    std::unique_ptr<audio::AudioEngine> xaudio;
    // Both voices belong to xaudio; its release ends them.
    audio::MasteringVoice* masteringVoice = nullptr;
    audio::SourceVoice* sourceVoice = nullptr;
    std::uint32_t playedIndex_ = 0;
    std::uint64_t playedFirstFrame_ = 0;
};

} // namespace sbf
