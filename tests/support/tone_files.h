#pragma once
// Tones written through libsndfile in any format it can write, and the
// measures that tell whether a converted sound is still the same sound.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sbftest {

struct Tone {
    double frequency = 440.0;
    double amplitude = 0.5;   // of full scale
    double seconds = 1.0;
    int sampleRate = 48000;
    int channels = 2;
    bool oppositePhase = false; // odd channels inverted
    double secondFrequency = 0.0; // added at the same amplitude when non-zero
};

// Interleaved float frames of the tone.
std::vector<float> toneFrames(const Tone& tone);

// Writes frames with libsndfile's format word (SF_FORMAT_*); false when
// this libsndfile cannot write that format.
bool writeSound(const std::string& path, int sndfileFormat, int sampleRate, int channels,
                std::span<const float> interleaved);
bool writeTone(const std::string& path, int sndfileFormat, const Tone& tone);
bool canWrite(int sndfileFormat, int channels, int sampleRate);
// The two voices the conversion tests build archives of, as 16-bit mono WAV
// files in folder: s0.wav, loud at 22050 Hz, and s1.wav, quiet at 11025 Hz.
bool writeTwoVoices(const std::string& folder);

// Measures of mono 16-bit audio.
double rmsDb(std::span<const std::int16_t> frames);          // dB of full scale
double sineRmsDb(double amplitude);                          // what a sine of that peak gives
double zeroCrossingFrequency(std::span<const std::int16_t> frames, int sampleRate);
// Level of one frequency (Goertzel), dB of full scale for a sine.
double toneLevelDb(std::span<const std::int16_t> frames, int sampleRate, double frequency);
// The middle of a sound, past any codec's start-up and fade.
std::span<const std::int16_t> middle(std::span<const std::int16_t> frames, double fraction = 0.6);

} // namespace sbftest
