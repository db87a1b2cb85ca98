/*
 * Records how one archive differs from another as a patch, then applies patches to a third archive
 * that may have changed meanwhile. ArchiveBlocks reads each sample's header and whole block, from
 * held bytes or its file, and caches SHA-256 digests. createPatch pairs equal blocks, keeps the
 * longest in-order run in place, and records the rest as changes, removals, moves and additions
 * tied to base samples it references by header and digest. planPatches finds those references in a
 * target with SampleFinder, lists what it cannot find and groups disagreeing acts into conflicts.
 * executePlan settles them into a result order, which buildPatched hands to rebuildSamples.
 */
#include "archive_patch.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace sbf {
namespace {

using Header = std::array<std::uint8_t, kSampleHeaderSize>;

// Indices into seq (values ascending as seq is walked) of one longest
// strictly increasing run: the base samples that keep their order.
std::vector<std::size_t> longestIncreasing(const std::vector<std::uint32_t>& seq)
{
    // tails[n] is the index whose value ends the lowest-ending increasing run of length n+1, so
    // tails stays sorted by value; before links each index to the one ahead of it in its run.
    std::vector<std::size_t> tails; // index of the smallest tail of each length
    std::vector<std::size_t> before(seq.size(), SIZE_MAX);
    for (std::size_t i = 0; i < seq.size(); ++i) {
        // Searching with < makes the run strictly increasing: an equal value replaces a tail
        // rather than extending it. Example seq [3,1,2]: 3 gives tails [0], 1 replaces it ([1]), 2
        // extends it ([1,2]) with before[2] = 1, and the walk back returns indices [1,2].
        const auto at = std::lower_bound(tails.begin(), tails.end(), seq[i],
                                         [&seq](std::size_t t, std::uint32_t v) { return seq[t] < v; });
        if (at != tails.begin())
            before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<std::size_t> run;
    // Walks back from the last tail through before; an empty seq leaves tails empty and returns an
    // empty run.
    for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = before[i])
        run.push_back(i);
    std::reverse(run.begin(), run.end());
    return run;
}

// A Move or Add held in modded order until every reference is known; anchor is still a base index
// here and is turned into a reference index later.
struct Placement {
    PatchAction action;
    std::uint32_t moved = 0; // Move: base index
    std::uint32_t block = 0; // Add: patch block
    std::uint32_t anchor = kAtStart; // base index
};

} // namespace

// One empty digest slot per sample, filled on first use by digest.
ArchiveBlocks::ArchiveBlocks(const SbfArchive& archive, ByteSource* file)
    : archive_(archive), file_(file), digests_(archive.getSampleCount())
{
}

ByteSource* ArchiveBlocks::fileOf(const SampleEntry& entry) const
{
    // A block's own file is the truth for it, whatever file was given.
    return entry.file ? entry.file.get() : file_;
}

// Keeps only the latest failure; returning false lets callers write "return fail(...)" or "ok ||
// fail(...)".
bool ArchiveBlocks::fail(WalkError error, std::uint64_t offset)
{
    failure_ = {error, offset};
    return false;
}

// The header comes from held bytes when at least a header's worth is held, else from the file at
// sourceOffset; no file or a failed read is ReadError, a short read is FileChanged.
bool ArchiveBlocks::header(std::uint32_t index, Header& out)
{
    const SampleEntry& entry = *archive_.sample(index);
    if (entry.storedLength >= kSampleHeaderSize) {
        std::copy_n(entry.stored, kSampleHeaderSize, out.begin());
        return true;
    }
    ByteSource* const file = fileOf(entry);
    if (!file)
        return fail(WalkError::ReadError, entry.sourceOffset);
    const auto got = file->readAt(entry.sourceOffset, out);
    if (!got)
        return fail(WalkError::ReadError, entry.sourceOffset);
    return *got == out.size() || fail(WalkError::FileChanged, entry.sourceOffset);
}

