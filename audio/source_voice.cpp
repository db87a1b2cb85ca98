/*
 * A source voice plays one caller-owned PCM buffer, pushing it through an SDL audio stream that
 * converts it to the output's float format, channel count and rate. create builds it for an owner;
 * the caller then submits one buffer and starts it. While the voice wants mixing, the engine's
 * audio thread calls mixInto with the device locked, and mixInto calls feedConverter to push the
 * next chunk of input whenever the stream runs short. submitted_ and started_ are changed under
 * the device lock, firstReadNs_ and consumed_ are atomics, and destroy hands the voice back to its
 * owner, which frees it.
 */
#include "source_voice.h"

#include "device_lock.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace sbf::audio {
namespace {

constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 200000;
constexpr std::uint16_t kMaxChannels = 8; // the most SDL2's converter handles

// Input is taken as little-endian, as WAV stores it; 32-bit PCM and widened 24-bit both map to
// signed 32-bit.
SDL_AudioFormat sdlFormat(std::uint16_t bitsPerSample)
{
    switch (bitsPerSample) {
    case 8: return AUDIO_U8;
    case 16: return AUDIO_S16LSB;
    default: return AUDIO_S32LSB; // 24-bit is widened to 32 on the way in
    }
}

// Steady-clock nanoseconds since its epoch; firstReadTime turns them back into a time point, with
// 0 kept for not yet read.
std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Example: 24-bit stereo must have blockAlign 6 and 16-bit mono blockAlign 2; any other value is
// refused.
bool isPlayableFormat(const PcmFormat& format)
{
    const std::uint16_t bits = format.bitsPerSample;
    if (format.formatTag != kFormatTagPcm || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return false;
    if (format.channels == 0 || format.channels > kMaxChannels)
        return false;
    if (format.sampleRate < kMinRate || format.sampleRate > kMaxRate)
        return false;
    return format.blockAlign == format.channels * (bits / 8);
}

// Owns the SDL stream and the scratch memory the audio thread works in, so
// that mixing never allocates.
struct SourceVoice::Converter {
    SDL_AudioStream* stream = nullptr;
    std::size_t chunkBytes = 0;         // whole input frames fed per step
    std::vector<std::int32_t> widened;  // one chunk of 24-bit input as 32-bit
    std::vector<float> converted;       // output taken from the stream per step

    Converter() = default;
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter()
    {
        if (stream)
            SDL_FreeAudioStream(stream);
    }
};

std::unique_ptr<SourceVoice> SourceVoice::create(VoiceOwner& owner, std::uint32_t device, const PcmFormat& format,
                                                 const OutputFormat& output)
{
    // Null for an unplayable format, an output with no rate, channels or period, or a stream SDL
    // cannot make.
    if (!isPlayableFormat(format) || output.rate <= 0 || output.channels <= 0 || output.periodFrames <= 0)
        return nullptr;
    auto converter = std::make_unique<Converter>();
    converter->stream =
        SDL_NewAudioStream(sdlFormat(format.bitsPerSample), static_cast<Uint8>(format.channels),
                           static_cast<int>(format.sampleRate), AUDIO_F32SYS, static_cast<Uint8>(output.channels),
                           output.rate);
    if (!converter->stream)
        return nullptr;

    // About one output period of input per step.
    const std::size_t periodFrames = static_cast<std::size_t>(output.periodFrames);
    // Example: a 480-frame period at 48000 Hz from 44100 Hz input gives 480 * 44100 / 48000 + 1 =
    // 442 input frames per step; a tiny period still feeds at least 64.
    const std::size_t inputFrames =
        std::max<std::size_t>(64, periodFrames * format.sampleRate / static_cast<std::size_t>(output.rate) + 1);
    converter->chunkBytes = inputFrames * format.blockAlign;
    // One chunk of 24-bit input holds at most inputFrames * channels samples, so the widened
    // scratch never grows while mixing.
    if (format.bitsPerSample == 24)
        converter->widened.resize(inputFrames * format.channels);
    // One output period of samples, so each step of mixInto pulls at most a period.
    converter->converted.resize(periodFrames * static_cast<std::size_t>(output.channels));
    return std::unique_ptr<SourceVoice>(
        new SourceVoice(owner, device, format, output.channels, std::move(converter)));
}

SourceVoice::SourceVoice(VoiceOwner& owner, std::uint32_t device, const PcmFormat& format, int outputChannels,
                         std::unique_ptr<Converter> converter)
    : owner_(owner), device_(device), format_(format), outputChannels_(outputChannels),
      converter_(std::move(converter))
{
}

SourceVoice::~SourceVoice() = default;

bool SourceVoice::submitBuffer(std::span<const std::uint8_t> audio)
{
    const DeviceLock lock(device_);
    // Only one buffer per voice: a second call, or a buffer shorter than one frame, returns false
    // and keeps the first. The span is kept, so the caller's memory must outlive the voice's
    // reading of it.
    if (submitted_ || audio.size() < format_.blockAlign)
        return false;
    buffer_ = audio;
    submitted_ = true;
    return true;
}

void SourceVoice::start()
{
    // Changed under the lock so the audio thread sees it only between periods.
    const DeviceLock lock(device_);
    started_ = true;
}

void SourceVoice::stop()
{
    const DeviceLock lock(device_);
    started_ = false;
}

void SourceVoice::destroy()
{
    // Once this returns the voice is gone; nothing may touch it afterwards.
    owner_.destroyVoice(*this); // frees this
}

bool SourceVoice::isPlaying() const
{
    const DeviceLock lock(device_);
    return wantsMix();
}

std::span<const std::uint8_t> SourceVoice::submittedBuffer() const
{
    const DeviceLock lock(device_);
    return buffer_;
}

std::optional<std::chrono::steady_clock::time_point> SourceVoice::firstReadTime() const
{
    const std::int64_t ns = firstReadNs_.load(std::memory_order_acquire);
    if (ns == 0)
        return std::nullopt;
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(ns)));
}

