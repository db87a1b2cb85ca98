#include "audio_engine.h"

#include "device_lock.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace sbf::audio {
namespace {

// Used when SDL cannot tell the default device's format.
constexpr int kPreferredRate = 48000;
constexpr int kPreferredChannels = 2;
// About 10 ms per period: short enough for a prompt start.
constexpr int kPeriodsPerSecond = 100;
constexpr int kMinPeriodFrames = 64;
constexpr int kMaxPeriodFrames = 0xFFFF; // SDL_AudioSpec::samples is 16-bit
constexpr const char* kPulseLatencyMs = "20";

// SDL 2.26's pulseaudio driver reads the default sink's details unlocked
// while its hotplug thread may free and replace them. The server converts
// whatever it is given, so there the preferred format serves as well.
bool mayAskDefaultFormat()
{
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver && std::strcmp(driver, "pulseaudio") != 0;
}

SDL_AudioSpec desiredSpec(const OutputRequest& request)
{
    SDL_AudioSpec device{};
    bool known = false;
    if ((request.rate <= 0 || request.channels <= 0) && mayAskDefaultFormat()) {
        char* name = nullptr;
        known = SDL_GetDefaultAudioInfo(&name, &device, 0) == 0;
        SDL_free(name);
    }

    SDL_AudioSpec spec{};
    spec.format = AUDIO_F32SYS;
    spec.freq = request.rate > 0 ? request.rate : (known && device.freq > 0 ? device.freq : kPreferredRate);
    spec.channels = static_cast<Uint8>(request.channels > 0 ? request.channels
                                       : (known && device.channels > 0 ? device.channels : kPreferredChannels));
    const int period = request.periodFrames > 0 ? request.periodFrames : spec.freq / kPeriodsPerSecond;
    spec.samples = static_cast<Uint16>(std::clamp(period, kMinPeriodFrames, kMaxPeriodFrames));
    return spec;
}

} // namespace

std::unique_ptr<AudioEngine> AudioEngine::create()
{
    // SDL asks PulseAudio (and pipewire-pulse) for a buffer of one period,
    // which leaves a few milliseconds to mix the next: on a busy machine the
    // sound breaks up. Two periods keep it whole at little cost to a prompt
    // start. The user's own setting wins.
    ::setenv("PULSE_LATENCY_MSEC", kPulseLatencyMs, 0);
    // Starting audio starts SDL's events, whose SIGINT/SIGTERM handlers would
    // turn a signal into a quit event nobody reads; the programs handle
    // signals themselves.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    std::unique_ptr<AudioEngine> engine(new (std::nothrow) AudioEngine);
    if (!engine)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return engine;
}

AudioEngine::~AudioEngine()
{
    // Closing waits for the audio thread to end; only then may voices go.
    if (mastering_)
        SDL_CloseAudioDevice(mastering_->device_);
    voices_.clear();
    mastering_.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

MasteringVoice* AudioEngine::createMasteringVoice(const OutputRequest& request)
{
    if (mastering_)
        return nullptr;
    SDL_AudioSpec desired = desiredSpec(request);
    desired.callback = &AudioEngine::mixCallback;
    desired.userdata = this;
    SDL_AudioSpec obtained{};
    // Rate and channel count become the device's own. The format stays
    // float32 and the period as asked, SDL adapting both for the device:
    // letting the period change corrupts memory with SDL 2.26's dummy driver
    // whenever it is not a power of two.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
        nullptr, 0, &desired, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device == 0)
        return nullptr;

    const OutputFormat format{obtained.freq, obtained.channels, obtained.samples};
    // SDL mixes a period while the device plays the one before it.
    mastering_.reset(new (std::nothrow) MasteringVoice(device, format, obtained.samples));
    if (!mastering_) {
        SDL_CloseAudioDevice(device);
        return nullptr;
    }
    SDL_PauseAudioDevice(device, 0);
    return mastering_.get();
}

SourceVoice* AudioEngine::createSourceVoice(const PcmFormat& format)
{
    if (!mastering_)
        return nullptr;
    try {
        std::unique_ptr<SourceVoice> voice = SourceVoice::create(*this, mastering_->device_, format, mastering_->format());
        if (!voice)
            return nullptr;
        SourceVoice* created = voice.get();
        const DeviceLock lock(device());
        voices_.push_back(std::move(voice));
        return created;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::size_t AudioEngine::sourceVoiceCount() const
{
    const DeviceLock lock(device());
    return voices_.size();
}

void AudioEngine::destroyVoice(SourceVoice& voice)
{
    std::unique_ptr<SourceVoice> taken;
    {
        const DeviceLock lock(device());
        const auto found = std::find_if(voices_.begin(), voices_.end(),
                                        [&](const std::unique_ptr<SourceVoice>& v) { return v.get() == &voice; });
        if (found == voices_.end())
            return;
        taken = std::move(*found);
        voices_.erase(found);
    }
    taken.reset();
    if (voiceDestroyedHook_)
        voiceDestroyedHook_();
}

void AudioEngine::mixCallback(void* engine, std::uint8_t* stream, int len)
{
    // SDL calls this with the device locked.
    auto* out = reinterpret_cast<float*>(stream);
    static_cast<AudioEngine*>(engine)->mix({out, static_cast<std::size_t>(len) / sizeof(float)});
}

void AudioEngine::mix(std::span<float> out)
{
    periodStartTime_ = std::chrono::steady_clock::now();
    periodStartFrame_ = framesMixed_;
    std::fill(out.begin(), out.end(), 0.0f);
    for (const std::unique_ptr<SourceVoice>& voice : voices_) {
        if (voice->wantsMix())
            voice->mixInto(out, periodStartFrame_);
    }
    framesMixed_ += out.size() / static_cast<std::size_t>(mastering_->format_.channels);
    periods_.fetch_add(1, std::memory_order_release);
}

std::optional<std::uint64_t> AudioEngine::playingFrame(const SourceVoice& voice,
                                                       std::chrono::steady_clock::time_point at) const
{
    const DeviceLock lock(device());
    if (!mastering_ || !voice.started_ || !voice.submitted_)
        return std::nullopt;
    if (!voice.soundStart_)
        return 0; // started, not yet mixed
    const OutputFormat& output = mastering_->format_;
    // Between periods the output's clock runs on from the latest one, up to
    // the last frame mixed: when the next period is late the device still
    // plays what it holds, but never more.
    const double elapsed = std::max(0.0, std::chrono::duration<double>(at - periodStartTime_).count());
    const auto running = static_cast<std::int64_t>(elapsed * output.rate);
    // After a late period the next one resets the clock a little behind
    // where it had run to; it waits there rather than going back.
    const std::int64_t heard = std::max(
        heardFrame_, std::min(static_cast<std::int64_t>(periodStartFrame_) + running - mastering_->latencyFrames_,
                              static_cast<std::int64_t>(framesMixed_)));
    heardFrame_ = heard;
    const std::int64_t intoSound = heard - static_cast<std::int64_t>(*voice.soundStart_);
    if (intoSound < 0)
        return 0;
    const auto outputFrame = static_cast<std::uint64_t>(intoSound);
    if (voice.soundComplete_ && outputFrame >= voice.soundFrames_)
        return std::nullopt;
    const std::uint64_t frames = voice.buffer_.size() / voice.format_.blockAlign;
    const std::uint64_t frame = outputFrame * voice.format_.sampleRate / static_cast<std::uint64_t>(output.rate);
    return std::min(frame, frames > 0 ? frames - 1 : 0);
}

} // namespace sbf::audio
