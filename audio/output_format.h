#pragma once
// What the output device is asked for and what it was opened with. The mix
// is always interleaved float32.
namespace sbf::audio {

// Zero fields mean "the default device's own"; tests and benchmarks set them
// to get a known device.
struct OutputRequest {
    int rate = 0;
    int channels = 0;
    int periodFrames = 0;
};

struct OutputFormat {
    int rate = 0;
    int channels = 0;
    int periodFrames = 0;
};

} // namespace sbf::audio
