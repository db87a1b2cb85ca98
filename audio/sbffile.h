#pragma once
// The archive together with the sound of the sample that plays. The engine
// only ever reads playImage, a private copy, so the archive may change while
// a sample plays.
#include "output_format.h"
#include "sbf_archive.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace sbf {

namespace audio {
class AudioEngine;
class MasteringVoice;
class SourceVoice;
} // namespace audio

// Shown when the audio engine cannot start.
inline constexpr const char* kAudioStartupFailure = "Error initialising audio playback. Program will now close.";

// Tells the user why sound cannot start; returns once the user has been told.
using AudioStartupReporter = void (*)(const char* message);
// Writes the message to standard error.
void reportAudioStartupOnStderr(const char* message);

// Where the sound being heard is: the sample as given to playSample, and the
// frame of it, at the sample's own rate.
struct PlayPosition {
    std::uint32_t sample = 0;
    std::uint64_t frame = 0;
};

class sbffile : public SbfArchive {
public:
    // Starts the audio engine; when it cannot start, has report tell the user
    // and ends the process with status 0.
    explicit sbffile(AudioStartupReporter report = reportAudioStartupOnStderr);
    // The same, on a device asked for this format (tests and benchmarks).
    explicit sbffile(const audio::OutputRequest& output,
                     AudioStartupReporter report = reportAudioStartupOnStderr);
    ~sbffile() override;

    void playSample(std::uint32_t index, bool loop);
    // Plays the sample once from the given frame on (a frame past its end
    // plays nothing).
    void playSampleFrom(std::uint32_t index, std::uint64_t firstFrame);
    // Plays the frames from firstFrame up to endFrame once (clamped to the
    // sample's end); the position counts from the sample's start as with
    // playSampleFrom. An empty range plays nothing.
    void playSampleRange(std::uint32_t index, std::uint64_t firstFrame, std::uint64_t endFrame);
    // Plays a block that is no sample of the archive (one a patch brings);
    // while it plays, playingIndex() names no sample.
    void playBlock(std::span<const std::uint8_t> block);
    // The frame of the playing sample being heard, counted from the sample's
    // start; nullopt when nothing plays. For the play cursor.
    std::optional<std::uint64_t> playingFrame() const;
    // The index the last play started, nullopt when nothing plays.
    std::optional<std::uint32_t> playingIndex() const;
    void stopSample();
    // The sample's block as held, null for an index out of range or a block
    // left in the file (see readBlock).
    const std::uint8_t* getSamplePlayBuffer(std::uint32_t index) const;

    // True while the voice of the last play still has sound to give; lets a
    // command-line player wait for the end of a sample.
    bool isSamplePlaying() const;
    // The frame being heard now, the output's latency taken off; null once the
    // sound has been heard to its end, after a stop, or with nothing played.
    // A started sample whose sound has not reached the ear yet is at frame 0.
    std::optional<PlayPosition> playingPosition() const;

    // For tests: what the playback state holds.
    bool hasSourceVoice() const { return sourceVoice != nullptr; }
    const std::uint8_t* playImageData() const { return playImage.get(); }
    audio::AudioEngine* engine() const { return xaudio.get(); }
    const audio::MasteringVoice* outputVoice() const { return masteringVoice; }
    const audio::SourceVoice* currentVoice() const { return sourceVoice; }

private:
    void PlayWave(audio::AudioEngine* pXaudio2, const std::uint8_t* sndBuf, std::uint32_t size, bool loop);
    void playFrom(std::uint32_t index, std::uint64_t firstFrame, std::optional<std::uint64_t> endFrame = {});
    void playImageOf(std::span<const std::uint8_t> block, std::uint32_t size, std::uint32_t index,
                     std::uint64_t firstFrame, std::optional<std::uint64_t> endFrame = {});
    void startVoice(audio::AudioEngine* pXaudio2, const std::uint8_t* sndBuf, std::uint32_t size,
                    std::uint64_t firstFrame, std::optional<std::uint64_t> endFrame = {});

    std::unique_ptr<std::uint8_t[]> playImage;
    std::unique_ptr<audio::AudioEngine> xaudio;
    // Both voices belong to xaudio; its release ends them.
    audio::MasteringVoice* masteringVoice = nullptr;
    audio::SourceVoice* sourceVoice = nullptr;
    std::uint32_t playedIndex_ = 0;
    std::uint64_t playedFirstFrame_ = 0;
};

} // namespace sbf
