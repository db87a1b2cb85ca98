// Clips cut from synthetic sounds, changed the ways a game and a desktop
// change them, found in a folder of archives; and sounds not there, found in
// none.
#include "clip_audio.h"
#include "fingerprint_pass.h"
#include "folder_prints.h"
#include "resample.h"
#include "synthetic_sounds.h"
#include "workspace_index.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace sbftest;
namespace fp = sbf::fingerprint;

// Every archived sound is made and written at this rate. Clips for other rates are resampled from
// it.
constexpr int kRate = 22050;

// Where one seed's sound lives: the archive path relative to the folder, and its position among
// that archive's blocks.
struct Where {
    std::string archive;
    std::uint32_t index;
};

// Thirty sounds, 0.4 to 3 s, in three archives (one in a subfolder).
class PrintedFolder {
public:
    // Writes seeds 0 to 11 to a.sbf, 12 to 23 to sfx/b.sbf and 24 to 29 to c.sbf, and records each
    // seed's archive and position. The sfx folder must exist before writeFile. The index file is
    // only named here; update() builds it.
    PrintedFolder()
    {
        std::filesystem::create_directories(dir.path() / "sfx");
        const std::vector<std::pair<std::string, unsigned>> archives = {{"a.sbf", 0}, {"sfx/b.sbf", 12}, {"c.sbf", 24}};
        for (std::size_t a = 0; a < archives.size(); ++a) {
            std::vector<std::vector<float>> sounds;
            const unsigned first = archives[a].second;
            // An archive ends at the next archive's first seed, or at 30 for the last one. Each
            // seed 0..29 is written exactly once, so where[seed] lines up with the seed.
            const unsigned end = a + 1 < archives.size() ? archives[a + 1].second : 30;
            for (unsigned seed = first; seed < end; ++seed) {
                sounds.push_back(synthSound(seed, seconds(seed), kRate));
                where.push_back({archives[a].first, seed - first});
            }
            writeFile(dir / archives[a].first, archiveOf(sounds, kRate));
        }
        indexFile = dir / "index.sqlite";
    }

    // seed*37 % 27 gives 0..26, so lengths run from 0.4 to 3.0 s in tenths. Seed 27 gives 999 % 27
    // = 0, so 0.4 s, the whole clip of "wholeShortSound". Seed 5 gives 185 % 27 = 23, so 2.7 s.
    static double seconds(unsigned seed) { return 0.4 + (seed * 37 % 27) / 10.0; }

    // The fingerprint pass must be added before update() so the index stores prints. The folder
    // string kept afterwards is what findInFolder needs, so call this before find().
    void update()
    {
        fp::FingerprintPass pass;
        sbf::workspace::WorkspaceIndex index(dir.path().string(), {indexFile});
        index.addPass(pass);
        index.update();
        folder = index.folder();
    }

    // Brings the clip to the print rate, opens the postings kept with the index file and asks for
    // up to top matches. If either step fails, it records a test failure and returns no matches
    // instead of stopping the test.
    std::vector<fp::FoundSample> find(std::span<const float> clip, int rate, std::size_t top = 5)
    {
        std::string error;
        const auto sound = fp::toPrintRate(clip, static_cast<std::uint32_t>(rate), error);
        EXPECT_TRUE(sound) << error;
        const auto opened = fp::openPostings(indexFile, error);
        EXPECT_TRUE(opened.table) << error;
        if (!sound || !opened.table)
            return {};
        return fp::findInFolder(*opened.table, folder, *sound, top);
    }

    TempDir dir;
    std::string indexFile;
    std::string folder;
    std::vector<Where> where; // by seed
};

// One clip condition. The defaults give a clean clip at kRate with no gain change and nothing
// mixed in.
struct ClipCase {
    const char* name;
    unsigned seed;
    double start;   // seconds into the sound; negative: lead-in before it
    double seconds;
    int rate = kRate;
    double gainDb = 0.0;
    int mixMusicDb = 99;  // music this far under the clip; 99: none
    int mixEffectDb = 99; // another effect, not in the folder
};

class FoundClip : public ::testing::TestWithParam<ClipCase> {};

