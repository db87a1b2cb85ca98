#pragma once
// Mod patches: made from a base archive and its modded copy, applied, several
// at once, to the base or to another version of it. Three steps, so that a
// front end can show what it is about to do: createPatch; planPatches (finds
// each sample a patch names, lists what is missing and where patches
// collide); executePlan with a choice per collision, then buildPatched.
// Nothing here prints or writes a file.
#include "byte_source.h"
#include "patch_format.h"
#include "sbf_archive.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sbf {

// The blocks of a loaded archive, whether held in memory or left in the file
// it was loaded from (a headers-only load); digests are taken once, on demand.
class ArchiveBlocks {
public:
    // file: the source a headers-only load of archive came from, for the
    // entries that do not share theirs; it must stay open.
    explicit ArchiveBlocks(const SbfArchive& archive, ByteSource* file = nullptr);

    std::uint32_t count() const { return archive_.getSampleCount(); }
    // False when the file cannot be read or has shrunk; see readFailure().
    bool header(std::uint32_t index, std::array<std::uint8_t, kSampleHeaderSize>& out);
    // The whole block, a cut-off one with its zeros.
    bool whole(std::uint32_t index, std::vector<std::uint8_t>& out);
    const Sha256Digest* digest(std::uint32_t index);
    // SHA-256 over the digests of every block in order: what a patch calls its base.
    std::optional<Sha256Digest> samplesDigest();
    // Where reading stopped: WalkError::ReadError or FileChanged, and the
    // offset; Refused for a cut-off block missing more than 64 MiB.
    const WalkResult& readFailure() const { return failure_; }

private:
    bool fail(WalkError error, std::uint64_t offset);
    ByteSource* fileOf(const SampleEntry& entry) const;

    const SbfArchive& archive_;
    ByteSource* file_;
    std::vector<std::optional<Sha256Digest>> digests_;
    std::vector<std::uint8_t> scratch_;
    WalkResult failure_;
};

// The patch that turns base into modded: base samples that stay in order
// cost nothing; the rest are changes, removals, moves and additions (see
// docs/patch-format.md for how they are chosen). Nullopt when a file cannot
// be read (the ArchiveBlocks says where). Throws std::bad_alloc.
std::optional<ArchivePatch> createPatch(ArchiveBlocks& base, ArchiveBlocks& modded);

// A sample a patch needs that the target does not hold, or does not hold
// so that the patch can tell which copy is its sample.
struct MissingSample {
    std::uint32_t patch = 0;
    std::uint32_t operation = 0;
    std::uint32_t baseIndex = 0; // in the base the patch was made on
    bool asAnchor = false;       // needed as the place of a move or addition
    // Not at its recorded position, and elsewhere more than once, or the
    // recorded position already holds the patch's change of it: acting on a
    // copy might touch a sample the patch never changed.
    bool ambiguous = false;
};

// One thing done to a sample, by every patch that does exactly that.
struct ConflictSide {
    std::vector<std::uint32_t> patches; // in the order given
    std::uint32_t operation = 0;        // in the first of them
    PatchAction action = PatchAction::Change;
    // Move: the target sample it goes right after; nullopt for the start.
    std::optional<std::uint32_t> after;
};

// Patches doing different things to one sample of the target.
struct PatchConflict {
    std::uint32_t sample = 0; // index in the target
    std::vector<ConflictSide> sides;
};

struct PatchPlan {
    // [patch][reference]: where the target holds that base sample.
    std::vector<std::vector<std::optional<std::uint32_t>>> found;
    std::vector<MissingSample> missing;
    std::vector<PatchConflict> conflicts; // by sample
    std::uint32_t targetCount = 0;
};

// Finds every sample the patches name in target: at its base position when
// the block there has its digest; else, for an anchor, the closest block
// with the same header and digest that the patch has not taken already, and
// for a sample acted on, the only such block, unless the base position
// holds the patch's change of it already (the rule in docs/patch-format.md).
// What is not found is missing. Nullopt when the target's file cannot be
// read. Throws std::bad_alloc.
std::optional<PatchPlan> planPatches(ArchiveBlocks& target, std::span<const ArchivePatch> patches);

enum class ConflictRule { Fail, First, Last };
inline constexpr std::uint32_t kKeepBase = 0xFFFFFFFFu;

struct PatchChoices {
    ConflictRule rule = ConflictRule::Fail;
    // sample in the target → the patch whose side it takes, or kKeepBase.
    std::map<std::uint32_t, std::uint32_t> perSample;
    bool partial = false; // leave out what needs a missing sample
};

// One sample of the result: a sample of the target, or a block of a patch.
struct ResultItem {
    static constexpr std::uint32_t kTarget = 0xFFFFFFFFu;
    std::uint32_t patch = kTarget;
    std::uint32_t index = 0; // target sample, or block of the patch
};

struct PlanExecution {
    enum class Problem {
        None,
        Missing,   // samples are missing and partial was not asked
        Conflicts, // a conflict no choice or rule settles
        Choice,    // a per-sample choice that fits no conflict
    };
    std::vector<ResultItem> order;
    Problem problem = Problem::None;
    std::string error; // what is wrong, worded for the user; empty with Problem::None
};

// The result's samples in order, each collision settled by choices.
PlanExecution executePlan(const PatchPlan& plan, std::span<const ArchivePatch> patches, const PatchChoices& choices);

// Rebuilds target (whose samples the plan was made on) into the result; the
// new blocks are copied. False, target unchanged, when memory runs out.
bool buildPatched(SbfArchive& target, std::span<const ArchivePatch> patches, std::span<const ResultItem> order);

} // namespace sbf
