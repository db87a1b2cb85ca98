// export-all followed by create: what comes back, byte for byte.
#include "fixtures.h"
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace tooltest {
namespace {

// Sizes across the 32-byte rounding, odd ones, and more than ten samples so
// that "Sample 10" has to come after "Sample 9".
const std::vector<std::size_t> kSizes = {100, 32, 33, 8, 1000, 31, 64, 65, 2, 4097, 12, 640, 9};

TEST(RoundTrip, ArchiveBuiltFromCanonicalWavsComesBackByteIdentical)
{
    TempDir dir;
    std::vector<std::string> args = {"create", dir / "original.sbf"};
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        // Two bytes of audio make a WAV file too short to import; give those more.
        const Bytes samples = audio(std::max<std::size_t>(kSizes[i], 8), static_cast<std::uint8_t>(i));
        writeFile(dir / ("in" + std::to_string(i) + ".wav"), canonicalWav(samples, {.sampleRate = static_cast<std::uint32_t>(8000 * (1 + i % 3))}));
        args.push_back(dir / ("in" + std::to_string(i) + ".wav"));
    }
    ASSERT_EQ(runTool(args).status, 0);

    ASSERT_EQ(runTool({"export-all", dir / "original.sbf", dir / "wavs"}).status, 0);
    const RunResult create = runTool({"create", dir / "rebuilt.sbf", dir / "wavs"});

    ASSERT_EQ(create.status, 0) << create.err;
    EXPECT_EQ(readFile(dir / "rebuilt.sbf"), readFile(dir / "original.sbf"));
    EXPECT_EQ(runTool({"list", dir / "rebuilt.sbf"}).out, runTool({"list", dir / "original.sbf"}).out);
}

TEST(RoundTrip, CleanArchiveOfImportedSamplesComesBackByteIdentical)
{
    TempDir dir;
    std::vector<Bytes> blocks;
    for (std::size_t i = 0; i < kSizes.size(); ++i)
        blocks.push_back(block(audio(std::max<std::size_t>(kSizes[i], 8), static_cast<std::uint8_t>(i + 40))));
    writeFile(dir / "a.sbf", concat(blocks));

    ASSERT_EQ(runTool({"export-all", dir / "a.sbf", dir / "wavs"}).status, 0);
    ASSERT_EQ(runTool({"create", dir / "b.sbf", dir / "wavs"}).status, 0);

    EXPECT_EQ(readFile(dir / "b.sbf"), concat(blocks));
}

TEST(RoundTrip, ForeignChunkCodesAndJunkDoNotComeBack)
{
    // What is rebuilt is each sample's format and audio, in the clean form:
    // bytes between blocks are gone, and a sample whose chunk code was not
    // "data" comes back as DATA with 01 00 00 00 for its first four audio
    // bytes, as its exported WAV file holds them.
    TempDir dir;
    const Bytes samples = audio(100, 7);
    writeFile(dir / "a.sbf", concat({Bytes(9, 0xEE), block(audio(64, 6)), block(samples, {kJunk})}));

    ASSERT_EQ(runTool({"export-all", dir / "a.sbf", dir / "wavs"}).status, 0);
    ASSERT_EQ(runTool({"create", dir / "b.sbf", dir / "wavs"}).status, 0);

    Bytes mended = samples;
    std::copy_n(Bytes{1, 0, 0, 0}.begin(), 4, mended.begin());
    EXPECT_EQ(readFile(dir / "b.sbf"), concat({block(audio(64, 6)), block(mended)}));
}

} // namespace
} // namespace tooltest