bool ArchiveBlocks::whole(std::uint32_t index, std::vector<std::uint8_t>& out)
{
    const SampleEntry& entry = *archive_.sample(index);
    // A block cut off by the end of its file is hashed with its missing tail
    // as zeros, which are held here; a few bytes claiming gigabytes are refused
    // rather than paid for in memory.
    constexpr std::uint64_t kMostImpliedZeros = std::uint64_t{64} << 20;
    // present is what is held plus what the file supplies; the rest of fullLength is implied
    // zeros. Example: fullLength 1000, nothing held, 600 in the file gives 400 zeros, well under
    // the 64 MiB limit.
    const std::uint64_t present = std::uint64_t{entry.storedLength} + entry.sourceLength;
    if (entry.fullLength() - present > kMostImpliedZeros)
        return fail(WalkError::Refused, entry.sourceLength ? entry.sourceOffset : entry.offset);
    out.assign(entry.fullLength(), 0);
    const auto held = entry.block();
    std::copy_n(held.begin(), std::min<std::size_t>(held.size(), out.size()), out.begin());
    if (entry.sourceLength == 0)
        return true;
    ByteSource* const file = fileOf(entry);
    if (!file)
        return fail(WalkError::ReadError, entry.sourceOffset);
    // File bytes land right after the held bytes; anything past them keeps the zeros from assign.
    const auto dst = std::span(out).subspan(held.size(), entry.sourceLength);
    const auto got = file->readAt(entry.sourceOffset, dst);
    if (!got)
        return fail(WalkError::ReadError, entry.sourceOffset);
    return *got == dst.size() || fail(WalkError::FileChanged, entry.sourceOffset);
}

// Each digest is computed once and cached; scratch_ is reused, so a block read here is overwritten
// by the next uncached digest.
const Sha256Digest* ArchiveBlocks::digest(std::uint32_t index)
{
    if (!digests_[index]) {
        if (!whole(index, scratch_))
            return nullptr;
        digests_[index] = sha256(scratch_);
    }
    return &*digests_[index];
}

// Hashes the per-sample digests concatenated in order, so it changes with any block and with any
// reordering. Nullopt if any block cannot be read; on success every digest is cached.
std::optional<Sha256Digest> ArchiveBlocks::samplesDigest()
{
    std::vector<std::uint8_t> all;
    all.reserve(std::size_t{count()} * 32);
    for (std::uint32_t i = 0; i < count(); ++i) {
        const Sha256Digest* d = digest(i);
        if (!d)
            return std::nullopt;
        all.insert(all.end(), d->begin(), d->end());
    }
    return sha256(all);
}

