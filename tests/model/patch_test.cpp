// Mod patches: a patch from A to B applied to A gives B byte for byte; a base
// changed elsewhere still takes it; collisions between patches are found and
// settled as asked; a damaged patch file is refused with its reason.
#include "archive_patch.h"
#include "byte_builders.h"
#include "patch_format.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

using namespace sbftest;

// Samples of distinct sizes and contents; s(i) is always the same block.
Bytes s(int i)
{
    // Sizes run 90 + 13*i and the second argument 0x10 + 7*i, so s(0) is block(90, 0x10) and s(3)
    // is block(129, 0x25); over 0 to 5 the six samples of kBase all differ in size.
    return block(static_cast<std::uint32_t>(90 + 13 * i), static_cast<std::uint8_t>(0x10 + 7 * i));
}

// New blocks no base holds.
Bytes fresh(int i)
{
    // Sizes run 61 + 17*i with second argument 0x90 + 5*i: fresh(0) is block(61, 0x90) and
    // fresh(1) is block(78, 0x95).
    return block(static_cast<std::uint32_t>(61 + 17 * i), static_cast<std::uint8_t>(0x90 + 5 * i));
}

// Blocks are joined back to back with nothing between them, so an archive built here holds exactly
// its listed blocks in order.
Bytes archiveOf(const std::vector<Bytes>& blocks)
{
    return concat(blocks);
}

// The usual base: sample indices the tests name, such as sample 2 or baseIndex 4, count positions
// in this list.
const std::vector<Bytes> kBase = {s(0), s(1), s(2), s(3), s(4), s(5)};

// Loads the given bytes in its constructor; a load that does not return -1, the value every
// successful load in these tests gives, is recorded as a test failure rather than stopping the
// test.
struct Loaded {
    sbf::SbfArchive archive;
    explicit Loaded(const Bytes& bytes)
    {
        sbf::MemorySource source(bytes);
        EXPECT_EQ(archive.loadFrom(source), -1);
    }
};

// Builds the patch that turns base into modded by loading both and comparing their blocks; if
// createPatch gives nothing, the failure is recorded and an empty ArchivePatch is returned so the
// caller can go on.
sbf::ArchivePatch makePatch(const Bytes& base, const Bytes& modded)
{
    Loaded a(base);
    Loaded b(modded);
    sbf::ArchiveBlocks blocksA(a.archive);
    sbf::ArchiveBlocks blocksB(b.archive);
    auto patch = sbf::createPatch(blocksA, blocksB);
    EXPECT_TRUE(patch.has_value());
    return patch ? *patch : sbf::ArchivePatch{};
}

// An archive with no samples is never saved and gives empty bytes, so an empty result stands both
// for a build that removed every sample and for one that was never run.
Bytes saved(const sbf::SbfArchive& archive)
{
    TempDir dir;
    const std::string path = dir / "out.sbf";
    if (archive.getSampleCount() == 0)
        return {};
    EXPECT_GT(archive.saveFile(path), 0);
    return readFile(path);
}

// result stays empty when executePlan reports an error; plan is kept in either case so tests can
// read its missing samples and conflicts.
struct Applied {
    sbf::PatchPlan plan;
    std::string error;
    Bytes result;
};

// Runs the steps in their needed order on one loaded target: planPatches matches the patches
// against the target's blocks, executePlan settles conflicts and missing samples under choices
// into an order or an error, and buildPatched rewrites the same archive the plan was made from.
Applied applyAll(const Bytes& target, const std::vector<sbf::ArchivePatch>& patches,
              const sbf::PatchChoices& choices = {})
{
    Applied applied;
    Loaded t(target);
    sbf::ArchiveBlocks blocks(t.archive);
    const auto plan = sbf::planPatches(blocks, patches);
    EXPECT_TRUE(plan.has_value());
    applied.plan = *plan;
    const auto execution = sbf::executePlan(*plan, patches, choices);
    applied.error = execution.error;
    // Nothing is built after a refusal, which is how the tests tell a refused apply from a written
    // one.
    if (execution.error.empty()) {
        EXPECT_TRUE(sbf::buildPatched(t.archive, patches, execution.order));
        applied.result = saved(t.archive);
    }
    return applied;
}

