/*
 * Records a stretch of what the desktop plays through SDL capture and folds it to mono.
 * captureDesktop starts an AudioSubsystem, lists the capture devices and picks one: the default
 * output's monitor, a listed device, or on pulseaudio a source name handed over through
 * PULSE_SOURCE after restarting the subsystem. It then opens that device with takeFrames as the
 * callback, which runs on SDL's audio thread and appends averaged frames to a Recording under its
 * mutex until it holds the wanted count. The calling thread polls that count every 10 ms and stops
 * on completion, on keepGoing returning false or at a deadline.
 */
#include "desktop_capture.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

namespace sbf::audio {
namespace {

// Capture device names starting with this count as monitors; defaultMonitor also builds the wanted
// name by putting it before the default output's name.
constexpr std::string_view kMonitorPrefix = "Monitor of ";

// SDL's audio subsystem for the length of one recording.
class AudioSubsystem {
public:
    // The hints are set before the subsystem starts, so that its device list and its setup see
    // them.
    AudioSubsystem()
    {
        // Monitors are what the desktop plays; SDL leaves them out unless asked.
        SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The error text is copied at once, since SDL_GetError reports only the latest failure.
        ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!ok_)
            error_ = SDL_GetError();
    }
    // Quits only a subsystem this object started, so a failed start never unbalances SDL's count
    // of audio starts.
    ~AudioSubsystem()
    {
        if (ok_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    AudioSubsystem(const AudioSubsystem&) = delete;
    AudioSubsystem& operator=(const AudioSubsystem&) = delete;
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    bool ok_ = false;
    std::string error_;
};

// Names in SDL's order of capture devices, monitors included by the hint; an index whose name SDL
// cannot give is skipped.
std::vector<std::string> captureDevices()
{
    std::vector<std::string> names;
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 1))
            names.emplace_back(name);
    return names;
}

// The monitor of the default output, else the only monitor there is.
std::optional<std::string> defaultMonitor(const std::vector<std::string>& devices)
{
    char* output = nullptr;
    SDL_AudioSpec spec{};
    // Example: a default output named X makes the wanted name Monitor of X; that name is freed as
    // soon as it has been used.
    if (SDL_GetDefaultAudioInfo(&output, &spec, 0) == 0 && output != nullptr) {
        const std::string wanted = std::string(kMonitorPrefix) + output;
        SDL_free(output);
        for (const std::string& d : devices)
            if (d == wanted)
                return d;
    }
    // Fallback when the default output is unknown or has no listed monitor: no monitor, or a
    // second one, gives nullopt rather than a guess.
    std::optional<std::string> only;
    for (const std::string& d : devices)
        if (std::string_view(d).starts_with(kMonitorPrefix)) {
            if (only)
                return std::nullopt;
            only = d;
        }
    return only;
}

// Shared by the callback and the polling thread: channels and wanted are set before the device is
// unpaused, and mono is touched under mutex once it runs.
struct Recording {
    std::mutex mutex;
    std::vector<float> mono;
    std::size_t wanted = 0;
    int channels = 1;
};

// Averages each whole interleaved float frame into one mono value, and stops adding once wanted is
// reached. Example: a stereo frame of 0.5 and -0.1 gives 0.2. A partial frame at the end of a
// chunk is dropped, and memcpy reads each float whatever the alignment of SDL's bytes.
void takeFrames(void* user, Uint8* stream, int length)
{
    auto* r = static_cast<Recording*>(user);
    const std::size_t values = static_cast<std::size_t>(length) / sizeof(float);
    const auto channels = static_cast<std::size_t>(r->channels);
    std::lock_guard lock(r->mutex);
    for (std::size_t at = 0; at + channels <= values && r->mono.size() < r->wanted; at += channels) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < channels; ++c) {
            float v;
            std::memcpy(&v, stream + (at + c) * sizeof(float), sizeof v);
            sum += v;
        }
        r->mono.push_back(sum / static_cast<float>(channels));
    }
}

} // namespace

std::optional<CapturedSound> captureDesktop(double seconds, const std::string& source, std::string& error,
                                            const std::function<bool()>& keepGoing)
{
    std::optional<std::string> device;
    // Held by pointer so the pulseaudio branch can end it and start a fresh one.
    std::unique_ptr<AudioSubsystem> audio = std::make_unique<AudioSubsystem>();
    if (!audio->ok()) {
        error = "sound cannot start: " + audio->error();
        return std::nullopt;
    }
    const std::vector<std::string> devices = captureDevices();
    if (source.empty()) {
        device = defaultMonitor(devices);
        if (!device) {
            error = "no monitor of the desktop's output was found; name a source with --source";
            return std::nullopt;
        }
    } else if (std::find(devices.begin(), devices.end(), source) != devices.end()) {
        device = source;
    } else if (std::string_view(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "") == "pulseaudio") {
        // A PulseAudio source's own name: the server's default source for
        // this process, which libpulse reads when SDL connects again.
        audio.reset();
        ::setenv("PULSE_SOURCE", source.c_str(), 1);
        // The restarted subsystem connects with PULSE_SOURCE set; device stays empty, so the open
        // below asks for the default capture device.
        audio = std::make_unique<AudioSubsystem>();
        if (!audio->ok()) {
            error = "sound cannot start: " + audio->error();
            return std::nullopt;
        }
    } else {
        error = "no capture source named \"" + source + "\"";
        return std::nullopt;
    }

    Recording recording;
    // Frequency and channel changes are allowed, so have holds what the device really gives, and
    // the rate and channel count below come from have.
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = takeFrames;
    want.userdata = &recording;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(device ? device->c_str() : nullptr, 1, &want, &have,
                                                     SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (id == 0) {
        error = "cannot record from " + (device ? "\"" + *device + "\"" : "\"" + source + "\"") + ": " + SDL_GetError();
        return std::nullopt;
    }
    // A channel count of at least 1 keeps the callback's frame step and divisor from being zero.
    recording.channels = std::max<int>(1, have.channels);
    // Example: 2.5 seconds at 44100 Hz wants 110250 mono values; any fraction is cut off.
    recording.wanted = static_cast<std::size_t>(seconds * have.freq);
    recording.mono.reserve(recording.wanted);
    SDL_PauseAudioDevice(id, 0);

    // A source that never delivers (a suspended device) must not hang the
    // command: wait at most a few seconds past the length asked for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds + 5.0);
    // The count is checked under the lock, but keepGoing and the sleep run outside it, so the
    // callback is never held off for long.
    for (;;) {
        {
            std::lock_guard lock(recording.mutex);
            if (recording.mono.size() >= recording.wanted)
                break;
        }
        if ((keepGoing && !keepGoing()) || std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Closing stops the callback before mono is moved out of the recording, which lives on this
    // stack.
    SDL_CloseAudioDevice(id);
    CapturedSound captured;
    captured.rate = static_cast<std::uint32_t>(have.freq);
    captured.mono = std::move(recording.mono);
    // An early stop or a deadline still returns what came; only an empty recording is an error.
    if (captured.mono.empty()) {
        error = "no sound came from " + (device ? "\"" + *device + "\"" : "\"" + source + "\"");
        return std::nullopt;
    }
    return captured;
}

} // namespace sbf::audio