// Builds the patch taking base to modded: pairs identical blocks, keeps the longest in-order run,
// pairs leftovers into changes, then references every base sample an operation names. Nullopt on
// any read failure in either archive.
std::optional<ArchivePatch> createPatch(ArchiveBlocks& base, ArchiveBlocks& modded)
{
    const std::uint32_t countA = base.count();
    const std::uint32_t countB = modded.count();
    ArchivePatch patch;
    patch.baseCount = countA;
    patch.resultCount = countB;
    const auto baseDigest = base.samplesDigest();
    if (!baseDigest)
        return std::nullopt;
    patch.baseDigest = *baseDigest;

    // Equal blocks pair up in order: the k-th copy in the modded archive with
    // the k-th in the base.
    std::map<Sha256Digest, std::vector<std::uint32_t>> copiesInBase;
    // Not null here: samplesDigest succeeded above only after caching every base digest.
    for (std::uint32_t i = 0; i < countA; ++i)
        copiesInBase[*base.digest(i)].push_back(i);
    std::map<Sha256Digest, std::size_t> taken;
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::vector<std::uint32_t> baseOf(countB, kNone); // the base sample a modded one is
    std::vector<bool> kept(countA, false);
    // Example: base holds digest X at 2 and 5, modded at 0, 3 and 7; modded 0 pairs with 2, 3 with
    // 5, and 7 finds no copy left, so it stays unpaired and counts as new.
    for (std::uint32_t j = 0; j < countB; ++j) {
        const Sha256Digest* d = modded.digest(j);
        if (!d)
            return std::nullopt;
        const auto copies = copiesInBase.find(*d);
        if (copies == copiesInBase.end())
            continue;
        std::size_t& next = taken[*d];
        if (next < copies->second.size()) {
            baseOf[j] = copies->second[next++];
            kept[baseOf[j]] = true;
        }
    }

    // Of the kept samples, the longest run still in base order stays put; the
    // others have moved.
    std::vector<std::uint32_t> keptB;
    std::vector<std::uint32_t> keptA;
    for (std::uint32_t j = 0; j < countB; ++j)
        if (baseOf[j] != kNone) {
            keptB.push_back(j);
            keptA.push_back(baseOf[j]);
        }
    std::vector<bool> stays(countB, false);
    // keptA lists distinct base indices in modded order, so its longest strictly increasing run is
    // the largest set needing no move.
    for (const std::size_t k : longestIncreasing(keptA))
        stays[keptB[k]] = true;

    // Between two samples that stay, the k-th base sample that went and the
    // k-th new block that came are one change; the rest are removals and
    // additions.
    std::vector<std::uint32_t> changes(countA, kNone); // base index -> modded index
    std::vector<std::uint32_t> changedFrom(countB, kNone);
    std::vector<bool> removed(countA, false);
    {
        std::uint32_t lastA = 0;
        std::uint32_t lastB = 0;
        // Within one gap between staying samples, base samples not kept elsewhere are paired in
        // order with modded samples that have no base copy. Example: base [A,B,C], modded [A,X,C];
        // A and C stay, the gap holds B and X, so B changes into X. Extra base samples are
        // removed; extra new ones become Adds below.
        const auto settleGap = [&](std::uint32_t endA, std::uint32_t endB) {
            std::vector<std::uint32_t> gone;
            for (std::uint32_t i = lastA; i < endA; ++i)
                if (!kept[i])
                    gone.push_back(i);
            std::size_t k = 0;
            for (std::uint32_t j = lastB; j < endB; ++j) {
                if (baseOf[j] != kNone)
                    continue;
                if (k < gone.size()) {
                    changes[gone[k]] = j;
                    changedFrom[j] = gone[k];
                    ++k;
                }
            }
            for (; k < gone.size(); ++k)
                removed[gone[k]] = true;
        };
        // Staying samples rise in both orders, so each gap starts after the previous staying pair
        // and lastA never passes endA.
        for (std::uint32_t j = 0; j < countB; ++j) {
            if (!stays[j])
                continue;
            settleGap(baseOf[j], j);
            lastA = baseOf[j] + 1;
            lastB = j + 1;
        }
        // The gap after the last staying sample runs to both ends.
        settleGap(countA, countB);
    }

    // Placements in modded order, each after the last sample that kept or
    // changed in place before it.
    std::vector<Placement> placements;
    std::vector<bool> referenced(countA, false);
    std::vector<std::uint8_t> bytes;
    {
        // Starts at kAtStart, so anything before the first staying or changed sample is placed at
        // the start.
        std::uint32_t anchor = kAtStart;
        for (std::uint32_t j = 0; j < countB; ++j) {
            if (stays[j]) {
                anchor = baseOf[j];
            } else if (changedFrom[j] != kNone) {
                anchor = changedFrom[j];
            } else if (baseOf[j] != kNone) {
                placements.push_back({PatchAction::Move, baseOf[j], 0, anchor});
                referenced[baseOf[j]] = true;
            } else {
                if (!modded.whole(j, bytes))
                    return std::nullopt;
                placements.push_back({PatchAction::Add, 0, patch.addBlock(bytes), anchor});
            }
            // The latest placement's anchor gets a reference, so it is recorded with a header and
            // digest.
            if (!placements.empty() && placements.back().anchor != kAtStart)
                referenced[placements.back().anchor] = true;
        }
    }
    for (std::uint32_t i = 0; i < countA; ++i)
        if (changes[i] != kNone || removed[i])
            referenced[i] = true;

    // References are laid out in base order; referenceOf maps a base index to its position, kNone
    // for unreferenced samples.
    std::vector<std::uint32_t> referenceOf(countA, kNone);
    for (std::uint32_t i = 0; i < countA; ++i) {
        if (!referenced[i])
            continue;
        PatchReference ref;
        ref.baseIndex = i;
        if (!base.header(i, ref.header))
            return std::nullopt;
        // Cached by samplesDigest, so not null.
        ref.digest = *base.digest(i);
        referenceOf[i] = static_cast<std::uint32_t>(patch.references.size());
        patch.references.push_back(ref);
    }
    const auto anchorRef = [&](std::uint32_t anchor) { return anchor == kAtStart ? kAtStart : referenceOf[anchor]; };
    for (std::uint32_t i = 0; i < countA; ++i) {
        if (changes[i] != kNone) {
            if (!modded.whole(changes[i], bytes))
                return std::nullopt;
            // Fields run action, reference, block, anchor; Change and Remove have no anchor.
            patch.operations.push_back({PatchAction::Change, referenceOf[i], patch.addBlock(bytes), 0});
        } else if (removed[i]) {
            patch.operations.push_back({PatchAction::Remove, referenceOf[i], 0, 0});
        }
    }
    // Placements follow the Change and Remove operations, in modded order, with anchors turned
    // into reference indices.
    for (const Placement& p : placements) {
        if (p.action == PatchAction::Move)
            patch.operations.push_back({PatchAction::Move, referenceOf[p.moved], 0, anchorRef(p.anchor)});
        else
            patch.operations.push_back({PatchAction::Add, 0, p.block, anchorRef(p.anchor)});
    }
    return patch;
}