// The encoded patch decodes to the same bytes again.
sbf::ArchivePatch roundTrip(const sbf::ArchivePatch& patch)
{
    // Passing patches through the encoder and decoder means the tests apply what a patch file
    // carries, not the in-memory patch createPatch made.
    const auto bytes = sbf::encodePatch(patch);
    auto decoded = sbf::decodePatch(bytes);
    EXPECT_TRUE(decoded.patch.has_value()) << decoded.error;
    if (!decoded.patch)
        return {};
    // Re-encoding the decoded patch must give the same bytes, so no field is lost or altered by
    // decoding.
    EXPECT_EQ(sbf::encodePatch(*decoded.patch), bytes);
    return *decoded.patch;
}

// One base and the archive a mod made from it, named for what the mod did.
struct ExactCase {
    const char* name;
    Bytes base;
    std::vector<Bytes> modded; // saved clean, as sbftool and the editor save
    std::size_t newBlockBytes; // what the patch must store, and nothing more
};

// Lets test output name each case instead of printing its byte vectors.
void PrintTo(const ExactCase& c, std::ostream* os)
{
    *os << c.name;
}

class CreateThenApply : public testing::TestWithParam<ExactCase> {};

TEST_P(CreateThenApply, GivesTheModdedArchiveByteForByteStoringOnlyNewBlocks)
{
    const ExactCase& c = GetParam();
    const Bytes modded = archiveOf(c.modded);
    const sbf::ArchivePatch patch = roundTrip(makePatch(c.base, modded));
    // blockBytes holds stored block data only: moves, removals and duplicates cost nothing, while
    // Change stores fresh(0) and AddAtStartMiddleEnd all three fresh blocks.
    EXPECT_EQ(patch.blockBytes.size(), c.newBlockBytes);

    const Applied applied = applyAll(c.base, {patch});
    EXPECT_EQ(applied.error, "");
    EXPECT_TRUE(applied.plan.missing.empty());
    // The patch applied to the very base it was made from must give the modded archive exactly.
    EXPECT_EQ(applied.result, modded);
}

// The first length bytes; used to cut a block short as a file ending early would.
Bytes prefix(const Bytes& bytes, std::size_t length)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

// Three whole samples and the first 50 bytes of s(3), whose header claims more than the data
// holds.
const Bytes kCutOff = concat({s(0), s(1), s(2), prefix(s(3), 50)});
// What a load holds of the cut-off block, and a save writes: the rest as zeros.
Bytes padded(const Bytes& cut, std::size_t length)
{
    Bytes whole = cut;
    whole.resize(length, 0);
    return whole;
}
// s(3) as loaded from kCutOff; since CutOffLastBlockKept stores no new bytes, the patch must treat
// this padded form as the base's own sample 3, not as new data.
const Bytes kS3CutOff = padded(prefix(s(3), 50), s(3).size());

// In JunkBetweenBlocks and JunkAndCutOffAllAtOnce the modded archives hold no junk and the patch
// stores only the fresh blocks, so junk is neither kept nor paid for; DuplicateBlocks starts from
// three copies of s(1) and keeps three.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateThenApply,
    testing::Values(
        ExactCase{"Unchanged", archiveOf(kBase), kBase, 0},
        ExactCase{"Change", archiveOf(kBase), {s(0), s(1), fresh(0), s(3), s(4), s(5)}, fresh(0).size()},
        ExactCase{"ChangeFirstAndLast", archiveOf(kBase), {fresh(0), s(1), s(2), s(3), s(4), fresh(1)},
                  fresh(0).size() + fresh(1).size()},
        ExactCase{"AddAtStartMiddleEnd", archiveOf(kBase),
                  {fresh(0), s(0), s(1), s(2), fresh(1), s(3), s(4), s(5), fresh(2)},
                  fresh(0).size() + fresh(1).size() + fresh(2).size()},
        ExactCase{"RemoveFirstMiddleLast", archiveOf(kBase), {s(1), s(2), s(4)}, 0},
        ExactCase{"MoveToStartAndEnd", archiveOf(kBase), {s(5), s(1), s(2), s(3), s(4), s(0)}, 0},
        ExactCase{"Reverse", archiveOf(kBase), {s(5), s(4), s(3), s(2), s(1), s(0)}, 0},
        ExactCase{"AllAtOnce", archiveOf(kBase), {s(4), fresh(0), s(0), fresh(1), s(2), s(3), fresh(2)},
                  fresh(0).size() + fresh(1).size() + fresh(2).size()},
        ExactCase{"DuplicateBlocks", archiveOf({s(1), s(0), s(1), s(2), s(1)}), {s(1), s(2), s(1), s(1)}, 0},
        ExactCase{"JunkBetweenBlocks", concat({junk(5), s(0), junk(7), s(1), s(2), junk(3, 0xBB), s(3)}),
                  {s(0), fresh(0), s(2), s(3)}, fresh(0).size()},
        ExactCase{"CutOffLastBlockKept", kCutOff, {s(1), s(0), s(2), kS3CutOff}, 0},
        ExactCase{"CutOffLastBlockChanged", kCutOff, {s(0), s(1), s(2), fresh(3)}, fresh(3).size()},
        ExactCase{"JunkAndCutOffAllAtOnce", concat({junk(9), s(0), junk(4), s(1), s(2), prefix(s(3), 50)}),
                  {kS3CutOff, fresh(1), s(0), s(2)}, fresh(1).size()}),
    [](const testing::TestParamInfo<ExactCase>& p) { return std::string(p.param.name); });

