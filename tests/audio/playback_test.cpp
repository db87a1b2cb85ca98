// Playback state of the archive under SDL's dummy driver.
#include "sbffile.h"

#include "audio_engine.h"
#include "audio_fixtures.h"
#include "byte_source.h"
#include "sample_header.h"
#include "source_voice.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace sbf {
namespace {

// The sample rate of every tone block in these tests.
constexpr std::uint32_t kRate = 22050;

// One archive block of 16-bit mono at kRate, holding a half-scale 440 Hz tone; its chunk code
// defaults to kCodeData.
std::vector<std::uint8_t> toneBlock(double seconds, std::uint32_t code = kCodeData)
{
    return test::block(test::pcm16Mono(kRate), code, test::toBytes(test::tone(440, seconds, kRate, 0.5)));
}

class Playback : public testing::Test {
protected:
    void SetUp() override
    {
        test::useDriver("dummy");
        // Each test gets its own sbffile with a 48000 Hz stereo output in 480-frame periods,
        // opened under the dummy driver.
        file = std::make_unique<sbffile>(audio::OutputRequest{48000, 2, 480});
    }

    // One block per duration, loaded in order, so sample i holds the i-th duration.
    void loadTones(std::initializer_list<double> seconds)
    {
        std::vector<std::vector<std::uint8_t>> blocks;
        for (const double s : seconds)
            blocks.push_back(toneBlock(s));
        test::loadBlocks(*file, blocks);
    }

    std::unique_ptr<sbffile> file;
};

TEST_F(Playback, StartsWithEngineAndOutputOnly)
{
    EXPECT_NE(file->engine(), nullptr);
    EXPECT_NE(file->outputVoice(), nullptr);
    EXPECT_FALSE(file->hasSourceVoice());
    EXPECT_EQ(file->playImageData(), nullptr);
    EXPECT_FALSE(file->isSamplePlaying());
}

TEST_F(Playback, PlayBuildsTheExportImageAndPlaysItsData)
{
    loadTones({0.5, 0.2});
    file->playSample(1, false);
    ASSERT_TRUE(file->hasSourceVoice());
    EXPECT_TRUE(file->isSamplePlaying());

    // The 0.2 s tone has 4410 samples, which is 8820 bytes. The export image is 52 bytes longer
    // than that, and the image being played must match it byte for byte.
    const std::uint32_t size = file->getSampleSize(1);
    std::vector<std::uint8_t> exported(size + 52, 0);
    ASSERT_EQ(file->exportSample(1, exported), size + 52);
    ASSERT_NE(file->playImageData(), nullptr);
    EXPECT_EQ(std::memcmp(file->playImageData(), exported.data(), exported.size()), 0);

    const PcmFormat& format = file->currentVoice()->format();
    EXPECT_EQ(format.formatTag, 1);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.sampleRate, kRate);
    EXPECT_EQ(format.byteRate, 2 * kRate);
    EXPECT_EQ(format.blockAlign, 2);
    EXPECT_EQ(format.bitsPerSample, 16);
    ASSERT_TRUE(test::waitFor([&] { return !file->isSamplePlaying(); }));
    EXPECT_EQ(file->currentVoice()->bytesConsumed(), size) << "the whole data, from image byte 44";
    EXPECT_TRUE(file->hasSourceVoice()) << "the voice stays when its sound ends";
}

