// Samples made from decoded frames: the same block as importing a canonical
// WAV file of the same audio, and the same refusals.
#include "byte_builders.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace sbftest;

// Frames that reach both ends of the range and change sign, so a byte-order
// or sign slip shows.
std::vector<std::int16_t> frames(std::size_t count)
{
    // Frame i is (i × 7919 mod 65536) − 32768, except every fifth frame, which becomes 32767 when
    // i is odd and −32768 when i is even. For example, frame 0 is −32768, frame 1 is −24849 and
    // frame 5 is 32767.
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int value = static_cast<int>((i * 7919u) % 65536u) - 32768;
        out[i] = static_cast<std::int16_t>(i % 5 == 0 ? (i % 2 ? 32767 : -32768) : value);
    }
    return out;
}

Bytes littleEndian(const std::vector<std::int16_t>& audio)
{
    // Each frame goes through putU16 as its unsigned bit pattern, two bytes per frame.
    Bytes out;
    for (const std::int16_t frame : audio)
        putU16(out, static_cast<std::uint16_t>(frame));
    return out;
}

// The byte rate is rate × 2 because each frame is two bytes.
Bytes canonicalWavAt(std::uint32_t rate, const Bytes& audio)
{
    WavFields fields;
    fields.sampleRate = rate;
    fields.byteRate = rate * 2;
    return wav(fields, {{"data", audio}});
}

// Copies the block, so that comparisons do not depend on either archive staying alive.
Bytes blockOf(const sbf::SbfArchive& archive, std::uint32_t index)
{
    const auto bytes = archive.sample(index)->block();
    return Bytes(bytes.begin(), bytes.end());
}

struct DecodedCase {
    std::uint32_t rate;
    std::size_t frameCount;
};

void PrintTo(const DecodedCase& c, std::ostream* os)
{
    *os << c.frameCount << " frames at " << c.rate << " Hz";
}

class DecodedMatchesWav : public ::testing::TestWithParam<DecodedCase> {};

// The same frames are added once through a canonical WAV file and once directly. The return
// values, the block and the header fields must all match.
TEST_P(DecodedMatchesWav, SameBlockAndFields)
{
    const auto [rate, frameCount] = GetParam();
    const std::vector<std::int16_t> audio = frames(frameCount);
    const Bytes file = canonicalWavAt(rate, littleEndian(audio));

    sbf::SbfArchive fromWav;
    sbf::MemorySource source(file);
    sbf::SbfArchive fromFrames;
    const std::int32_t viaWav = fromWav.addSample(0, source);
    const std::int32_t viaFrames = fromFrames.addDecodedSample(0, audio, rate);
    ASSERT_EQ(viaFrames, viaWav);
    // With no frames, both paths refuse with 0 and add nothing.
    if (frameCount == 0) {
        EXPECT_EQ(viaWav, 0);
        EXPECT_EQ(fromFrames.getSampleCount(), 0u);
        return;
    }
    // The return value is the audio byte count, two per frame.
    ASSERT_EQ(viaWav, static_cast<std::int32_t>(frameCount * 2));
    EXPECT_EQ(blockOf(fromFrames, 0), blockOf(fromWav, 0));
    EXPECT_EQ(fromFrames.sample(0)->sampleRate, fromWav.sample(0)->sampleRate);
    EXPECT_EQ(fromFrames.sample(0)->byteRate, fromWav.sample(0)->byteRate);
    EXPECT_EQ(fromFrames.getType(0), fromWav.getType(0));
    EXPECT_EQ(fromFrames.getSampleLength(0), fromWav.getSampleLength(0));

    // Exporting gives back the file the audio came from; only the RIFF length
    // differs, as the export counts its eight trailing zero bytes.
    Bytes image(frameCount * 2 + 52, 0);
    // The export is the WAV file plus eight zero bytes. With 4 frames, for example, there are 8
    // audio bytes, the source file is 52 bytes and the export is 60 bytes.
    ASSERT_EQ(fromFrames.exportSample(0, image), image.size());
    image.resize(image.size() - 8);
    // Bytes 4 to 7 hold the RIFF length. Copying the file's value over the export's value masks
    // the one known difference.
    std::copy_n(file.begin() + 4, 4, image.begin() + 4);
    EXPECT_EQ(image, file);
}

