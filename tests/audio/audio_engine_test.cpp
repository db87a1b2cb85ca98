// The engine under SDL's dummy driver: voices, formats and lifetimes.
#include "audio_engine.h"
#include "source_voice.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sbf::audio {
namespace {

using test::pcmFormat;

// Fixture that selects SDL's dummy driver and creates a fresh engine for each test, so no sound
// hardware is needed. The engine is owned here and is released when the fixture is torn down.
class EngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        // useDriver sets SDL_AUDIODRIVER in the environment. It must run before
        // AudioEngine::create so that the new engine opens the dummy device.
        test::useDriver("dummy");
        engine = AudioEngine::create();
        ASSERT_NE(engine, nullptr);
    }

    // The default request is 48000 Hz, two channels and 480-frame periods, which is 10 ms of
    // output per period. The result is passed through unchecked, so callers test it for null.
    MasteringVoice* openOutput(const OutputRequest& request = {48000, 2, 480})
    {
        return engine->createMasteringVoice(request);
    }

    std::unique_ptr<AudioEngine> engine;
};

// The order matters here: a source voice asked for before any output is refused. The first output
// keeps the exact rate, channels and period requested. A second output request then gets null,
// because the engine holds one output.
TEST_F(EngineTest, OneOutputVoiceAtTheRequestedFormat)
{
    EXPECT_EQ(engine->createSourceVoice(test::pcm16Mono(22050)), nullptr) << "a source voice needs an output";
    const MasteringVoice* output = openOutput({44100, 2, 441});
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->format().rate, 44100);
    EXPECT_EQ(output->format().channels, 2);
    EXPECT_EQ(output->format().periodFrames, 441);
    EXPECT_EQ(openOutput(), nullptr);
}

TEST_F(EngineTest, DefaultOutputHasAUsableFormat)
{
    // With no request the engine picks the format itself, so the test only demands positive
    // values.
    const MasteringVoice* output = engine->createMasteringVoice();
    ASSERT_NE(output, nullptr);
    EXPECT_GT(output->format().rate, 0);
    EXPECT_GT(output->format().channels, 0);
    EXPECT_GT(output->format().periodFrames, 0);
}

// The name feeds both PrintTo and the instantiation's name generator, so each case's name must be
// unique and a valid test name.
struct FormatCase {
    friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
    std::string name;
    PcmFormat format;
    bool playable;
};

// Copies a format built by pcmFormat and applies one change to it. This lets a case break a single
// field while the other fields stay consistent with each other.
PcmFormat withField(PcmFormat f, void (*change)(PcmFormat&))
{
    change(f);
    return f;
}

class SourceVoiceFormat : public EngineTest, public testing::WithParamInterface<FormatCase> {};

// Checks that isPlayableFormat and createSourceVoice agree for every case, and that a refused
// format leaves no voice counted in the engine.
TEST_P(SourceVoiceFormat, CreatedOnlyForPlayablePcm)
{
    ASSERT_NE(openOutput(), nullptr);
    EXPECT_EQ(isPlayableFormat(GetParam().format), GetParam().playable);
    SourceVoice* voice = engine->createSourceVoice(GetParam().format);
    EXPECT_EQ(voice != nullptr, GetParam().playable);
    EXPECT_EQ(engine->sourceVoiceCount(), GetParam().playable ? 1u : 0u);
}