namespace {

// Finds the base samples of one patch in the target.
class SampleFinder {
public:
    // planPatches shares one finder across all patches, so the sorted header index is built at
    // most once per target.
    explicit SampleFinder(ArchiveBlocks& target) : target_(target) {}

    // The target index, or nullopt when not there; false on a read failure.
    // An anchor is taken at its recorded position, else at the nearest
    // copy. A sample acted on (sole) is taken elsewhere only when that can
    // be no other sample: the one copy there is, and the recorded position
    // not holding made, the block the patch makes of it (applied already);
    // otherwise ambiguous is set.
    bool find(const PatchReference& ref, const std::vector<bool>& claimed, bool sole, const Sha256Digest* made,
              std::optional<std::uint32_t>& at, bool& ambiguous)
    {
        at.reset();
        ambiguous = false;
        // A recorded index past the target's end is never checked in place; only the header search
        // can find it.
        const bool inPlace = ref.baseIndex < target_.count();
        if (inPlace && !claimed[ref.baseIndex]) {
            bool same = false;
            if (!matches(ref, ref.baseIndex, same))
                return false;
            // Same header and digest at the recorded position wins at once, even if copies exist
            // elsewhere.
            if (same) {
                at = ref.baseIndex;
                return true;
            }
        }
        if (!indexHeaders())
            return false;
        // The range is matched on headers only; digests are compared per candidate in matches.
        const auto [first, last] = std::equal_range(
            headers_.begin(), headers_.end(), std::pair<Header, std::uint32_t>(ref.header, 0),
            [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<std::uint32_t> candidates;
        for (auto it = first; it != last; ++it)
            if (!claimed[it->second])
                candidates.push_back(it->second);
        const auto distance = [&ref](std::uint32_t i) {
            return i > ref.baseIndex ? i - ref.baseIndex : ref.baseIndex - i;
        };
        // headers_ is sorted by header then index, so a stable sort by distance keeps the lower
        // index first when two candidates are equally far.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](std::uint32_t x, std::uint32_t y) { return distance(x) < distance(y); });
        std::optional<std::uint32_t> nearest;
        std::size_t copies = 0;
        for (const std::uint32_t i : candidates) {
            bool same = false;
            if (!matches(ref, i, same))
                return false;
            if (!same)
                continue;
            if (!nearest)
                nearest = i;
            ++copies;
            // An anchor only needs the nearest copy; a sample acted on goes on counting copies to
            // detect ambiguity.
            if (!sole)
                break;
        }
        if (!nearest)
            return true;
        // If the recorded position already holds the block this patch's change would make, the
        // change looks applied, and a copy found elsewhere cannot be told apart from a different
        // sample.
        if (sole && made && inPlace) {
            const Sha256Digest* there = target_.digest(ref.baseIndex);
            if (!there)
                return false;
            if (*there == *made) {
                ambiguous = true;
                return true;
            }
        }
        if (sole && copies > 1) {
            ambiguous = true;
            return true;
        }
        // Ambiguous results leave at empty, so the caller records the sample as missing.
        at = nearest;
        return true;
    }

private:
    // Compares headers first and hashes a whole block only when they agree; false means a read
    // failed, not a mismatch.
    bool matches(const PatchReference& ref, std::uint32_t index, bool& same)
    {
        Header header{};
        if (!target_.header(index, header))
            return false;
        same = false;
        if (header != ref.header)
            return true;
        const Sha256Digest* d = target_.digest(index);
        if (!d)
            return false;
        same = *d == ref.digest;
        return true;
    }

    // Every header once, sorted, the first time a sample is not in its place.
    bool indexHeaders()
    {
        // Built only once; a read failure leaves indexed_ false.
        if (indexed_)
            return true;
        headers_.reserve(target_.count());
        for (std::uint32_t i = 0; i < target_.count(); ++i) {
            Header header{};
            if (!target_.header(i, header))
                return false;
            headers_.emplace_back(header, i);
        }
        std::sort(headers_.begin(), headers_.end());
        indexed_ = true;
        return true;
    }

    ArchiveBlocks& target_;
    bool indexed_ = false;
    std::vector<std::pair<Header, std::uint32_t>> headers_;
};

// Change, Move and Remove each name a sample through their reference; Add names only an anchor.
bool actsOnSample(PatchAction action)
{
    return action != PatchAction::Add;
}

bool placed(PatchAction action)
{
    return action == PatchAction::Move || action == PatchAction::Add;
}

// One operation of one patch, by patch index and operation index.
struct Act {
    std::uint32_t patch;
    std::uint32_t operation;
};

// Whether an operation can be done: every sample it needs was found.
bool complete(const PatchPlan& plan, std::uint32_t p, const PatchOperation& op)
{
    const auto& found = plan.found[p];
    if (actsOnSample(op.action) && !found[op.reference])
        return false;
    // An operation placed at the start needs no anchor; Change and Remove need no anchor at all.
    return !placed(op.action) || op.anchor == kAtStart || found[op.anchor].has_value();
}

std::optional<std::uint32_t> anchorIn(const PatchPlan& plan, std::uint32_t p, const PatchOperation& op)
{
    // The anchor as a target index, nullopt both for the start and for an anchor not found.
    return op.anchor == kAtStart ? std::nullopt : plan.found[p][op.anchor];
}

// Two acts agree when they would leave the sample the same: Changes to blocks with one digest,
// Moves after the same target sample, any two Removes.
bool sameAct(const PatchPlan& plan, std::span<const ArchivePatch> patches, const Act& x, const Act& y)
{
    const PatchOperation& a = patches[x.patch].operations[x.operation];
    const PatchOperation& b = patches[y.patch].operations[y.operation];
    if (a.action != b.action)
        return false;
    switch (a.action) {
    case PatchAction::Change:
        return patches[x.patch].blocks[a.block].digest == patches[y.patch].blocks[b.block].digest;
    case PatchAction::Move: return anchorIn(plan, x.patch, a) == anchorIn(plan, y.patch, b);
    case PatchAction::Remove:
    case PatchAction::Add: return true;
    }
    return false;
}

// What every patch does to each sample of the target, the ones it can do.
std::vector<std::vector<Act>> actsBySample(const PatchPlan& plan, std::span<const ArchivePatch> patches)
{
    // Acts per target sample in patch order, then operation order; incomplete operations are left
    // out.
    std::vector<std::vector<Act>> acts(plan.targetCount);
    for (std::uint32_t p = 0; p < patches.size(); ++p) {
        const auto& ops = patches[p].operations;
        for (std::uint32_t k = 0; k < ops.size(); ++k)
            if (actsOnSample(ops[k].action) && complete(plan, p, ops[k]))
                acts[*plan.found[p][ops[k].reference]].push_back({p, k});
    }
    return acts;
}

std::vector<ConflictSide> sidesOf(const PatchPlan& plan, std::span<const ArchivePatch> patches,
                                  const std::vector<Act>& acts)
{
    std::vector<ConflictSide> sides;
    std::vector<Act> firsts;
    for (const Act& act : acts) {
        std::size_t s = 0;
        // Each act joins the first side whose first act it agrees with, else opens a new side; a
        // side's patches stay in patch order.
        while (s < sides.size() && !sameAct(plan, patches, firsts[s], act))
            ++s;
        if (s == sides.size()) {
            const PatchOperation& op = patches[act.patch].operations[act.operation];
            ConflictSide side;
            side.operation = act.operation;
            side.action = op.action;
            if (op.action == PatchAction::Move)
                side.after = anchorIn(plan, act.patch, op);
            sides.push_back(std::move(side));
            firsts.push_back(act);
        }
        sides[s].patches.push_back(act.patch);
    }
    return sides;
}

} // namespace

std::optional<PatchPlan> planPatches(ArchiveBlocks& target, std::span<const ArchivePatch> patches)
{
    PatchPlan plan;
    plan.targetCount = target.count();
    SampleFinder finder(target);
    for (std::uint32_t p = 0; p < patches.size(); ++p) {
        const ArchivePatch& patch = patches[p];
        // Claims reset per patch: patches are located independently, and two patches may find the
        // same target sample.
        std::vector<bool> claimed(target.count(), false);
        auto& found = plan.found.emplace_back(patch.references.size());
        // Samples acted on are found first, so that an anchor never takes
        // the place of one.
        std::vector<bool> actedOn(patch.references.size(), false);
        std::vector<const Sha256Digest*> made(patch.references.size(), nullptr);
        for (const PatchOperation& op : patch.operations) {
            if (actsOnSample(op.action))
                actedOn[op.reference] = true;
            if (op.action == PatchAction::Change)
                made[op.reference] = &patch.blocks[op.block].digest;
        }
        std::vector<bool> ambiguous(patch.references.size(), false);
        // The first pass finds samples acted on, strictly (sole); the second finds anchors only,
        // which may settle for the nearest copy.
        for (const bool pass : {true, false}) {
            for (std::uint32_t r = 0; r < patch.references.size(); ++r) {
                if (actedOn[r] != pass)
                    continue;
                bool unsure = false;
                if (!finder.find(patch.references[r], claimed, pass, made[r], found[r], unsure))
                    return std::nullopt;
                ambiguous[r] = unsure;
                if (found[r])
                    claimed[*found[r]] = true;
            }
        }
        // Each operation lacking a sample is listed once, naming the sample acted on before its
        // anchor; the flag true marks a missing anchor.
        for (std::uint32_t k = 0; k < patch.operations.size(); ++k) {
            const PatchOperation& op = patch.operations[k];
            if (actsOnSample(op.action) && !found[op.reference])
                plan.missing.push_back(
                    {p, k, patch.references[op.reference].baseIndex, false, ambiguous[op.reference]});
            else if (placed(op.action) && op.anchor != kAtStart && !found[op.anchor])
                plan.missing.push_back({p, k, patch.references[op.anchor].baseIndex, true, false});
        }
    }
    const auto acts = actsBySample(plan, patches);
    for (std::uint32_t t = 0; t < plan.targetCount; ++t) {
        // Conflicts only where at least two acts fall into more than one side; agreeing acts are
        // not conflicts.
        if (acts[t].size() < 2)
            continue;
        auto sides = sidesOf(plan, patches, acts[t]);
        if (sides.size() > 1)
            plan.conflicts.push_back({t, std::move(sides)});
    }
    return plan;
}

PlanExecution executePlan(const PatchPlan& plan, std::span<const ArchivePatch> patches, const PatchChoices& choices)
{
    PlanExecution result;
    // Missing samples stop the run unless partial is chosen, in which case incomplete operations
    // are skipped.
    if (!plan.missing.empty() && !choices.partial) {
        result.problem = PlanExecution::Problem::Missing;
        result.error = "samples the patches need are missing";
        return result;
    }
    const auto acts = actsBySample(plan, patches);
    // The act each sample takes, if any.
    std::vector<std::optional<Act>> decided(plan.targetCount);
    // Each acted-on sample starts with its first act; where acts agree that choice stands, and
    // conflicts override it below.
    for (std::uint32_t t = 0; t < plan.targetCount; ++t)
        if (!acts[t].empty())
            decided[t] = acts[t].front();
    // Every per-sample choice must name a sample that is in conflict, checked before anything is
    // decided.
    for (const auto& [sample, choice] : choices.perSample) {
        const auto conflict = std::find_if(plan.conflicts.begin(), plan.conflicts.end(),
                                           [s = sample](const PatchConflict& c) { return c.sample == s; });
        if (conflict == plan.conflicts.end()) {
            result.problem = PlanExecution::Problem::Choice;
            result.error = "sample " + std::to_string(sample) + " has no conflict to choose for";
            return result;
        }
    }
    for (const PatchConflict& conflict : plan.conflicts) {
        std::optional<std::uint32_t> patch;
        if (const auto chosen = choices.perSample.find(conflict.sample); chosen != choices.perSample.end()) {
            // kKeepBase leaves the target sample as it is; Moves of it are dropped below because
            // nothing was decided for it.
            if (chosen->second == kKeepBase) {
                decided[conflict.sample].reset();
                continue;
            }
            patch = chosen->second;
        } else if (choices.rule == ConflictRule::First) {
            patch = conflict.sides.front().patches.front();
            for (const ConflictSide& side : conflict.sides)
                patch = std::min(*patch, side.patches.front());
        } else if (choices.rule == ConflictRule::Last) {
            patch = conflict.sides.front().patches.back();
            for (const ConflictSide& side : conflict.sides)
                patch = std::max(*patch, side.patches.back());
        } else {
            result.problem = PlanExecution::Problem::Conflicts;
            result.error = "the patches conflict";
            return result;
        }
        const auto act = std::find_if(acts[conflict.sample].begin(), acts[conflict.sample].end(),
                                      [&](const Act& a) { return a.patch == *patch; });
        if (act == acts[conflict.sample].end()) {
            result.problem = PlanExecution::Problem::Choice;
            // Patch numbers are shown counting from 1; sample numbers as indices.
            result.error = "patch " + std::to_string(*patch + 1) + " does nothing to sample " +
                           std::to_string(conflict.sample);
            return result;
        }
        // Of patches doing the same, the first one's operation is the one done.
        const auto same = std::find_if(acts[conflict.sample].begin(), acts[conflict.sample].end(),
                                       [&](const Act& a) { return sameAct(plan, patches, a, *act); });
        decided[conflict.sample] = *same;
    }

    // What goes right after each sample (the last slot: at the start), in
    // the order of the patches and of their operations.
    std::vector<std::vector<Act>> runs(std::size_t{plan.targetCount} + 1);
    const std::size_t startRun = plan.targetCount;
    for (std::uint32_t p = 0; p < patches.size(); ++p) {
        const auto& ops = patches[p].operations;
        for (std::uint32_t k = 0; k < ops.size(); ++k) {
            const PatchOperation& op = ops[k];
            if (!placed(op.action) || !complete(plan, p, op))
                continue;
            // A moved sample is placed only by the act decided for it, so it appears once, and not
            // at all if kept as base.
            if (op.action == PatchAction::Move) {
                const auto& d = decided[*plan.found[p][op.reference]];
                if (!d || d->patch != p || d->operation != k)
                    continue;
            }
            const auto anchor = anchorIn(plan, p, op);
            runs[anchor ? *anchor : startRun].push_back({p, k});
        }
    }

    auto& order = result.order;
    order.reserve(plan.targetCount);
    // Within one run, each patch's adds of one digest are counted; an add is emitted only once its
    // count exceeds the most any earlier patch added there. Example: patch 0 adds X once, patch 1
    // twice, so X appears twice.
    const auto emitRun = [&](const std::vector<Act>& run) {
        // The same block added at the same place by two patches is added once.
        std::map<Sha256Digest, std::uint32_t> earlier;
        std::map<Sha256Digest, std::uint32_t> own;
        std::uint32_t patch = ResultItem::kTarget;
        for (const Act& act : run) {
            if (act.patch != patch) {
                for (const auto& [digest, n] : own)
                    earlier[digest] = std::max(earlier[digest], n);
                own.clear();
                patch = act.patch;
            }
            const PatchOperation& op = patches[act.patch].operations[act.operation];
            if (op.action == PatchAction::Move) {
                order.push_back({ResultItem::kTarget, *plan.found[act.patch][op.reference]});
                continue;
            }
            const Sha256Digest& digest = patches[act.patch].blocks[op.block].digest;
            if (++own[digest] > earlier[digest])
                order.push_back({act.patch, op.block});
        }
    };
    emitRun(runs[startRun]);
    // A sample with no decided act stays; a decided Change emits its new block; Remove and Move
    // emit nothing here, a Move appearing in its anchor's run.
    for (std::uint32_t t = 0; t < plan.targetCount; ++t) {
        if (!decided[t]) {
            order.push_back({ResultItem::kTarget, t});
        } else {
            const PatchOperation& op = patches[decided[t]->patch].operations[decided[t]->operation];
            if (op.action == PatchAction::Change)
                order.push_back({decided[t]->patch, op.block});
        }
        emitRun(runs[t]);
    }
    return result;
}

bool buildPatched(SbfArchive& target, std::span<const ArchivePatch> patches, std::span<const ResultItem> order)
{
    // Target items carry their index and no bytes; patch items carry the block's bytes. Running
    // out of memory while building the list returns false without touching target.
    std::vector<SbfArchive::RebuildItem> items;
    try {
        items.reserve(order.size());
        for (const ResultItem& item : order) {
            if (item.patch == ResultItem::kTarget)
                items.push_back({item.index, {}});
            else
                items.push_back({0, patches[item.patch].block(item.index)});
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return target.rebuildSamples(items);
}

} // namespace sbf