// Four hundred samples of sizes 4000 to 4399, three replaced: the encoded patch must cost at least
// the three new blocks and at most 400 bytes beyond them, so unchanged samples are referred to
// rather than copied.
TEST(PatchSize, ThreeChangedSamplesOfAManyCostAboutTheirBlocks)
{
    std::vector<Bytes> base;
    for (int i = 0; i < 400; ++i)
        base.push_back(block(static_cast<std::uint32_t>(4000 + i), static_cast<std::uint8_t>(i)));
    std::vector<Bytes> modded = base;
    // Each replacement has size argument 4000 and second argument i + 1, unlike base[i] with size
    // 4000 + i, so all three count as new data and share one length.
    for (const std::size_t i : {7u, 200u, 399u})
        modded[i] = block(4000, static_cast<std::uint8_t>(i + 1));
    const auto bytes = sbf::encodePatch(makePatch(archiveOf(base), archiveOf(modded)));
    // Three times one replacement's length, since all three share modded[7]'s length.
    const std::size_t blocks = 3 * modded[7].size();
    // A fixed header, the three samples named and the digest: well under a block.
    EXPECT_LE(bytes.size(), blocks + 400);
    EXPECT_GE(bytes.size(), blocks);
}

TEST(PatchSize, ACutOffBlockClaimingGigabytesIsRefusedNotHeldInMemory)
{
    // A header claiming 0xF0000000 bytes follows s(0), with only 64 bytes of junk behind it.
    HeaderFields claim;
    claim.size = 0xF0000000u;
    const Bytes base = concat({s(0), header(claim), junk(64)});
    Loaded a(base);
    Loaded b(archiveOf({s(0)}));
    sbf::ArchiveBlocks blocksA(a.archive);
    sbf::ArchiveBlocks blocksB(b.archive);
    // createPatch gives nothing rather than reading the claimed size, and the base's ArchiveBlocks
    // records the refusal at the offset where the claiming header starts, right after s(0).
    EXPECT_FALSE(sbf::createPatch(blocksA, blocksB).has_value());
    EXPECT_EQ(blocksA.readFailure().error, sbf::WalkError::Refused);
    EXPECT_EQ(blocksA.readFailure().errorOffset, s(0).size());
}

// A base changed elsewhere: sample 0 gone, a new one at the front, sample 3
// moved to the end. The patch changes 2, removes 4, moves 5 to the start and
// adds a block after it.
TEST(ChangedBase, StillTakesThePatchFindingSamplesByTheirDigest)
{
    const Bytes base = archiveOf(kBase);
    const auto patch = makePatch(base, archiveOf({s(5), fresh(0), s(0), s(1), fresh(1), s(3)}));
    // Besides what the test's comment lists, other holds fresh(9), which neither archive of the
    // patch holds.
    const Bytes other = archiveOf({fresh(9), s(1), s(2), s(4), s(5), s(3)});

    const Applied applied = applyAll(other, {patch});
    EXPECT_EQ(applied.error, "");
    // fresh(9) stays ahead of s(1), the change lands on s(2) where other keeps it, s(4) is gone
    // and s(3) stays last; s(0), which the patch leaves alone, is absent without being reported.
    EXPECT_EQ(applied.result, archiveOf({s(5), fresh(0), fresh(9), s(1), fresh(1), s(3)}));
}

