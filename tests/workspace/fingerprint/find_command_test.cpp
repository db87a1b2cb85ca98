// sbftool find on folders made in the test: clips in other formats, rates
// and channel counts, sounds that are not there, and the exit statuses.
#include "byte_builders.h"
#include "synthetic_sounds.h"
#include "tone_files.h"
#include "tool_runner.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <regex>

namespace {

using namespace sbftest;
using tooltest::runTool;
// The rate of both archives and of the sounds made in SetUp.
constexpr int kRate = 22050;

std::vector<float> stereo(std::span<const float> mono)
{
    // Interleaves two channels: the left is the sample and the right is it at half amplitude. The
    // output is twice the input's length.
    std::vector<float> out;
    for (const float x : mono) {
        out.push_back(x);
        out.push_back(x * 0.5f);
    }
    return out;
}

struct Match {
    std::string archive;
    int index;
    double offset;
};

// The matches of each clip's array, in order.
std::vector<std::vector<Match>> parseJson(const std::string& out)
{
    std::vector<std::vector<Match>> clips;
    // Requires these exact keys, key order and spacing, and a "Sample N" label. An offset with a
    // sign or an exponent will not match, and such an object is silently left out.
    const std::regex object(R"re(\{"archive": "([^"]*)", "index": (\d+), "label": "Sample \d+", "offset_seconds": ([0-9.]+), "score": [0-9.]+\})re");
    std::size_t at = 0;
    // Each '[' opens one clip's array, which runs to the next ']'; this relies on match objects
    // containing no brackets.
    while ((at = out.find('[', at)) != std::string::npos) {
        const std::size_t end = out.find(']', at);
        const std::string array = out.substr(at, end - at);
        std::vector<Match> matches;
        for (std::sregex_iterator it(array.begin(), array.end(), object), last; it != last; ++it)
            matches.push_back({(*it)[1], std::stoi((*it)[2]), std::stod((*it)[3])});
        clips.push_back(matches);
        // The next search starts at this ']', so the following clip's '[' is found.
        at = end;
    }
    return clips;
}

class FindCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The nested folder makes relative archive paths such as "voices/speech.sbf".
        std::filesystem::create_directories(dir.path() / "game" / "voices");
        // Eight sounds of 1.5 s to 2.9 s (seed 7: 1.5 + 0.2 × 7), four per archive, so indexes run
        // 0–3 in each.
        for (unsigned seed = 0; seed < 8; ++seed)
            sounds.push_back(synthSound(seed, 1.5 + 0.2 * seed, kRate));
        writeFile(dir / "game/effects.sbf", archiveOf({sounds[0], sounds[1], sounds[2], sounds[3]}, kRate));
        writeFile(dir / "game/voices/speech.sbf", archiveOf({sounds[4], sounds[5], sounds[6], sounds[7]}, kRate));
    }

    std::vector<std::string> args(std::initializer_list<std::string> more)
    {
        // Builds "find <game folder>", then the given arguments, then "--index" with its path.
        std::vector<std::string> a = {"find", dir / "game"};
        a.insert(a.end(), more);
        a.insert(a.end(), {"--index", dir / "index"});
        return a;
    }

    TempDir dir;
    std::vector<std::vector<float>> sounds;
};

