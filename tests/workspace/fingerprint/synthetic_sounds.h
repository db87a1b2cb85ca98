#pragma once
// Game-like sounds made from a seed: tone blips, sweeps and noisy bursts
// with decaying envelopes, the same at any rate; and archives of them.
#include "temp_files.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sbftest {

// Mono float in -1..1, peak about 0.8.
std::vector<float> synthSound(unsigned seed, double seconds, int rate);
// Steady chords and a beat: what a game's music lays under an effect.
std::vector<float> synthMusic(unsigned seed, double seconds, int rate);

std::vector<float> slice(std::span<const float> sound, int rate, double start, double seconds);
// a + b scaled so that b's power is bDb under a's (0: as loud).
std::vector<float> mixAt(std::span<const float> a, std::span<const float> b, double bDb);
void applyGain(std::vector<float>& sound, double db);

// A 16-bit mono block of the sound, and an archive of such blocks.
Bytes soundBlock(std::span<const float> sound, int rate);
Bytes archiveOf(const std::vector<std::vector<float>>& sounds, int rate);

} // namespace sbftest