TEST(ChangedBase, WhatCannotBeFoundIsListedAndLeftOutOnlyWhenAsked)
{
    const auto patch = makePatch(archiveOf(kBase), archiveOf({s(0), s(1), fresh(0), s(3), s(5)}));
    // Sample 4, which the patch removes, is not there; sample 2 is, elsewhere.
    const Bytes other = archiveOf({s(2), s(0), s(1), s(3), s(5)});

    // Without partial the missing removal refuses the whole apply: it is listed with asAnchor
    // false, unlike the addition's neighbour in the next test, and nothing is written.
    const Applied refused = applyAll(other, {patch});
    ASSERT_EQ(refused.plan.missing.size(), 1u);
    EXPECT_EQ(refused.plan.missing[0].baseIndex, 4u);
    EXPECT_FALSE(refused.plan.missing[0].asAnchor);
    EXPECT_NE(refused.error, "");
    EXPECT_TRUE(refused.result.empty());

    sbf::PatchChoices partial;
    partial.partial = true;
    // With partial the removal is skipped and the change still lands on s(2) at the front of
    // other, found by its content.
    EXPECT_EQ(applyAll(other, {patch}, partial).result, archiveOf({fresh(0), s(0), s(1), s(3), s(5)}));
}

// The patch adds fresh(0) after s(1); with s(1) gone from the target, base sample 1 is reported
// missing with asAnchor set, as the place of the addition rather than a sample the patch acts on.
TEST(ChangedBase, AnAdditionWhoseNeighbourIsGoneIsMissingToo)
{
    const auto patch = makePatch(archiveOf(kBase), archiveOf({s(0), s(1), fresh(0), s(2), s(3), s(4), s(5)}));
    const Applied applied = applyAll(archiveOf({s(0), s(2), s(3), s(4), s(5)}), {patch});
    ASSERT_EQ(applied.plan.missing.size(), 1u);
    EXPECT_EQ(applied.plan.missing[0].baseIndex, 1u);
    EXPECT_TRUE(applied.plan.missing[0].asAnchor);
}

