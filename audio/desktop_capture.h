#pragma once
// Recording what the desktop plays: the default output's monitor (or a
// source named by the user) through SDL's capture, mixed to mono.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sbf::audio {

struct CapturedSound {
    std::vector<float> mono;
    std::uint32_t rate = 0;
};

// source: an SDL capture device's name ("Monitor of Built-in Audio"), or on
// PulseAudio a source's own name ("alsa_output.pci.monitor"); empty for the
// monitor of the default output. keepGoing is asked every few milliseconds;
// false ends the recording early with what came so far. Nullopt, with error
// set, when nothing can be recorded.
std::optional<CapturedSound> captureDesktop(double seconds, const std::string& source, std::string& error,
                                            const std::function<bool()>& keepGoing = {});

} // namespace sbf::audio