// Includes the empty case handled above, alongside counts from 1 frame to 4097 frames.
INSTANTIATE_TEST_SUITE_P(Rates, DecodedMatchesWav,
                         ::testing::Values(DecodedCase{8000, 4}, DecodedCase{11025, 5}, DecodedCase{22050, 15},
                                           DecodedCase{22050, 16}, DecodedCase{44100, 17}, DecodedCase{48000, 1000},
                                           DecodedCase{96000, 4097}, DecodedCase{44100, 0}));

// A WAV file under 52 bytes is refused before its audio is looked at; audio
// that short arriving decoded still makes the block the same header rules give.
TEST(DecodedSample, AudioShorterThanTheSmallestImportableFile)
{
    // For 1 to 3 frames (2 to 6 audio bytes), the expected block is built by hand. The body is
    // zero-padded to 32 bytes, chunkLength and size are the audio byte count, and chunkWord is the
    // first four body bytes. With 1 frame, that word covers 2 audio bytes and 2 zeros.
    for (std::size_t frameCount = 1; frameCount <= 3; ++frameCount) {
        const Bytes audio = littleEndian(frames(frameCount));
        Bytes body = audio;
        body.resize(32, 0);
        HeaderFields fields;
        fields.sampleRate = 16000;
        fields.byteRate = 32000;
        fields.chunkLength = static_cast<std::uint32_t>(audio.size());
        fields.chunkWord = sbf::readU32(body, 0);
        fields.size = static_cast<std::uint32_t>(audio.size());
        const Bytes expected = concat({header(fields), body});

        sbf::SbfArchive archive;
        ASSERT_EQ(archive.addDecodedSample(0, frames(frameCount), 16000), static_cast<std::int32_t>(audio.size()));
        EXPECT_EQ(blockOf(archive, 0), expected) << frameCount << " frames";
    }
}

// Each refusal returns 0 and leaves the single existing sample and its block untouched.
TEST(DecodedSample, RefusesWhatNoCanonicalFileHolds)
{
    const std::vector<std::int16_t> audio = frames(10);
    struct Refusal {
        const char* why;
        std::uint32_t index;
        std::uint32_t rate;
    };
    // A rate of 0x80000000 makes rate × 2 overflow 32 bits. Index 2 is past a one-sample archive,
    // since only index 1 would append.
    for (const Refusal& r : {Refusal{"rate 0", 1, 0}, Refusal{"byte rate past 32 bits", 1, 0x80000000u},
                             Refusal{"index past the end", 2, 22050}}) {
        sbf::SbfArchive archive;
        ASSERT_GT(archive.addDecodedSample(0, frames(4), 22050), 0);
        const Bytes before = blockOf(archive, 0);
        EXPECT_EQ(archive.addDecodedSample(r.index, audio, r.rate), 0) << r.why;
        EXPECT_EQ(archive.getSampleCount(), 1u) << r.why;
        EXPECT_EQ(blockOf(archive, 0), before) << r.why;
    }
}

// After the third sample is inserted at index 1, the 256-byte block moves to index 2. Its offset
// becomes 96 + 64 = 160.
TEST(DecodedSample, InsertsWhereAskedAndRecomputesOffsets)
{
    sbf::SbfArchive archive;
    ASSERT_EQ(archive.addDecodedSample(0, frames(20), 22050), 40);  // block 96
    ASSERT_EQ(archive.addDecodedSample(1, frames(100), 22050), 200); // block 256
    ASSERT_EQ(archive.addDecodedSample(1, frames(1), 8000), 2);      // block 64
    EXPECT_EQ(archive.getSampleSize(1), 2u);
    EXPECT_EQ(archive.getSampleOffset(1), 96u);
    EXPECT_EQ(archive.getSampleOffset(2), 160u);
}

} // namespace
