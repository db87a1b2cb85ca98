// The loudness meter against libebur128 fed the whole sound in one call:
// however the sound arrives, in one piece or many, the value is the same to
// the last bit, and a sound shorter than a gating block is measured looped.
#include "loudness.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t kRate = 22050;
// libebur128's 400 ms block at this rate: four 100 ms steps of 2205 frames.
constexpr std::size_t kBlock = 8820;

std::vector<float> tone(std::size_t frames)
{
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // A swell, so every gating block differs from the one before.
        out[i] = static_cast<float>((0.1 + 0.8 * t) * std::sin(2.0 * std::numbers::pi * 440.0 * t + 1.0));
    }
    return out;
}

// What the meter must give: the sound, looped to one block when shorter,
// measured in one call.
std::optional<double> oracle(const std::vector<float>& sound)
{
    std::vector<float> fed = sound;
    for (std::size_t i = sound.size(); i < kBlock; ++i)
        fed.push_back(sound[i % sound.size()]);
    ebur128_state* meter = ebur128_init(1, kRate, EBUR128_MODE_I);
    double lufs = 0.0;
    const bool ok = ebur128_add_frames_float(meter, fed.data(), fed.size()) == EBUR128_SUCCESS &&
                    ebur128_loudness_global(meter, &lufs) == EBUR128_SUCCESS;
    ebur128_destroy(&meter);
    if (!ok || !std::isfinite(lufs))
        return std::nullopt;
    return lufs;
}

struct MeterCase {
    const char* name;
    std::size_t frames;
    std::vector<std::size_t> pieces; // lengths fed in turn; the rest in one piece
};

class Meter : public ::testing::TestWithParam<MeterCase> {};

TEST_P(Meter, GivesWhatOneCallOverTheWholeSoundGives)
{
    const MeterCase& c = GetParam();
    const std::vector<float> sound = tone(c.frames);
    sbf::convert::LoudnessMeter meter(kRate);
    std::size_t at = 0;
    for (const std::size_t piece : c.pieces) {
        meter.add(std::span<const float>(sound).subspan(at, piece));
        at += piece;
    }
    meter.add(std::span<const float>(sound).subspan(at));
    const auto expected = oracle(sound);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(meter.result(), expected);
    EXPECT_EQ(sbf::convert::integratedLoudness(sound, kRate), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, Meter,
    ::testing::Values(MeterCase{"OneFrame", 1, {}}, MeterCase{"ShortInPieces", 3000, {1, 999, 1000}},
                      MeterCase{"OneFrameShortOfABlock", kBlock - 1, {kBlock - 2}},
                      MeterCase{"ExactlyABlock", kBlock, {}}, MeterCase{"ABlockInTwoPieces", kBlock, {kBlock / 2}},
                      MeterCase{"OneFramePastABlock", kBlock + 1, {kBlock}},
                      MeterCase{"PiecesAcrossTheFirstBlock", 5 * kBlock + 17, {100, kBlock - 50, 4096, 4096}},
                      MeterCase{"LongInOnePiece", 5 * kBlock + 17, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The 16-bit path converts a piece at a time; its value is the float one's.
TEST(Meter16Bit, MatchesTheSameSoundAsFloats)
{
    for (const std::size_t frames : {std::size_t{500}, kBlock + 5000, std::size_t{3 * 4096 + 1}}) {
        std::vector<std::int16_t> samples(frames);
        std::vector<float> floats(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            samples[i] = static_cast<std::int16_t>((static_cast<int>(i * 7919) % 20000) - 10000);
            floats[i] = static_cast<float>(samples[i]) / 32768.0f;
        }
        EXPECT_EQ(sbf::convert::integratedLoudness(std::span<const std::int16_t>(samples), kRate), oracle(floats))
            << frames << " frames";
    }
}

} // namespace
