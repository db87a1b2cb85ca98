/*
 * Checks LoadWAVAudioInMemoryEx against RIFF WAVE images assembled from riff() and chunk().
 * Malformed images must give the expected error code and leave the result's fields as they were.
 * Well-formed images must yield pointers into the image itself at the offsets of the fmt body and
 * data body, and the data length. The last test feeds the reader the image that buildWavImage
 * makes from a block, for both a data and a JUNK chunk code.
 */
#include "wav_reader.h"

#include "audio_fixtures.h"
#include "byte_builders.h"
#include "byte_order.h"
#include "wav_image.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>
#include <vector>

namespace sbf::audio {
namespace {

using Bytes = std::vector<std::uint8_t>;

using sbftest::chunk;
using sbftest::putCode;
using sbftest::riff;

// Serialises a 22050 Hz 16-bit mono PCM format with the given tag, then resizes it to length. A
// shorter length cuts the body (14 is too short), and a longer one pads it with zeros (18, 40).
Bytes fmtBody(std::uint16_t tag = kFormatTagPcm, std::size_t length = PcmFormat::kSize)
{
    Bytes body(PcmFormat::kSize, 0);
    PcmFormat f = test::pcm16Mono(22050);
    f.formatTag = tag;
    f.writeTo(std::span<std::uint8_t, PcmFormat::kSize>(body.data(), PcmFormat::kSize));
    body.resize(length, 0);
    return body;
}

// Six bytes is an even length, so the data chunk needs no pad byte.
const Bytes kAudio = {1, 2, 3, 4, 5, 6};

// A 12-byte RIFF header, then an 8-byte fmt header and 16-byte body, then an 8-byte data header.
// This puts the fmt body at 20 and the audio at 44.
Bytes canonical()
{
    return riff({chunk("fmt ", fmtBody()), chunk("data", kAudio)});
}

// expected is the error code the reader must return for the image.
struct RefusedCase {
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
    std::string name;
    std::function<Bytes()> image;
    int expected;
};

class WavReaderRefuses : public testing::TestWithParam<RefusedCase> {};

// A refused image must leave audioBytes at its preset value and startAudio null.
TEST_P(WavReaderRefuses, ImageAndLeavesResultAlone)
{
    const Bytes image = GetParam().image();
    WAVData result;
    // Any value the reader would not write. It must still be there after the refusal.
    const std::uint32_t sentinel = 0xDEADBEEF;
    result.audioBytes = sentinel;
    EXPECT_EQ(LoadWAVAudioInMemoryEx(image, result), GetParam().expected);
    EXPECT_EQ(result.audioBytes, sentinel);
    EXPECT_EQ(result.startAudio, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, WavReaderRefuses,
    testing::Values(
        RefusedCase{"Empty", [] { return Bytes{}; }, kWavTruncated},
        RefusedCase{"ShorterThanRiffHeader",
                    [] {
                        Bytes b = canonical();
                        // 11 bytes is one short of the 12-byte RIFF header.
                        b.resize(11);
                        return b;
                    },
                    kWavTruncated},
        RefusedCase{"NotRiff", [] { return riff({chunk("fmt ", fmtBody()), chunk("data", kAudio)}, {}, "WAVE", "RIFX"); },
                    kWavMalformed},
        RefusedCase{"NotWave", [] { return riff({chunk("fmt ", fmtBody()), chunk("data", kAudio)}, {}, "AVI "); },
                    kWavMalformed},
        RefusedCase{"RiffLengthBelowFormCode", [] { return riff({chunk("fmt ", fmtBody()), chunk("data", kAudio)}, 3); },
                    kWavMalformed},
        RefusedCase{"CutOneByteShort",
                    [] {
                        Bytes b = canonical();
                        // Dropping the last byte leaves the data body one byte short of the length
                        // its header gives.
                        b.pop_back();
                        return b;
                    },
                    kWavTruncated},
        RefusedCase{"RiffLengthAllOnes",
                    [] { return riff({chunk("fmt ", fmtBody()), chunk("data", kAudio)}, 0xFFFFFFFFu); },
                    kWavTruncated},
        RefusedCase{"NoFormatChunk", [] { return riff({chunk("data", kAudio)}); }, kWavMissingChunk},
        RefusedCase{"NoDataChunk", [] { return riff({chunk("fmt ", fmtBody())}); }, kWavMissingChunk},
        RefusedCase{"FormatChunkTooShort", [] { return riff({chunk("fmt ", fmtBody(1, 14)), chunk("data", kAudio)}); },
                    kWavMalformed},
        RefusedCase{"FloatFormat", [] { return riff({chunk("fmt ", fmtBody(3)), chunk("data", kAudio)}); },
                    kWavNotPcm},
        RefusedCase{"ExtensibleFormat", [] { return riff({chunk("fmt ", fmtBody(0xFFFE, 40)), chunk("data", kAudio)}); },
                    kWavNotPcm},
        RefusedCase{"EmptyData", [] { return riff({chunk("fmt ", fmtBody()), chunk("data", {})}); }, kWavMalformed},
        RefusedCase{"DataPastRiffEnd",
                    [] { return riff({chunk("fmt ", fmtBody()), chunk("data", kAudio, 7, false)}); },
                    kWavTruncated},
        RefusedCase{"DataLengthAllOnes",
                    [] { return riff({chunk("fmt ", fmtBody()), chunk("data", kAudio, 0xFFFFFFFFu)}); },
                    kWavTruncated},
        RefusedCase{"SkippedChunkPastRiffEnd",
                    [] { return riff({chunk("LIST", {1, 2}, 0x10000), chunk("fmt ", fmtBody()), chunk("data", kAudio)}); },
                    kWavTruncated},
        // The data chunk stands in the image but outside the RIFF chunk.
        RefusedCase{"DataOutsideRiff",
                    [] {
                        // The data chunk is appended after the end given by the RIFF length, so
                        // the reader must not find it.
                        Bytes b = riff({chunk("fmt ", fmtBody())});
                        const Bytes data = chunk("data", kAudio);
                        b.insert(b.end(), data.begin(), data.end());
                        return b;
                    },
                    kWavMissingChunk},
        // The RIFF body ends four bytes into what would be the data header.
        RefusedCase{"HalfAChunkHeader",
                    [] {
                        Bytes b = riff({chunk("fmt ", fmtBody())});
                        // Appends the four code bytes without a length field.
                        putCode(b, "data");
                        // The RIFF length counts everything after its own 8-byte header, so the
                        // body now ends right after "data".
                        writeU32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
                        return b;
                    },
                    kWavMissingChunk},
        // Without its pad byte an odd chunk puts the next header one byte
        // early; read where RIFF says it is, it runs past the end.
        RefusedCase{"OddChunkWithoutPad",
                    [] { return riff({chunk("LIST", {1, 2, 3}, 3, false), chunk("fmt ", fmtBody()), chunk("data", kAudio)}); },
                    kWavTruncated}),
    [](const testing::TestParamInfo<RefusedCase>& p) { return p.param.name; });

struct AcceptedCase {
    friend void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.name; }
    std::string name;
    std::function<Bytes()> image;
    // The byte offsets of the fmt body and the data body that the result must point at.
    std::size_t fmtOffset;
    std::size_t dataOffset;
};

class WavReaderAccepts : public testing::TestWithParam<AcceptedCase> {};

TEST_P(WavReaderAccepts, PointsIntoTheImage)
{
    const Bytes image = GetParam().image();
    WAVData result;
    ASSERT_EQ(LoadWAVAudioInMemoryEx(image, result), kWavOk);
    // wfx must point into the image passed in.
    EXPECT_EQ(result.wfx, image.data() + GetParam().fmtOffset);
    EXPECT_EQ(result.startAudio, image.data() + GetParam().dataOffset);
    EXPECT_EQ(result.audioBytes, kAudio.size());
    // None of these images carries anything that sets a loop or a seek table.
    EXPECT_EQ(result.loopLength, 0u);
    EXPECT_EQ(result.seek, nullptr);
}

// The expected offsets are worked from the layout. An 18-byte fmt body moves the data body to 20 +
// 18 + 8 = 46. A 3-byte LIST chunk plus its pad puts fmt at 32 and data at 56. Data first puts its
// body at 20 and the fmt body at 20 + 6 + 8 = 34.
INSTANTIATE_TEST_SUITE_P(
    WellFormed, WavReaderAccepts,
    testing::Values(
        AcceptedCase{"Canonical", canonical, 20, 44},
        AcceptedCase{"ExtendedFormatChunk",
                     [] { return riff({chunk("fmt ", fmtBody(kFormatTagPcm, 18)), chunk("data", kAudio)}); }, 20, 46},
        AcceptedCase{"PaddedOddChunkFirst",
                     [] { return riff({chunk("LIST", {1, 2, 3}), chunk("fmt ", fmtBody()), chunk("data", kAudio)}); }, 32,
                     56},
        AcceptedCase{"DataBeforeFormat", [] { return riff({chunk("data", kAudio), chunk("fmt ", fmtBody())}); }, 34, 20},
        // The first of each wins.
        AcceptedCase{"DuplicateChunks",
                     [] {
                         // If the later chunks were taken, the float tag would give kWavNotPcm,
                         // and {9, 9} would give 2 audio bytes.
                         return riff({chunk("fmt ", fmtBody()), chunk("data", kAudio), chunk("fmt ", fmtBody(3)),
                                      chunk("data", {9, 9})});
                     },
                     20, 44},
        AcceptedCase{"BytesAfterRiff",
                     [] {
                         Bytes b = canonical();
                         // Bytes past the RIFF length are ignored, so the offsets stay as in the
                         // canonical image.
                         b.insert(b.end(), 5, 0xAA);
                         return b;
                     },
                     20, 44}),
    [](const testing::TestParamInfo<AcceptedCase>& p) { return p.param.name; });

// The image playback builds (export's image) reads back as its own format and data.
TEST(WavReader, ReadsThePlayImageOfABlock)
{
    const Bytes data = test::toBytes(test::tone(440, 0.01, 22050, 0.5));
    // Both codes must yield the same readable image, so a JUNK code in the block does not stop the
    // image reading back.
    for (const std::uint32_t code : {fourCC("data"), fourCC("JUNK")}) {
        const Bytes b = test::block(test::pcm16Mono(22050), code, data);
        // The image is sized by wavImageLength for this data length, and buildWavImage must fill
        // it exactly.
        Bytes image(*wavImageLength(static_cast<std::uint32_t>(data.size())), 0);
        ASSERT_EQ(buildWavImage(b, image), image.size());

        WAVData result;
        ASSERT_EQ(LoadWAVAudioInMemoryEx(image, result), kWavOk);
        // The built image has the canonical layout: fmt body at 20, audio at 44.
        EXPECT_EQ(result.wfx, image.data() + 20);
        EXPECT_EQ(result.startAudio, image.data() + 44);
        EXPECT_EQ(result.audioBytes, data.size());
        // The first 16 bytes at wfx must parse back to the block's rate and bit depth.
        const PcmFormat f = PcmFormat::parse(std::span<const std::uint8_t, PcmFormat::kSize>(result.wfx, 16));
        EXPECT_EQ(f.sampleRate, 22050u);
        EXPECT_EQ(f.bitsPerSample, 16u);
    }
}

} // namespace
} // namespace sbf::audio