struct BadIndexCase {
    friend void PrintTo(const BadIndexCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    std::size_t samples;
    std::uint32_t index;
};

class PlaybackBadIndex : public Playback, public testing::WithParamInterface<BadIndexCase> {};

TEST_P(PlaybackBadIndex, ChangesNothing)
{
    // With no blocks nothing is loaded or played, so the snapshot taken below is of an idle file.
    // Otherwise sample 0 is playing when the bad index arrives.
    std::vector<std::vector<std::uint8_t>> blocks(GetParam().samples, toneBlock(2.0));
    if (!blocks.empty()) {
        test::loadBlocks(*file, blocks);
        file->playSample(0, false);
    }
    const audio::SourceVoice* voice = file->currentVoice();
    const std::uint8_t* image = file->playImageData();
    const bool playing = file->isSamplePlaying();

    file->playSample(GetParam().index, false);
    EXPECT_EQ(file->currentVoice(), voice);
    EXPECT_EQ(file->playImageData(), image);
    EXPECT_EQ(file->isSamplePlaying(), playing);
    // A bad index must not create, replace or destroy a voice.
    EXPECT_EQ(file->engine()->sourceVoiceCount(), blocks.empty() ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, PlaybackBadIndex,
                         testing::Values(BadIndexCase{"EmptyArchive", 0, 0}, BadIndexCase{"IndexIsCount", 2, 2},
                                         BadIndexCase{"LargestIndex", 2, 0xFFFFFFFFu}),
                         [](const testing::TestParamInfo<BadIndexCase>& p) { return p.param.name; });

TEST_F(Playback, EachPlayReplacesTheVoiceAndImage)
{
    loadTones({2.0, 2.0});
    file->playSample(0, false);
    // Playing the same index twice still replaces the voice: the engine never holds more than one
    // source voice here.
    file->playSample(1, false);
    file->playSample(1, false);
    EXPECT_EQ(file->engine()->sourceVoiceCount(), 1u);
    EXPECT_TRUE(file->isSamplePlaying());
}

// The audio thread reads the image until its voice is destroyed, so the image
// may only go once the voice has.
TEST_F(Playback, ImageOutlivesItsVoice)
{
    loadTones({2.0, 2.0});
    file->playSample(0, false);
    const std::uint8_t* first = file->playImageData();
    std::vector<const std::uint8_t*> imageAtDestroy;
    // The hook runs during a voice's destroy. It records which image is current at that moment,
    // and that must still be the image the dying voice reads.
    file->engine()->setVoiceDestroyedHook([&] { imageAtDestroy.push_back(file->playImageData()); });

    file->playSample(1, false);
    ASSERT_EQ(imageAtDestroy.size(), 1u);
    EXPECT_EQ(imageAtDestroy[0], first);

    const std::uint8_t* second = file->playImageData();
    // stop destroys the voice, so the hook fires a second time, but the image is kept.
    file->stopSample();
    ASSERT_EQ(imageAtDestroy.size(), 2u);
    EXPECT_EQ(imageAtDestroy[1], second);
    EXPECT_EQ(file->playImageData(), second) << "stop keeps the image";
}

TEST_F(Playback, StopAtAnyTime)
{
    // Stopping with no voice does nothing, even when repeated.
    file->stopSample();
    file->stopSample();
    EXPECT_FALSE(file->hasSourceVoice());

    loadTones({0.05});
    file->playSample(0, false);
    const std::uint8_t* image = file->playImageData();
    ASSERT_TRUE(test::waitFor([&] { return !file->isSamplePlaying(); }));
    // After a sound ends by itself its voice remains; stop is what destroys it.
    file->stopSample();
    file->stopSample();
    EXPECT_FALSE(file->hasSourceVoice());
    EXPECT_FALSE(file->isSamplePlaying());
    EXPECT_EQ(file->playImageData(), image);
    EXPECT_EQ(file->engine()->sourceVoiceCount(), 0u);
}

TEST_F(Playback, StopSilencesAPlayingSample)
{
    loadTones({2.0});
    file->playSample(0, false);
    ASSERT_TRUE(file->isSamplePlaying());
    file->stopSample();
    EXPECT_FALSE(file->isSamplePlaying());
    EXPECT_EQ(file->engine()->sourceVoiceCount(), 0u);
}

// The dummy device keeps time by its periods alone; the position must follow
// the sample's own rate, not the output's, and run to the sample's end.
TEST_F(Playback, PositionRunsAtTheSampleRateToTheEnd)
{
    EXPECT_FALSE(file->playingPosition()) << "nothing played yet";
    constexpr double kSeconds = 0.8;
    loadTones({0.05, kSeconds});
    file->playSample(1, false);
    const std::optional<PlayPosition> started = file->playingPosition();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->sample, 1u);
    // kRate / 20 is 1102 frames, or 50 ms: the position must start near zero.
    EXPECT_LT(started->frame, kRate / 20) << "heard before the device could play it";

    // The dummy device keeps its own pace, slower than the clock on a busy
    // machine: the position must keep the device's pace at the sample's rate.
    const int outputRate = file->outputVoice()->format().rate;
    const int period = file->outputVoice()->format().periodFrames;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::uint64_t periods1 = file->engine()->periodsMixed();
    const std::optional<PlayPosition> p1 = file->playingPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::uint64_t periods2 = file->engine()->periodsMixed();
    const std::optional<PlayPosition> p2 = file->playingPosition();
    ASSERT_TRUE(p1 && p2);
    // Device time is periods times period frames over the output rate. For example, 20 periods ×
    // 480 / 48000 gives 0.2 s. Frames gained over that time must be within 10% of 22050 per
    // second.
    const double deviceSeconds = static_cast<double>((periods2 - periods1) * static_cast<std::uint64_t>(period)) /
                                 outputRate;
    const double rate = static_cast<double>(p2->frame - p1->frame) / deviceSeconds;
    EXPECT_NEAR(rate, kRate, kRate * 0.1);

    std::uint64_t last = p2->frame;
    // Polls until the position disappears, checking on each reading that it never goes backwards.
    ASSERT_TRUE(test::waitFor([&] {
        const std::optional<PlayPosition> p = file->playingPosition();
        if (p) {
            EXPECT_GE(p->frame, last) << "the position went back";
            last = p->frame;
        }
        return !p;
    }));
    // The last reading may come late on a busy machine; it must still be near the end.
    EXPECT_GT(last, static_cast<std::uint64_t>(kSeconds * kRate * 0.8)) << "ended before the sound did";
    EXPECT_FALSE(file->isSamplePlaying());

    file->playSample(1, false);
    ASSERT_TRUE(file->playingPosition());
    file->stopSample();
    EXPECT_FALSE(file->playingPosition()) << "a stopped sample is not heard";
}

// The sound reads only the private image: it plays on, whole, whatever
// happens to the archive meanwhile.
TEST_F(Playback, ArchiveMayChangeWhileASamplePlays)
{
    loadTones({0.3, 0.1});
    const std::uint32_t size = file->getSampleSize(0);
    file->playSample(0, false);
    // Wait until the voice has taken bytes, so the archive changes below happen mid-sound.
    ASSERT_TRUE(test::waitFor([&] { return file->currentVoice()->bytesConsumed() > 0; }));

    file->removeSample(1);
    file->moveSampleDown(0);
    file->clearSamples();
    // Loads a block with the junk chunk code, then clears the archive again. The voice still plays
    // from its own image.
    test::loadBlocks(*file, {toneBlock(0.05, kCodeJunk)});
    file->clearSamples();
    EXPECT_TRUE(file->isSamplePlaying());

    ASSERT_TRUE(test::waitFor([&] { return !file->isSamplePlaying(); }));
    // The whole of sample 0's data is consumed even though the archive no longer holds it.
    EXPECT_EQ(file->currentVoice()->bytesConsumed(), size);
}

// A format the engine cannot play: the new image stays, nothing plays, and
// the sound before it has ended all the same.
TEST_F(Playback, RefusedFormatStillEndsThePreviousSound)
{
    PcmFormat twelveBits = test::pcm16Mono(kRate);
    // 12 bits is refused by isPlayableFormat, as in the engine's format cases. The image for
    // sample 1 is still built.
    twelveBits.bitsPerSample = 12;
    test::loadBlocks(*file, {toneBlock(2.0), test::block(twelveBits, kCodeData, std::vector<std::uint8_t>(64, 1))});
    file->playSample(0, false);
    const std::uint8_t* before = file->playImageData();
    ASSERT_TRUE(file->isSamplePlaying());

    file->playSample(1, false);
    // The refused play has destroyed the earlier voice and made no new one.
    EXPECT_FALSE(file->hasSourceVoice());
    EXPECT_FALSE(file->isSamplePlaying());
    EXPECT_EQ(file->engine()->sourceVoiceCount(), 0u);
    ASSERT_NE(file->playImageData(), nullptr);
    EXPECT_NE(file->playImageData(), before);
}

class PlaybackLoopFlag : public Playback, public testing::WithParamInterface<bool> {};

TEST_P(PlaybackLoopFlag, PlaysOnceEitherWay)
{
    loadTones({0.1});
    // The loop flag is passed as true and as false; either way the sound plays once.
    file->playSample(0, GetParam());
    EXPECT_TRUE(file->isSamplePlaying());
    ASSERT_TRUE(test::waitFor([&] { return !file->isSamplePlaying(); }));
    const std::uint64_t consumed = file->currentVoice()->bytesConsumed();
    const std::uint64_t periods = file->engine()->periodsMixed();
    // More than three periods after the end, the consumed byte count has not moved, so the voice
    // has not looped.
    ASSERT_TRUE(test::waitFor([&] { return file->engine()->periodsMixed() > periods + 3; }));
    EXPECT_EQ(file->currentVoice()->bytesConsumed(), consumed);
    EXPECT_FALSE(file->isSamplePlaying());
}

INSTANTIATE_TEST_SUITE_P(Loop, PlaybackLoopFlag, testing::Bool());

TEST_F(Playback, PlayBufferIsTheSampleBlock)
{
    loadTones({0.1, 0.2});
    // The play buffer is the sample's own block data. Index 2 is one past the two samples, so it
    // gets null.
    EXPECT_EQ(file->getSamplePlayBuffer(1), file->sample(1)->block().data());
    EXPECT_EQ(file->getSamplePlayBuffer(2), nullptr);
}

TEST_F(Playback, DestroyedWhilePlaying)
{
    loadTones({2.0});
    file->playSample(0, false);
    ASSERT_TRUE(test::waitFor([&] { return file->currentVoice()->bytesConsumed() > 0; }));
    // The file is released while its voice is still mixing a 2 s tone.
    file.reset(); // ends the sound, then frees the image: the sanitizers judge this
}

} // namespace
} // namespace sbf
