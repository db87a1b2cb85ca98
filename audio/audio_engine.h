#pragma once
// SDL2 audio as an engine of voices: one output voice on the default device
// and source voices that each play one caller-owned PCM buffer in place.
// Knows voices, formats and buffers; nothing of archives.
#include "output_format.h"
#include "pcm_format.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace sbf::audio {

class SourceVoice;

// The default device, opened for float32 at its own rate and channel count.
class MasteringVoice {
public:
    const OutputFormat& format() const { return format_; }

private:
    friend class AudioEngine;
    MasteringVoice(std::uint32_t device, const OutputFormat& format) : device_(device), format_(format) {}

    std::uint32_t device_;
    OutputFormat format_;
};

class AudioEngine {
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

    // For tests and benchmarks.
    std::size_t sourceVoiceCount() const;
    std::uint64_t periodsMixed() const { return periods_.load(std::memory_order_acquire); }
    // Runs on the destroying thread after a source voice is gone.
    void setVoiceDestroyedHook(std::function<void()> hook) { voiceDestroyedHook_ = std::move(hook); }

private:
    friend class SourceVoice;
    // Holds the audio thread off the voices while alive; no-op without a device.
    class DeviceLock {
    public:
        explicit DeviceLock(const AudioEngine& engine);
        ~DeviceLock();
        DeviceLock(const DeviceLock&) = delete;
        DeviceLock& operator=(const DeviceLock&) = delete;

    private:
        std::uint32_t device_;
    };

    AudioEngine() = default;
    static void mixCallback(void* engine, std::uint8_t* stream, int len);
    void mix(std::span<float> out);
    void destroyVoice(SourceVoice& voice);

    std::unique_ptr<MasteringVoice> mastering_;
    // Read by the audio thread; changed only with the device locked.
    std::vector<std::unique_ptr<SourceVoice>> voices_;
    std::atomic<std::uint64_t> periods_{0};
    std::function<void()> voiceDestroyedHook_;
};

} // namespace sbf::audio