TEST_F(FindCommand, NamesEachClipsSampleInJson)
{
    // Sample 2 of the voices, cut 0.4 s in, at 48 kHz stereo FLAC.
    const auto voice = synthSound(6, 2.7, 48000);
    // Seed 6 and 2.7 s (1.5 + 0.2 × 6) recreate sounds[6], the third of speech.sbf's sounds 4–7,
    // hence index 2.
    ASSERT_TRUE(writeSound(dir / "voice.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2,
                           stereo(slice(voice, 48000, 0.4, 1.2))));
    // Seed 77 is in no archive, so this clip should find nothing.
    ASSERT_TRUE(writeSound(dir / "absent.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, synthSound(77, 1.5, kRate)));
    const auto result = runTool(args({dir / "voice.flac", dir / "absent.wav", "--format", "json"}));
    ASSERT_EQ(result.status, 0) << result.err;
    const auto clips = parseJson(result.out);
    ASSERT_EQ(clips.size(), 2u) << result.out;
    ASSERT_FALSE(clips[0].empty()) << result.out;
    EXPECT_EQ(clips[0][0].archive, "voices/speech.sbf");
    EXPECT_EQ(clips[0][0].index, 2);
    EXPECT_NEAR(clips[0][0].offset, 0.4, 0.1);
    EXPECT_TRUE(clips[1].empty()) << result.out;
    // The clip with no match prints an empty array on a line of its own.
    EXPECT_NE(result.out.find("\n[]\n"), std::string::npos) << result.out;
}

TEST_F(FindCommand, FollowsTheArchivesAsTheyChange)
{
    ASSERT_TRUE(writeSound(dir / "clip.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, slice(sounds[1], kRate, 0.2, 1.0)));
    auto result = runTool(args({dir / "clip.wav", "--format", "tsv"}));
    ASSERT_EQ(result.status, 0) << result.err;
    // TSV fields are tab-separated: archive, index, label.
    EXPECT_NE(result.out.find("\teffects.sbf\t1\tSample 1\t"), std::string::npos) << result.out;

    // The sound moves to the voices, at index 4; effects.sbf loses it.
    writeFile(dir / "game/effects.sbf", archiveOf({sounds[0], sounds[2], sounds[3]}, kRate));
    writeFile(dir / "game/voices/speech.sbf",
              archiveOf({sounds[4], sounds[5], sounds[6], sounds[7], sounds[1]}, kRate));
    result = runTool(args({dir / "clip.wav", "--format", "tsv"}));
    ASSERT_EQ(result.status, 0) << result.err;
    // sounds[1] is now the fifth sound of speech.sbf, hence index 4.
    EXPECT_NE(result.out.find("\tvoices/speech.sbf\t4\tSample 4\t"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("effects.sbf"), std::string::npos) << result.out;

    // Removed altogether: no match, and exit 0 all the same.
    writeFile(dir / "game/voices/speech.sbf", archiveOf({sounds[4], sounds[5], sounds[6], sounds[7]}, kRate));
    result = runTool(args({dir / "clip.wav"}));
    EXPECT_EQ(result.status, 0) << result.err;
    // With no --format given, a missing match prints "no match" and still exits 0.
    EXPECT_EQ(result.out, "no match\n");
}

TEST_F(FindCommand, ExitStatuses)
{
    ASSERT_TRUE(writeSound(dir / "clip.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, slice(sounds[3], kRate, 0.0, 1.0)));
    writeFile(dir / "notes.txt", {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'});
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // part of what standard error says
    };
    // Status 1 is for unreadable or missing inputs and status 2 for bad usage; each err is a
    // fragment to find in standard error.
    const std::vector<Case> cases = {
        {{dir / "notes.txt", dir / "clip.wav"}, 1, "notes.txt: "},
        {{dir / "missing.wav"}, 1, "missing.wav: No such file or directory"},
        {{}, 2, "name a clip to find"},
        {{dir / "clip.wav", "--top", "0"}, 2, "--top takes a count"},
        {{dir / "clip.wav", "--format", "xml"}, 2, "unknown format \"xml\""},
        {{dir / "clip.wav", "--listen", "2"}, 2, "not both"},
        {{"--listen", "soon"}, 2, "--listen takes seconds"},
        {{dir / "clip.wav", "--source", "x"}, 2, "--source names what --listen records"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> a = {"find", dir / "game"};
        a.insert(a.end(), c.args.begin(), c.args.end());
        a.insert(a.end(), {"--index", dir / "index"});
        const auto result = runTool(a);
        // Labels any failure with the case's arguments.
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
    // An unreadable clip does not keep the others from being searched.
    const auto result = runTool(args({dir / "notes.txt", dir / "clip.wav"}));
    // notes.txt fails, but clip.wav is still matched in the same run.
    EXPECT_NE(result.out.find("effects.sbf\tSample 3"), std::string::npos) << result.out;

    // --no-update before any index: said so, nothing made.
    const auto bare = runTool({"find", dir / "game", dir / "clip.wav", "--no-update", "--index", dir / "other"});
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.err.find("not been indexed"), std::string::npos) << bare.err;
    EXPECT_FALSE(fileExists(dir / "other"));
    EXPECT_FALSE(fileExists(dir / "other.prints"));

    // sbftool index takes the fingerprints too: find --no-update then works.
    ASSERT_EQ(runTool({"index", dir / "game", "--index", dir / "indexed"}).status, 0);
    const auto indexed = runTool({"find", dir / "game", dir / "clip.wav", "--no-update", "--index", dir / "indexed"});
    EXPECT_EQ(indexed.status, 0) << indexed.err;
    EXPECT_NE(indexed.out.find("effects.sbf\tSample 3"), std::string::npos) << indexed.out;
}

TEST_F(FindCommand, FolderThatIsNoFolder)
{
    ASSERT_TRUE(writeSound(dir / "clip.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, slice(sounds[3], kRate, 0.0, 1.0)));
    // The first positional argument is a file, not a folder, so it is refused before any index is
    // written.
    const auto result = runTool({"find", dir / "clip.wav", dir / "clip.wav", "--index", dir / "index"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("not a folder"), std::string::npos) << result.err;
    EXPECT_FALSE(fileExists(dir / "index"));
    EXPECT_FALSE(fileExists(dir / "index.prints"));
}

} // namespace
