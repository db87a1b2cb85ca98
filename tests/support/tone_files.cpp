/*
 * Generates sine tones as interleaved float frames, writes them through libsndfile, and measures
 * mono 16-bit audio: overall RMS level, pitch from rising zero crossings, and the level of one
 * frequency through a Hann-windowed Goertzel filter. writeTone chains toneFrames into writeSound,
 * and callers usually narrow a sound with middle() before measuring it.
 */
#include "tone_files.h"

#include <sndfile.h>

#include <cmath>
#include <numbers>

namespace sbftest {

std::vector<float> toneFrames(const Tone& tone)
{
    // Rounded to the nearest frame: 0.25 s at 22050 Hz is 5512.5 frames, which llround makes 5513.
    const auto frames = static_cast<std::size_t>(std::llround(tone.seconds * tone.sampleRate));
    const auto channels = static_cast<std::size_t>(tone.channels);
    std::vector<float> out(frames * channels);
    for (std::size_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / tone.sampleRate;
        double v = tone.amplitude * std::sin(2.0 * std::numbers::pi * tone.frequency * t);
        if (tone.secondFrequency > 0.0)
            v += tone.amplitude * std::sin(2.0 * std::numbers::pi * tone.secondFrequency * t);
        for (std::size_t c = 0; c < channels; ++c)
            out[f * channels + c] = static_cast<float>(tone.oppositePhase && (c % 2 == 1) ? -v : v);
    }
    return out;
}

bool canWrite(int sndfileFormat, int channels, int sampleRate)
{
    SF_INFO info{};
    info.format = sndfileFormat;
    info.channels = channels;
    info.samplerate = sampleRate;
    // Only checks that libsndfile accepts the combination; no file is created.
    return sf_format_check(&info) == SF_TRUE;
}

bool writeSound(const std::string& path, int sndfileFormat, int sampleRate, int channels,
                std::span<const float> interleaved)
{
    SF_INFO info{};
    info.format = sndfileFormat;
    info.channels = channels;
    info.samplerate = sampleRate;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    // Exact values in, exact values out for the integer formats.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // A trailing partial frame in interleaved is not written.
    const auto frames = static_cast<sf_count_t>(interleaved.size() / static_cast<std::size_t>(channels));
    const bool written = sf_writef_float(file, interleaved.data(), frames) == frames;
    // The file is closed even after a short write, and the result is true only if both the write
    // and the close succeeded.
    return sf_close(file) == 0 && written;
}

bool writeTone(const std::string& path, int sndfileFormat, const Tone& tone)
{
    const std::vector<float> frames = toneFrames(tone);
    return writeSound(path, sndfileFormat, tone.sampleRate, tone.channels, frames);
}

double rmsDb(std::span<const std::int16_t> frames)
{
    double sum = 0.0;
    for (const std::int16_t v : frames)
        sum += static_cast<double>(v) * v;
    // Scaled by 32768 to full scale: a sine with a peak of 16384 has an RMS of about 0.354, or
    // -9.03 dB, which matches sineRmsDb(0.5).
    const double rms = std::sqrt(sum / static_cast<double>(frames.size())) / 32768.0;
    return 20.0 * std::log10(rms);
}

double sineRmsDb(double amplitude)
{
    return 20.0 * std::log10(amplitude / std::numbers::sqrt2);
}

double zeroCrossingFrequency(std::span<const std::int16_t> frames, int sampleRate)
{
    // Rising crossings, interpolated, from the first to the last.
    double first = -1.0;
    double last = -1.0;
    int count = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i - 1] < 0 && frames[i] >= 0) {
            // Places the crossing by linear interpolation between the two samples: from -100 to
            // 300 it lies a quarter of the way along.
            const double at = static_cast<double>(i - 1) +
                              static_cast<double>(-frames[i - 1]) / static_cast<double>(frames[i] - frames[i - 1]);
            // The first crossing only starts the span, so count is the number of whole periods
            // between the first and last crossing; with fewer than two crossings the result is 0.
            if (first < 0.0)
                first = at;
            else
                ++count;
            last = at;
        }
    }
    if (count == 0)
        return 0.0;
    return count / ((last - first) / sampleRate);
}

double toneLevelDb(std::span<const std::int16_t> frames, int sampleRate, double frequency)
{
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0;
    double s2 = 0.0;
    // A Hann window keeps the skirts of other tones out of the bin.
    const double n = static_cast<double>(frames.size());
    double windowSum = 0.0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / (n - 1));
        windowSum += window;
        const double s = frames[i] / 32768.0 * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Goertzel's power for the bin; 2 / windowSum scales it back so that a sine of amplitude 0.5
    // reads 0.5, or -6.02 dB, where rmsDb would give -9.03 dB.
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    const double amplitude = 2.0 * std::sqrt(std::max(power, 0.0)) / windowSum;
    // The 1e-12 floor keeps silence at -240 dB instead of minus infinity.
    return 20.0 * std::log10(std::max(amplitude, 1e-12));
}

std::span<const std::int16_t> middle(std::span<const std::int16_t> frames, double fraction)
{
    const auto keep = static_cast<std::size_t>(static_cast<double>(frames.size()) * fraction);
    // Centres the kept part: 1000 frames at 0.6 keep 600, starting at frame 200.
    return frames.subspan((frames.size() - keep) / 2, keep);
}

bool writeTwoVoices(const std::string& folder)
{
    // s0.wav takes the default 440 Hz at 0.3 amplitude for 0.5 s; s1.wav is 300 Hz at 0.05 for 1
    // s.
    return writeTone(folder + "/s0.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                     Tone{.amplitude = 0.3, .seconds = 0.5, .sampleRate = 22050, .channels = 1}) &&
           writeTone(folder + "/s1.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                     Tone{.frequency = 300.0, .amplitude = 0.05, .seconds = 1.0, .sampleRate = 11025, .channels = 1});
}

} // namespace sbftest
