// Sizes claimed by a file are untrusted: a block that cannot be allocated
// fails the load or the import cleanly instead of ending the program.
#include "byte_builders.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SBF_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SBF_SANITIZED 1
#endif
#endif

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

// Runs in a child process, whose address space is capped well below the
// gigabyte the files claim.
bool refusesBlocksBeyondMemory()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = addressSpaceBytes() + (256u << 20);
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        return false;

    sbf::SbfArchive archive;
    const Bytes archiveBytes = concat({block(100), header({.size = 1u << 30})});
    sbf::MemorySource archiveSource(archiveBytes);
    if (archive.loadFrom(archiveSource) != 0 || archive.getSampleCount() != 1)
        return false;

    // A WAV file's claim costs nothing: only the audio present is taken.
    const Bytes wavBytes = wav({}, {{"data", pattern(16, 3), 1u << 30}});
    sbf::MemorySource wavSource(wavBytes);
    return archive.checkSample(wavSource) == 16 + 8 && archive.addSample(1, wavSource) == 16 &&
           archive.getSampleCount() == 2 && archive.getSampleOffset(0) == 0;
}
#endif

TEST(MemoryLimitDeathTest, BlockThatCannotBeAllocatedFailsCleanly)
{
#ifdef SBF_SANITIZED
    GTEST_SKIP() << "sanitizer runtimes reserve more address space than the cap allows";
#else
    EXPECT_EXIT(std::exit(refusesBlocksBeyondMemory() ? 0 : 1), ::testing::ExitedWithCode(0), "");
#endif
}

} // namespace