// The edges shown are: 1000 and 200000 Hz accepted, 999 and 200001 refused; 1 to 8 channels
// accepted, 9 refused; 8, 16, 24 and 32 bits accepted. In BlockAlignTooSmall, 16-bit stereo needs
// a blockAlign of 4, but it is set to 2.
INSTANTIATE_TEST_SUITE_P(
    Formats, SourceVoiceFormat,
    testing::Values(
        FormatCase{"Pcm8Mono", pcmFormat(8, 1, 11025), true},
        FormatCase{"Pcm16Mono", pcmFormat(16, 1, 22050), true},
        FormatCase{"Pcm24Stereo", pcmFormat(24, 2, 44100), true},
        FormatCase{"Pcm32Surround", pcmFormat(32, 6, 96000), true},
        FormatCase{"Pcm16EightChannels", pcmFormat(16, 8, 48000), true},
        FormatCase{"LowestRate", pcmFormat(16, 1, 1000), true},
        FormatCase{"HighestRate", pcmFormat(16, 1, 200000), true},
        FormatCase{"FloatTag", withField(pcmFormat(32, 1, 22050), [](PcmFormat& f) { f.formatTag = 3; }), false},
        FormatCase{"TwelveBits", withField(pcmFormat(16, 1, 22050), [](PcmFormat& f) { f.bitsPerSample = 12; }), false},
        FormatCase{"ZeroBits", withField(pcmFormat(16, 1, 22050), [](PcmFormat& f) { f.bitsPerSample = 0; }), false},
        FormatCase{"NoChannels", withField(pcmFormat(16, 1, 22050), [](PcmFormat& f) { f.channels = 0; }), false},
        FormatCase{"NineChannels", pcmFormat(16, 9, 22050), false},
        FormatCase{"BlockAlignTooSmall", withField(pcmFormat(16, 2, 22050), [](PcmFormat& f) { f.blockAlign = 2; }),
                   false},
        FormatCase{"BlockAlignZero", withField(pcmFormat(16, 1, 22050), [](PcmFormat& f) { f.blockAlign = 0; }), false},
        FormatCase{"RateTooLow", pcmFormat(16, 1, 999), false},
        FormatCase{"RateTooHigh", pcmFormat(16, 1, 200001), false},
        FormatCase{"RateZero", pcmFormat(16, 1, 0), false}),
    [](const testing::TestParamInfo<FormatCase>& p) { return p.param.name; });

// For 16-bit stereo one frame is 4 bytes. An empty span is refused, and 3 bytes are less than a
// frame. 5 bytes are accepted as one frame with the last byte dropped. A second submit on the same
// voice is refused.
TEST_F(EngineTest, TakesOneBufferOfWholeFrames)
{
    ASSERT_NE(openOutput(), nullptr);
    SourceVoice* voice = engine->createSourceVoice(pcmFormat(16, 2, 22050));
    ASSERT_NE(voice, nullptr);
    const std::vector<std::uint8_t> audio(400, 0);
    EXPECT_FALSE(voice->submitBuffer({}));
    EXPECT_FALSE(voice->submitBuffer(std::span(audio).first(3))) << "less than one frame";
    EXPECT_TRUE(voice->submitBuffer(std::span(audio).first(5))) << "a part frame at the end is dropped";
    EXPECT_FALSE(voice->submitBuffer(audio)) << "one buffer per voice";
}

TEST_F(EngineTest, VoicePlaysOnceThenFallsSilent)
{
    ASSERT_NE(openOutput(), nullptr);
    SourceVoice* voice = engine->createSourceVoice(test::pcm16Mono(22050));
    ASSERT_NE(voice, nullptr);
    // A 0.05 s tone at 22050 Hz gives 1102 samples, which is 2204 bytes. After the voice ends,
    // bytesConsumed must equal exactly that size.
    const auto audio = test::toBytes(test::tone(440, 0.05, 22050, 0.5));
    ASSERT_TRUE(voice->submitBuffer(audio));
    EXPECT_FALSE(voice->isPlaying()) << "a new voice waits for start";
    voice->start();
    EXPECT_TRUE(voice->isPlaying());
    ASSERT_TRUE(test::waitFor([&] { return !voice->isPlaying(); }));
    EXPECT_EQ(voice->bytesConsumed(), audio.size());
    EXPECT_EQ(engine->sourceVoiceCount(), 1u) << "a voice outlives its sound";
}