void SourceVoice::mixInto(std::span<float> out, std::uint64_t periodStart)
{
    Converter& c = *converter_;
    // soundStart_ keeps the output frame of the first period this voice was mixed in; playingFrame
    // measures from it.
    if (!soundStart_)
        soundStart_ = periodStart;
    while (!out.empty()) {
        // Works in pieces no larger than the scratch, so a longer out takes several passes, each
        // added onto what the engine and other voices put there.
        const std::size_t piece = std::min(out.size(), c.converted.size());
        const int wanted = static_cast<int>(piece * sizeof(float));
        // Feeds until a full piece is ready or the input is spent and flushed.
        while (!flushed_ && SDL_AudioStreamAvailable(c.stream) < wanted)
            feedConverter();
        const int got = SDL_AudioStreamGet(c.stream, c.converted.data(), wanted);
        if (got <= 0) {
            // A whole period with nothing left: the sound has ended.
            drained_ = flushed_;
            soundComplete_ = flushed_;
            return;
        }
        const std::size_t samples = static_cast<std::size_t>(got) / sizeof(float);
        for (std::size_t i = 0; i < samples; ++i)
            out[i] += c.converted[i];
        // Counts output frames given so far; playingFrame compares against it to tell that the end
        // has been heard.
        soundFrames_ += samples / static_cast<std::size_t>(outputChannels_);
        // A short read after the flush is the last of the sound; before the flush it only ends
        // this period's mixing.
        if (got < wanted) {
            soundComplete_ = flushed_; // the converter gave all it had
            return;
        }
        out = out.subspan(piece);
    }
}

// Pushes up to one chunk of whole input frames from position_. With none left it flushes the
// stream, so SDL gives out what it holds back, and sets flushed_ so mixInto stops feeding. A
// trailing partial frame is never fed.
void SourceVoice::feedConverter()
{
    Converter& c = *converter_;
    const std::size_t remaining = buffer_.size() - position_;
    const std::size_t wholeFrames = remaining - remaining % format_.blockAlign;
    if (wholeFrames == 0) {
        SDL_AudioStreamFlush(c.stream);
        flushed_ = true;
        return;
    }
    // Stamped on the first feed only, when no byte has been read yet.
    if (position_ == 0)
        firstReadNs_.store(nowNs(), std::memory_order_release);

    const std::size_t take = std::min(wholeFrames, c.chunkBytes);
    const std::uint8_t* in = buffer_.data() + position_;
    int put = 0;
    if (format_.bitsPerSample == 24) {
        // SDL2 has no 24-bit format: each little-endian sample becomes the top
        // three bytes of a 32-bit one.
        const std::size_t count = take / 3;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* s = in + 3 * i;
            // Example: bytes 0x01, 0x02, 0x03 become 0x03020100, keeping the sign in the top byte.
            c.widened[i] = static_cast<std::int32_t>((std::uint32_t{s[0]} << 8) | (std::uint32_t{s[1]} << 16) |
                                                     (std::uint32_t{s[2]} << 24));
        }
        put = SDL_AudioStreamPut(c.stream, c.widened.data(), static_cast<int>(count * sizeof(std::int32_t)));
    } else {
        put = SDL_AudioStreamPut(c.stream, in, static_cast<int>(take));
    }
    if (put != 0) {
        // The converter is out of memory: end the sound rather than stall.
        position_ = buffer_.size();
        SDL_AudioStreamFlush(c.stream);
        flushed_ = true;
        return;
    }
    // consumed_ lets other threads read the progress without the device lock.
    position_ += take;
    consumed_.store(position_, std::memory_order_release);
}

} // namespace sbf::audio
