#pragma once
// One caller-owned PCM buffer, played once and converted to the output's
// format and rate on the audio thread.
#include "output_format.h"
#include "pcm_format.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace sbf::audio {

class SourceVoice;

// What a voice needs of whoever made it: the owner frees it.
class VoiceOwner {
public:
    virtual void destroyVoice(SourceVoice& voice) = 0;

protected:
    ~VoiceOwner() = default;
};

// Integer PCM of 8, 16, 24 or 32 bits, 1 to 8 channels, 1000 to 200000 Hz,
// with blockAlign matching channels and bits.
bool isPlayableFormat(const PcmFormat& format);

class SourceVoice {
public:
    ~SourceVoice();
    SourceVoice(const SourceVoice&) = delete;
    SourceVoice& operator=(const SourceVoice&) = delete;

    // The one buffer this voice plays, read in place until the voice is
    // destroyed. False when a buffer was submitted already or this one holds
    // no whole frame; a part frame at its end is not played.
    bool submitBuffer(std::span<const std::uint8_t> audio);
    // Both take effect from the next output period; stop keeps the position.
    void start();
    void stop();
    // Ends and frees the voice. On return the audio thread no longer reads
    // its buffer, so the caller may release it.
    void destroy();

    // Started, and the buffer or the converter still has sound to give.
    bool isPlaying() const;
    const PcmFormat& format() const { return format_; }

    // For tests and benchmarks: the buffer submitted (empty before), bytes
    // of it handed to the converter so far, and when the audio thread first
    // read it.
    std::span<const std::uint8_t> submittedBuffer() const;
    std::uint64_t bytesConsumed() const { return consumed_.load(std::memory_order_acquire); }
    std::optional<std::chrono::steady_clock::time_point> firstReadTime() const;

private:
    friend class AudioEngine;
    struct Converter;

    // device is the open SDL device whose audio thread mixes the voice.
    static std::unique_ptr<SourceVoice> create(VoiceOwner& owner, std::uint32_t device, const PcmFormat& format,
                                               const OutputFormat& output);
    SourceVoice(VoiceOwner& owner, std::uint32_t device, const PcmFormat& format, int outputChannels,
                std::unique_ptr<Converter> converter);

    // Audio thread, device locked. periodStart is the output frame at which
    // out begins.
    bool wantsMix() const { return started_ && submitted_ && !drained_; }
    void mixInto(std::span<float> out, std::uint64_t periodStart);
    void feedConverter();

    VoiceOwner& owner_;
    const std::uint32_t device_;
    const PcmFormat format_;
    const int outputChannels_;
    std::unique_ptr<Converter> converter_;
    // Guarded by the device lock.
    std::span<const std::uint8_t> buffer_;
    std::size_t position_ = 0;
    bool submitted_ = false;
    bool started_ = false;
    bool flushed_ = false;
    bool drained_ = false;
    // Where the voice's sound sits in the output, in output frames: from
    // soundStart_ (set by its first mix), soundFrames_ long so far.
    // soundComplete_ once no more will come.
    std::optional<std::uint64_t> soundStart_;
    std::uint64_t soundFrames_ = 0;
    bool soundComplete_ = false;

    std::atomic<std::uint64_t> consumed_{0};
    std::atomic<std::int64_t> firstReadNs_{0};
};

} // namespace sbf::audio