TEST_F(EngineTest, StopHaltsAndKeepsThePosition)
{
    ASSERT_NE(openOutput(), nullptr);
    SourceVoice* voice = engine->createSourceVoice(test::pcm16Mono(22050));
    ASSERT_NE(voice, nullptr);
    const auto audio = test::toBytes(test::tone(440, 2.0, 22050, 0.5));
    ASSERT_TRUE(voice->submitBuffer(audio));
    voice->start();
    // Wait for the audio thread to take some bytes, so that stop happens mid-sound, well before
    // the 2 s tone ends.
    ASSERT_TRUE(test::waitFor([&] { return voice->bytesConsumed() > 0; }));
    voice->stop();
    EXPECT_FALSE(voice->isPlaying());
    const std::uint64_t at = voice->bytesConsumed();
    const std::uint64_t periods = engine->periodsMixed();
    // More than three further periods must be mixed after stop without the position moving. The
    // check that the position is below the size proves the sound had not simply ended.
    ASSERT_TRUE(test::waitFor([&] { return engine->periodsMixed() > periods + 3; }));
    EXPECT_EQ(voice->bytesConsumed(), at);
    EXPECT_LT(at, audio.size());
}

// Each buffer is freed right after its voice is destroyed, while the audio
// thread mixes: the sanitizers see any read that outlives the destroy.
TEST_F(EngineTest, DestroyReturnsOnlyWhenTheBufferIsFree)
{
    // 64-frame periods at 48000 Hz are about 1.3 ms each, so the audio thread reads the buffer
    // often while each voice lives.
    ASSERT_NE(openOutput({48000, 2, 64}), nullptr);
    int destroyed = 0;
    engine->setVoiceDestroyedHook([&] { ++destroyed; });
    for (int i = 0; i < 40; ++i) {
        auto audio = std::make_unique<std::vector<std::uint8_t>>(test::toBytes(test::tone(440, 0.2, 44100, 0.5)));
        SourceVoice* voice = engine->createSourceVoice(test::pcm16Mono(44100));
        ASSERT_NE(voice, nullptr);
        ASSERT_TRUE(voice->submitBuffer(*audio));
        voice->start();
        // The sleep cycles through 0, 0.5, 1, 1.5 and 2 ms with i % 5, so each destroy lands at a
        // different point of playback.
        std::this_thread::sleep_for(std::chrono::microseconds(500 * (i % 5)));
        voice->destroy();
        // The buffer is overwritten and freed right after destroy returns. Any later read by the
        // audio thread would touch freed memory and be reported.
        std::fill(audio->begin(), audio->end(), std::uint8_t{0xFF});
        audio.reset();
    }
    EXPECT_EQ(destroyed, 40);
    EXPECT_EQ(engine->sourceVoiceCount(), 0u);
}

TEST_F(EngineTest, ReleaseEndsEveryVoice)
{
    ASSERT_NE(openOutput(), nullptr);
    const auto audio = test::toBytes(test::tone(440, 1.0, 22050, 0.5));
    // Three voices play 1 s tones, so all are still sounding when the engine is released below.
    for (int i = 0; i < 3; ++i) {
        SourceVoice* voice = engine->createSourceVoice(test::pcm16Mono(22050));
        ASSERT_NE(voice, nullptr);
        ASSERT_TRUE(voice->submitBuffer(audio));
        voice->start();
    }
    // Wait for more than two periods, so the voices have been mixed at least once before the
    // release.
    ASSERT_TRUE(test::waitFor([&] { return engine->periodsMixed() > 2; }));
    engine.reset(); // the leak checker and the sanitizers judge this
}

// Creates and releases an engine twice in a row; the second engine must also open an output.
TEST(Engine, StartsAgainAfterARelease)
{
    test::useDriver("dummy");
    for (int i = 0; i < 2; ++i) {
        auto engine = AudioEngine::create();
        ASSERT_NE(engine, nullptr);
        EXPECT_NE(engine->createMasteringVoice(), nullptr);
    }
}

} // namespace
} // namespace sbf::audio
