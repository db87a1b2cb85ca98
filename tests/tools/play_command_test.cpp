// play through SDL's silent "dummy" driver: it returns, and refuses what the
// other commands refuse.
#include "fixtures.h"
#include "tool_runner.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

namespace tooltest {
namespace {

using testing::HasSubstr;

RunOptions silent()
{
    RunOptions options;
    options.environment = {"SDL_AUDIODRIVER=dummy"};
    return options;
}

const RunOptions kSilent = silent();

class Play : public testing::Test {
protected:
    void SetUp() override
    {
        // 4410 bytes at 44100 bytes a second: a tenth of a second of sound.
        writeFile(archive, concat({block(audio(4410, 1)), block(audio(100, 2))}));
    }

    TempDir dir;
    const std::string archive = dir / "game.sbf";
};

TEST_F(Play, ReturnsWhenTheSampleHasPlayed)
{
    const RunResult r = runTool({"play", archive, "0"}, kSilent);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(Play, IndexOutOfRangeIsAnError)
{
    const RunResult r = runTool({"play", archive, "2"}, kSilent);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("sbftool: sample index 2 is out of range: " + archive + " (2 samples)\n"));
}

TEST_F(Play, DamagedArchiveSaysErrorLoading)
{
    writeFile(archive, header(0));
    const RunResult r = runTool({"play", archive, "0"}, kSilent);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("sbftool: Error Loading SBF File: " + archive));
}

} // namespace
} // namespace tooltest
