#pragma once
// What the output device is asked for and what it was opened with. The mix
// is always interleaved float32.
namespace sbf::audio {

struct OutputFormat {
    int rate = 0;
    int channels = 0;
    int periodFrames = 0;
};

// A request is a format whose zero fields mean "the default device's own";
// tests and benchmarks fill them in to get a known device.
using OutputRequest = OutputFormat;

} // namespace sbf::audio
