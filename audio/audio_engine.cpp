#include "audio_engine.h"

#include "source_voice.h"

#include <SDL.h>

#include <algorithm>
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

SDL_AudioSpec desiredSpec(const OutputRequest& request)
{
    SDL_AudioSpec device{};
    char* name = nullptr;
    const bool known = SDL_GetDefaultAudioInfo(&name, &device, 0) == 0;
    SDL_free(name);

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

AudioEngine::DeviceLock::DeviceLock(const AudioEngine& engine)
    : device_(engine.mastering_ ? engine.mastering_->device_ : 0)
{
    if (device_ != 0)
        SDL_LockAudioDevice(device_);
}

AudioEngine::DeviceLock::~DeviceLock()
{
    if (device_ != 0)
        SDL_UnlockAudioDevice(device_);
}

std::unique_ptr<AudioEngine> AudioEngine::create()
{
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
    mastering_.reset(new (std::nothrow) MasteringVoice(device, format));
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
        std::unique_ptr<SourceVoice> voice = SourceVoice::create(*this, format, mastering_->format());
        if (!voice)
            return nullptr;
        SourceVoice* created = voice.get();
        const DeviceLock lock(*this);
        voices_.push_back(std::move(voice));
        return created;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::size_t AudioEngine::sourceVoiceCount() const
{
    const DeviceLock lock(*this);
    return voices_.size();
}

void AudioEngine::destroyVoice(SourceVoice& voice)
{
    std::unique_ptr<SourceVoice> taken;
    {
        const DeviceLock lock(*this);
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
    std::fill(out.begin(), out.end(), 0.0f);
    for (const std::unique_ptr<SourceVoice>& voice : voices_) {
        if (voice->wantsMix())
            voice->mixInto(out);
    }
    periods_.fetch_add(1, std::memory_order_release);
}

} // namespace sbf::audio