// A base holding a block twice, the patch changing its second copy: only
// the copy at the recorded position is changed. Elsewhere a copy is taken
// only when it can be no other sample; applied to its own result (the other
// copy still there) or to a target holding two copies elsewhere, the patch
// asks rather than change a sample the mod never changed.
TEST(ChangedBase, ABlockHeldTwiceIsChangedOnlyWhereThePatchRecordedIt)
{
    // Base holds s(0) at positions 0 and 2; the patch changes only the copy at position 2.
    const Bytes base = archiveOf({s(0), s(1), s(0), s(2)});
    const Bytes modded = archiveOf({s(0), s(1), fresh(0), s(2)});
    const auto patch = makePatch(base, modded);
    const struct {
        const char* name;
        Bytes target;
        Bytes result;  // empty: nothing is written
        Bytes partial; // with --partial
    } cases[] = {
        {"the base", base, modded, modded},
        {"its own result", modded, {}, modded},
        {"two copies, neither in place", archiveOf({fresh(9), s(0), s(1), s(0), s(2)}), {},
         archiveOf({fresh(9), s(0), s(1), s(0), s(2)})},
        {"the one copy elsewhere", archiveOf({s(1), s(0), s(2)}), archiveOf({s(1), fresh(0), s(2)}),
         archiveOf({s(1), fresh(0), s(2)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Applied applied = applyAll(c.target, {patch});
        EXPECT_EQ(applied.result, c.result);
        // A refusal here must come from exactly one missing entry, base sample 2, marked ambiguous
        // rather than simply absent.
        if (c.result.empty()) {
            ASSERT_EQ(applied.plan.missing.size(), 1u);
            EXPECT_TRUE(applied.plan.missing[0].ambiguous);
            EXPECT_EQ(applied.plan.missing[0].baseIndex, 2u);
        }
        // In the two refused cases the partial result is the target unchanged: the ambiguous
        // change is left out and the patch does nothing else.
        sbf::PatchChoices partial;
        partial.partial = true;
        EXPECT_EQ(applyAll(c.target, {patch}, partial).result, c.partial);
    }
}

// Two patches on one base, each doing one thing to sample 2.
struct ConflictCase {
    const char* name;
    std::vector<Bytes> first;
    std::vector<Bytes> second;
    // The action each patch's side must report for sample 2.
    sbf::PatchAction firstAction;
    sbf::PatchAction secondAction;
};

void PrintTo(const ConflictCase& c, std::ostream* os)
{
    *os << c.name;
}

// patches() makes patch 0 from first and patch 1 from second, both from kBase, so the sides name
// patch indices 0 and 1.
class Conflict : public testing::TestWithParam<ConflictCase> {
protected:
    std::vector<sbf::ArchivePatch> patches() const
    {
        return {makePatch(archiveOf(kBase), archiveOf(GetParam().first)),
                makePatch(archiveOf(kBase), archiveOf(GetParam().second))};
    }
};

TEST_P(Conflict, IsListedAndNothingBuiltByDefault)
{
    // By default a conflict stops the apply: one conflict at sample 2 with one side per patch, an
    // error, and nothing written.
    const Applied applied = applyAll(archiveOf(kBase), patches());
    ASSERT_EQ(applied.plan.conflicts.size(), 1u);
    const sbf::PatchConflict& conflict = applied.plan.conflicts[0];
    EXPECT_EQ(conflict.sample, 2u);
    ASSERT_EQ(conflict.sides.size(), 2u);
    EXPECT_EQ(conflict.sides[0].patches, std::vector<std::uint32_t>{0});
    EXPECT_EQ(conflict.sides[0].action, GetParam().firstAction);
    EXPECT_EQ(conflict.sides[1].patches, std::vector<std::uint32_t>{1});
    EXPECT_EQ(conflict.sides[1].action, GetParam().secondAction);
    EXPECT_NE(applied.error, "");
    EXPECT_TRUE(applied.result.empty());
}

TEST_P(Conflict, FirstLastAndChosenSidesGiveThatPatchsArchive)
{
    sbf::PatchChoices first;
    // First takes patch 0's side and Last patch 1's; since each patch touches only sample 2, the
    // result is that patch's whole modded archive.
    first.rule = sbf::ConflictRule::First;
    EXPECT_EQ(applyAll(archiveOf(kBase), patches(), first).result, archiveOf(GetParam().first));
    sbf::PatchChoices last;
    last.rule = sbf::ConflictRule::Last;
    EXPECT_EQ(applyAll(archiveOf(kBase), patches(), last).result, archiveOf(GetParam().second));
    // A choice per sample wins over the rule.
    sbf::PatchChoices chosen = last;
    // perSample maps a sample to the index of the patch whose side wins; 0 here overrides the Last
    // rule.
    chosen.perSample[2] = 0;
    EXPECT_EQ(applyAll(archiveOf(kBase), patches(), chosen).result, archiveOf(GetParam().first));
    sbf::PatchChoices keep;
    // kKeepBase keeps the base's sample 2 untouched, giving kBase back.
    keep.perSample[2] = sbf::kKeepBase;
    EXPECT_EQ(applyAll(archiveOf(kBase), patches(), keep).result, archiveOf(kBase));
}

using A = sbf::PatchAction;
// Every pairing of Change, Remove and Move on sample 2; moving s(2) to the front and moving it
// near the end count as different actions.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Conflict,
    testing::Values(
        ConflictCase{"ChangeAndChange", {s(0), s(1), fresh(0), s(3), s(4), s(5)},
                     {s(0), s(1), fresh(1), s(3), s(4), s(5)}, A::Change, A::Change},
        ConflictCase{"ChangeAndRemove", {s(0), s(1), fresh(0), s(3), s(4), s(5)}, {s(0), s(1), s(3), s(4), s(5)},
                     A::Change, A::Remove},
        ConflictCase{"RemoveAndMove", {s(0), s(1), s(3), s(4), s(5)}, {s(2), s(0), s(1), s(3), s(4), s(5)},
                     A::Remove, A::Move},
        ConflictCase{"MoveAndMoveElsewhere", {s(2), s(0), s(1), s(3), s(4), s(5)},
                     {s(0), s(1), s(3), s(4), s(2), s(5)}, A::Move, A::Move},
        ConflictCase{"ChangeAndMove", {s(0), s(1), fresh(0), s(3), s(4), s(5)},
                     {s(0), s(1), s(3), s(4), s(5), s(2)}, A::Change, A::Move}),
    [](const testing::TestParamInfo<ConflictCase>& p) { return std::string(p.param.name); });

TEST(Conflict, TheSameChangeByTwoPatchesIsNoConflictAndMadeOnce)
{
    // Two copies of one patch agree on every sample, so they form no conflict and the additions
    // are made once, not twice.
    const std::vector<Bytes> modded = {s(4), fresh(0), s(0), s(2), s(3), fresh(1)};
    const auto patch = makePatch(archiveOf(kBase), archiveOf(modded));
    const Applied applied = applyAll(archiveOf(kBase), {patch, patch});
    EXPECT_TRUE(applied.plan.conflicts.empty());
    EXPECT_EQ(applied.result, archiveOf(modded));
}

TEST(Conflict, PatchesTouchingDifferentSamplesMerge)
{
    // changes replaces sample 1; moves puts s(5) before s(3) and appends fresh(1); neither touches
    // the other's samples, so both apply with no choices.
    const auto changes = makePatch(archiveOf(kBase), archiveOf({s(0), fresh(0), s(2), s(3), s(4), s(5)}));
    const auto moves = makePatch(archiveOf(kBase), archiveOf({s(0), s(1), s(2), s(5), s(3), s(4), fresh(1)}));
    const Applied applied = applyAll(archiveOf(kBase), {changes, moves});
    EXPECT_EQ(applied.error, "");
    EXPECT_EQ(applied.result, archiveOf({s(0), fresh(0), s(2), s(5), s(3), s(4), fresh(1)}));
}

TEST(Conflict, AChoiceForASampleWithoutConflictIsRefused)
{
    const auto patch = makePatch(archiveOf(kBase), archiveOf({s(0), fresh(0), s(2), s(3), s(4), s(5)}));
    sbf::PatchChoices choices;
    // A choice for sample 3, which no conflict involves, is an error rather than being ignored.
    choices.perSample[3] = 0;
    EXPECT_NE(applyAll(archiveOf(kBase), {patch}, choices).error, "");
}

// Damaged patch files: each refused with a reason that says what is wrong.
struct Damage {
    const char* name;
    // Alters the encoded bytes of a good patch in place.
    std::function<void(Bytes&)> apply;
    bool redigest; // mend the digest, so the checks behind it are reached
    // Text the decoder's error must contain.
    const char* reason;
};

void PrintTo(const Damage& d, std::ostream* os)
{
    *os << d.name;
}

class DamagedPatch : public testing::TestWithParam<Damage> {};

TEST_P(DamagedPatch, IsRefusedWithItsReason)
{
    // The modded archive moves, removes and adds, so the encoded patch has block data and several
    // operations to damage.
    const std::vector<Bytes> modded = {s(4), fresh(0), s(0), s(2), s(3), fresh(1)};
    Bytes bytes = sbf::encodePatch(makePatch(archiveOf(kBase), archiveOf(modded)));
    GetParam().apply(bytes);
    // The last 32 bytes hold the SHA-256 of all bytes before them; with redigest it is recomputed
    // so a damaged field is refused by its own check rather than by the digest.
    if (GetParam().redigest && bytes.size() >= 32) {
        const auto digest = sbf::sha256(std::span(bytes).first(bytes.size() - 32));
        std::copy(digest.begin(), digest.end(), bytes.end() - 32);
    }
    const auto decoded = sbf::decodePatch(bytes);
    EXPECT_FALSE(decoded.patch.has_value());
    // Streaming the error on failure shows the actual reason next to the expected one.
    EXPECT_NE(decoded.error.find(GetParam().reason), std::string::npos) << decoded.error;
}

// Byte 8 carries the version, UnknownOperation steps from offset 76 in 72-byte strides counted by
// the u32 readU32 reads at 56, and FlippedAudioByte changes a byte just ahead of the 32-byte
// digest without redigest, so the digest check refuses it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPatch,
    testing::Values(
        Damage{"Empty", [](Bytes& b) { b.clear(); }, false, "not an SBF patch"},
        Damage{"NotAPatch", [](Bytes& b) { b[0] = 'X'; }, false, "not an SBF patch"},
        Damage{"CutInTheHeader", [](Bytes& b) { b.resize(40); }, false, "cut short"},
        Damage{"CutShort", [](Bytes& b) { b.resize(b.size() - 1); }, false, "cut short"},
        Damage{"BytesAfterItsEnd", [](Bytes& b) { b.push_back(0); }, false, "after its end"},
        Damage{"FlippedAudioByte", [](Bytes& b) { b[b.size() - 40] ^= 1; }, false, "do not match their SHA-256"},
        Damage{"NewerVersion", [](Bytes& b) { b[8] = 2; }, false, "version 2"},
        Damage{"HugeReferenceCount", [](Bytes& b) { b[59] = 0xFF; }, true, "promises more"},
        Damage{"HugeBlockBytes", [](Bytes& b) { b[75] = 0xFF; }, true, "promises more"},
        Damage{"UnknownOperation", [](Bytes& b) { b[76 + 72 * sbf::readU32(b, 56)] = 9; }, true, "unknown kind"},
        Damage{"CountsThatDoNotAddUp", [](Bytes& b) { b[52] ^= 1; }, true, "do not add up"}),
    [](const testing::TestParamInfo<Damage>& p) { return std::string(p.param.name); });

} // namespace
