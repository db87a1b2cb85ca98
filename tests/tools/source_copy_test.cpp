// export-all, unpack and move copy the audio from the archive's file instead
// of loading it, and create and pack write each block as it is ready: through
// the real program, what they write must be byte for byte what the model
// writes from a whole load of the same archive or files.
#include "archive_folder.h"
#include "fixtures.h"
#include "sample_audio.h"
#include "sample_file.h"
#include "sbf_archive.h"
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tooltest {
namespace {

struct ArchiveCase {
    const char* name;
    Bytes bytes;
};

void PrintTo(const ArchiveCase& c, std::ostream* os)
{
    *os << c.name;
}

Bytes withFill(Bytes block)
{
    std::fill(block.end() - 20, block.end(), std::uint8_t{0xAB});
    return block;
}

std::vector<ArchiveCase> archiveCases()
{
    const Bytes last = block(audio(500, 0x50), {kJunk});
    return {
        {"Tags", concat({block(audio(64, 0x10), {kJunk}), block(audio(31, 0x20), {kCue}),
                         block(audio(7, 0x30), {kNoCode}), block(audio(100, 0x40))})},
        {"JunkBetween", concat({sbftest::junk(9), block(audio(40, 0x11)), sbftest::junk(33),
                                block(audio(99, 0x21)), block(audio(2, 0x31)), sbftest::junk(12)})},
        {"CutOffLast", concat({block(audio(300, 0x12)), block(audio(51, 0x22)),
                               Bytes(last.begin(), last.begin() + 200)})},
        // Large enough that pack checks it in pieces and copies it from the
        // file; the mended code and the fill come from the manifest.
        {"LargeWithFill", concat({block(audio(40, 0x13)), withFill(block(audio((5u << 20) + 5, 0x23), {kJunk}))})},
    };
}

class CopiedFromTheFile : public testing::TestWithParam<ArchiveCase> {
protected:
    void SetUp() override
    {
        writeFile(archive, GetParam().bytes);
        sbf::MemorySource source(GetParam().bytes);
        ASSERT_EQ(whole.loadFrom(source), -1);
    }

    TempDir dir;
    const std::string archive = dir / "in.sbf";
    sbf::SbfArchive whole;
};

TEST_P(CopiedFromTheFile, MoveWritesWhatAWholeLoadSaves)
{
    const RunResult r = runTool({"move", archive, "0", "down", "-o", dir / "moved.sbf"});
    ASSERT_EQ(r.status, 0) << r.err;
    whole.moveSampleDown(0);
    ASSERT_GT(whole.saveFile(dir / "whole.sbf"), 0);
    EXPECT_EQ(readFile(dir / "moved.sbf"), readFile(dir / "whole.sbf"));
    EXPECT_EQ(readFile(archive), GetParam().bytes);
}

TEST_P(CopiedFromTheFile, ExportAllWritesWhatAWholeLoadExports)
{
    const RunResult r = runTool({"export-all", archive, dir / "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto files = listFolder(dir / "out");
    ASSERT_EQ(files.size(), whole.getSampleCount());
    for (std::uint32_t i = 0; i < whole.getSampleCount(); ++i) {
        const std::string name = "Sample " + std::to_string(i) + ".wav";
        ASSERT_TRUE(sbf::exportSampleFile(whole, i, dir / "one.wav").ok);
        EXPECT_EQ(readFile(dir / "out" + "/" + name), readFile(dir / "one.wav")) << name;
    }
}

TEST_P(CopiedFromTheFile, UnpackWritesWhatAWholeLoadUnpacks)
{
    const RunResult r = runTool({"unpack", archive, dir / "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With the loudness column the tool writes.
    ASSERT_TRUE(sbf::unpackArchive(whole, dir / "whole", {}, &sbf::convert::imageLoudness).ok);
    const auto files = listFolder(dir / "whole");
    ASSERT_EQ(listFolder(dir / "out"), files);
    for (const auto& name : files)
        EXPECT_EQ(readFile(dir / "out" + "/" + name), readFile(dir / "whole" + "/" + name)) << name;
}

TEST_P(CopiedFromTheFile, PackOfTheUnpackedFolderWritesWhatAWholeLoadSaves)
{
    ASSERT_EQ(runTool({"unpack", archive, dir / "out"}).status, 0);
    const RunResult r = runTool({"pack", dir / "out", dir / "packed.sbf"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GT(whole.saveFile(dir / "whole.sbf"), 0);
    EXPECT_EQ(readFile(dir / "packed.sbf"), readFile(dir / "whole.sbf"));
}

INSTANTIATE_TEST_SUITE_P(Archives, CopiedFromTheFile, testing::ValuesIn(archiveCases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// WAV files whose blocks take more than their audio: bytes after the data
// chunk become the fill, a file that ends early gives zeros, a placeholder
// length takes the frames present.
TEST(StreamedCreate, WritesWhatTheModelImports)
{
    using sbftest::Chunk;
    const std::vector<Bytes> files = {
        sbftest::canonicalWav(audio(64, 0x10)),
        sbftest::canonicalWav(audio(31, 0x20), sbftest::junk(40)),
        sbftest::wav(sbftest::WavFields{}, {Chunk{"LIST", sbftest::junk(7)}, Chunk{"data", audio(3, 0x30)}}),
        sbftest::wav(sbftest::WavFields{}, {Chunk{"data", audio(90, 0x40), 0x7FFFF000}}),
        sbftest::wav(sbftest::WavFields{}, {Chunk{"data", audio(20, 0x50), 200}}),
    };
    TempDir dir;
    sbf::SbfArchive model;
    std::vector<std::string> args = {"create", dir / "new.sbf"};
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = dir / ("in" + std::to_string(i) + ".wav");
        writeFile(path, files[i]);
        args.push_back(path);
        ASSERT_GT(model.addSample(model.getSampleCount(), path), 0) << i;
    }
    const RunResult r = runTool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GT(model.saveFile(dir / "model.sbf"), 0);
    EXPECT_EQ(readFile(dir / "new.sbf"), readFile(dir / "model.sbf"));
}

} // namespace
} // namespace tooltest
