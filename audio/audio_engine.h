#pragma once
// SDL2 audio as an engine of voices: one output voice on the default device
// and source voices that each play one caller-owned PCM buffer in place.
// Knows voices, formats and buffers; nothing of archives.
#include "output_format.h"
#include "pcm_format.h"
#include "source_voice.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace sbf::audio {

// The default device, opened for float32 at its own rate and channel count.
class MasteringVoice {
public:
    const OutputFormat& format() const { return format_; }
    // Frames between the mix handing a frame to the device and the frame
    // being heard.
    int latencyFrames() const { return latencyFrames_; }

private:
    friend class AudioEngine;
    MasteringVoice(std::uint32_t device, const OutputFormat& format, int latencyFrames)
        : device_(device), format_(format), latencyFrames_(latencyFrames)
    {
    }

    std::uint32_t device_;
    OutputFormat format_;
    int latencyFrames_;
};

class AudioEngine final : private VoiceOwner {
public:
    // Starts SDL's audio subsystem; null when it cannot start.
    static std::unique_ptr<AudioEngine> create();
    // Closes the device and ends every voice, with any sound still playing.
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Opens the default device and starts mixing; null when the device cannot
    // be opened or an output voice exists already. The engine owns the voice.
    MasteringVoice* createMasteringVoice(const OutputRequest& request = {});
    // A stopped voice that converts format to the output's format and rate;
    // null for a format it cannot play or when there is no output voice. The
    // engine owns the voice until SourceVoice::destroy or the engine's end.
    SourceVoice* createSourceVoice(const PcmFormat& format);

    // The frame of the voice's buffer (at the buffer's own rate) being heard
    // at the given moment, the device's latency taken off; null when the voice
    // is not started or its sound has been heard to its end.
    std::optional<std::uint64_t> playingFrame(
        const SourceVoice& voice, std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now()) const;

    // For tests and benchmarks.
    std::size_t sourceVoiceCount() const;
    std::uint64_t periodsMixed() const { return periods_.load(std::memory_order_acquire); }
    // Runs on the destroying thread after a source voice is gone.
    void setVoiceDestroyedHook(std::function<void()> hook) { voiceDestroyedHook_ = std::move(hook); }

private:
    AudioEngine() = default;
    static void mixCallback(void* engine, std::uint8_t* stream, int len);
    void mix(std::span<float> out);
    void destroyVoice(SourceVoice& voice) override;
    std::uint32_t device() const { return mastering_ ? mastering_->device_ : 0; }

    std::unique_ptr<MasteringVoice> mastering_;
    // Read by the audio thread; changed only with the device locked.
    std::vector<std::unique_ptr<SourceVoice>> voices_;
    // The output's clock, kept by the audio thread with the device locked:
    // the frame that began the latest period and when it was mixed.
    std::uint64_t framesMixed_ = 0;
    std::uint64_t periodStartFrame_ = 0;
    std::chrono::steady_clock::time_point periodStartTime_{};
    // The latest output frame playingFrame has called heard; under the lock.
    mutable std::int64_t heardFrame_ = 0;
    std::atomic<std::uint64_t> periods_{0};
    std::function<void()> voiceDestroyedHook_;
};

} // namespace sbf::audio