// Prints the folder, remakes the sound at the case's rate, and cuts, mixes and scales the clip.
// The best match must name the right archive and block, start within 0.1 s of the cut and score
// above zero, and later scores must not rise.
TEST_P(FoundClip, NamesItsSampleAndWhereItStarts)
{
    const ClipCase& c = GetParam();
    PrintedFolder folder;
    folder.update();
    // At another rate the archived sound itself is resampled, as a game or a
    // desktop does (libsoxr through the conversion layer, not our own path).
    std::vector<float> sound = synthSound(c.seed, PrintedFolder::seconds(c.seed), kRate);
    // Resampling comes before slicing, so start and seconds are measured at c.rate.
    if (c.rate != kRate) {
        std::vector<float> resampled;
        std::string error;
        ASSERT_EQ(sbf::convert::resample(sound, kRate, static_cast<std::uint32_t>(c.rate), resampled, error, {}),
                  sbf::convert::ResampleResult::Done)
            << error;
        sound = std::move(resampled);
    }
    std::vector<float> clip;
    // A negative start puts -start*rate zeros first, then the first seconds+start seconds of the
    // sound. For -0.5 s and 2.0 s at 22050 that is 11025 zeros, then up to 1.5 s of sound (seed 11
    // is only 0.6 s long).
    if (c.start < 0) {
        clip.assign(static_cast<std::size_t>(-c.start * c.rate), 0.0f);
        const auto rest = slice(sound, c.rate, 0.0, c.seconds + c.start);
        clip.insert(clip.end(), rest.begin(), rest.end());
    } else {
        clip = slice(sound, c.rate, c.start, c.seconds);
    }
    // The music uses seed+500 and the effect seed+900, both outside 0..29, so neither is in the
    // folder.
    if (c.mixMusicDb != 99)
        clip = mixAt(clip, synthMusic(c.seed + 500, c.seconds, c.rate), c.mixMusicDb);
    if (c.mixEffectDb != 99)
        clip = mixAt(clip, synthSound(c.seed + 900, c.seconds, c.rate), c.mixEffectDb);
    // Gain comes last, so clamping to ±1 acts on the mixed clip. The +12 dB case is cut off at
    // full scale.
    applyGain(clip, c.gainDb);

    const auto found = folder.find(clip, c.rate);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].archive, folder.where[c.seed].archive);
    EXPECT_EQ(found[0].index, folder.where[c.seed].index);
    // With a lead-in the match still starts at the sound's beginning, so the expected offset is
    // the start clamped to 0.
    EXPECT_NEAR(found[0].offsetSeconds, std::max(0.0, c.start), 0.1);
    EXPECT_GT(found[0].score, 0.0);
    for (std::size_t i = 1; i < found.size(); ++i)
        EXPECT_LE(found[i].score, found[i - 1].score);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, FoundClip,
    ::testing::Values(ClipCase{"clean", 5, 0.3, 1.0}, ClipCase{"wholeShortSound", 27, 0.0, 0.4},
                      ClipCase{"halfSecond", 13, 0.5, 0.5}, ClipCase{"quieter12dB", 7, 0.2, 1.0, kRate, -12.0},
                      ClipCase{"louder12dBClipped", 8, 0.1, 2.0, kRate, 12.0},
                      ClipCase{"madeAt44100", 16, 0.25, 1.0, 44100}, ClipCase{"madeAt48000", 20, 0.6, 1.0, 48000},
                      ClipCase{"musicAtSameLevel", 3, 0.2, 2.0, kRate, 0.0, 0},
                      ClipCase{"otherEffectAtSameLevel", 27, 0.0, 2.0, kRate, 0.0, 99, 0},
                      ClipCase{"leadInBeforeTheSound", 11, -0.5, 2.0}),
    [](const ::testing::TestParamInfo<ClipCase>& p) { return p.param.name; });

// Seeds 1000 to 1019 are outside the printed 0..29. Music, one second of silence and an empty clip
// must also return nothing.
TEST(NotInFolder, SoundsThatAreNotThereMatchNothing)
{
    PrintedFolder folder;
    folder.update();
    std::size_t answered = 0;
    for (unsigned seed = 1000; seed < 1020; ++seed) {
        const auto clip = synthSound(seed, 2.0, kRate);
        if (!folder.find(clip, kRate).empty())
            ++answered;
    }
    EXPECT_EQ(answered, 0u);
    EXPECT_TRUE(folder.find(synthMusic(7, 2.0, kRate), kRate).empty());
    EXPECT_TRUE(folder.find(std::vector<float>(kRate, 0.0f), kRate).empty());
    EXPECT_TRUE(folder.find({}, kRate).empty());
}

} // namespace
