// Sizes claimed by a file are untrusted: a block cut off by the end of the
// file costs memory for the bytes present only, an import that cannot be
// allocated fails cleanly, and per-sample overhead stays small.
#include "byte_builders.h"
#include "sample_file.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sys/resource.h>

#include "sanitized.h"

namespace {

using namespace sbftest;

#ifndef SBF_SANITIZED
std::uint64_t addressSpaceBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0)
            return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
    }
    return 0;
}

// Runs check in a child process whose address space is capped at what it
// has now plus allowance: far below what the files claim.
bool withinCap(std::uint64_t allowance, const std::function<bool()>& check)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = addressSpaceBytes() + allowance;
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    return check();
}

constexpr std::uint32_t kClaim = 24u << 20;

// 32 bytes claiming 4 GiB, and a file whose 24 MiB of zeros are written out
// without ever being held.
bool cutOffBlocksCostOnlyTheirBytes(const TempDir& dir)
{
    return withinCap(16u << 20, [&] {
        sbf::SbfArchive archive;
        if (archive.loadFile(dir / "claims.sbf") != -1 || archive.getSampleCount() != 1 ||
            archive.getSampleSize(0) != 0xFFFFFFC0u || archive.sample(0)->fullLength() != 0xFFFFFFE0u)
            return false;
        if (archive.loadFile(dir / "claims.sbf", sbf::LoadScope::headersOnly()) != -1 ||
            archive.getSampleSize(0) != 0xFFFFFFC0u)
            return false;
        return archive.loadFile(dir / "cut.sbf") == -1 && archive.saveFile(dir / "saved.sbf") > 0 &&
               sbf::exportSampleFile(archive, 1, dir / "saved.wav").ok;
    });
}
#endif

TEST(MemoryLimitDeathTest, CutOffBlocksCostOnlyTheirBytes)
{
#ifdef SBF_SANITIZED
    GTEST_SKIP() << "sanitizer runtimes reserve more address space than the cap allows";
#else
    TempDir dir;
    writeFile(dir / "claims.sbf", header({.size = 0xFFFFFFC0u}));
    const Bytes cut = concat({block(100), header({.size = kClaim}), pattern(10, 3)});
    writeFile(dir / "cut.sbf", cut);
    EXPECT_EXIT(std::exit(cutOffBlocksCostOnlyTheirBytes(dir) ? 0 : 1), ::testing::ExitedWithCode(0), "");

    Bytes expected = cut;
    expected.resize(160 + roundedBlockLength(kClaim), 0);
    EXPECT_EQ(readFile(dir / "saved.sbf"), expected);
    const Bytes image = readFile(dir / "saved.wav");
    ASSERT_EQ(image.size(), kClaim + 52);
    EXPECT_TRUE(std::equal(image.begin() + 44, image.begin() + 54, cut.begin() + 160 + 32));
    EXPECT_TRUE(std::all_of(image.begin() + 54, image.end(), [](std::uint8_t b) { return b == 0; }));
#endif
}

#ifndef SBF_SANITIZED
bool wavClaimsCostOnlyTheirBytes()
{
    return withinCap(256u << 20, [] {
        sbf::SbfArchive archive;
        const Bytes archiveBytes = block(100);
        sbf::MemorySource archiveSource(archiveBytes);
        if (archive.loadFrom(archiveSource) != -1)
            return false;
        const Bytes wavBytes = wav({}, {{"data", pattern(16, 3), 1u << 30}});
        sbf::MemorySource wavSource(wavBytes);
        // A WAV file's claim costs nothing: only the audio present is taken.
        return archive.checkSample(wavSource) == 16 + 8 && archive.addSample(1, wavSource) == 16 &&
               archive.getSampleCount() == 2 && archive.getSampleOffset(0) == 0;
    });
}

// The smallest blocks there are, one after another: the samples' bookkeeping
// must not outweigh the file.
bool smallBlocksCostAFewTimesTheFile()
{
    constexpr std::size_t kBlocks = 256 * 1024; // 16 MiB of 64-byte blocks
    const Bytes one = block(1);
    Bytes file;
    file.reserve(kBlocks * one.size());
    for (std::size_t i = 0; i < kBlocks; ++i)
        file.insert(file.end(), one.begin(), one.end());
    TempDir dir;
    writeFile(dir / "small.sbf", file);
    const std::uint64_t fileSize = file.size();
    Bytes().swap(file);
    return withinCap(3 * fileSize, [&] {
        sbf::SbfArchive archive;
        return archive.loadFile(dir / "small.sbf") == -1 && archive.getSampleCount() == kBlocks;
    });
}
#endif

struct CapCase {
    const char* name;
    bool (*run)();
};

class MemoryLimitDeathTest : public ::testing::TestWithParam<CapCase> {};

TEST_P(MemoryLimitDeathTest, StaysWithinTheCap)
{
#ifdef SBF_SANITIZED
    GTEST_SKIP() << "sanitizer runtimes reserve more address space than the cap allows";
#else
    EXPECT_EXIT(std::exit(GetParam().run() ? 0 : 1), ::testing::ExitedWithCode(0), "");
#endif
}

#ifdef SBF_SANITIZED
bool notRun()
{
    return true;
}
#define CAP_CASE(name, fn) CapCase{name, notRun}
#else
#define CAP_CASE(name, fn) CapCase{name, fn}
#endif

INSTANTIATE_TEST_SUITE_P(Cases, MemoryLimitDeathTest,
                         ::testing::Values(CAP_CASE("WavClaimBeyondMemory", wavClaimsCostOnlyTheirBytes),
                                           CAP_CASE("SmallBlocks", smallBlocksCostAFewTimesTheFile)),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
