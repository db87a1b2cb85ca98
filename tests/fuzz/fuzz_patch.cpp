// Reads arbitrary bytes as a patch file: refused with a reason, or taken and
// then written back as the very same bytes. Each input is read twice, the
// second time with its trailing digest mended, so that the checks behind the
// digest are reached too. A patch that reads is planned and applied against
// a small archive, which must give a result made of real samples.
#include "archive_patch.h"
#include "byte_builders.h"
#include "patch_format.h"
#include "sbf_archive.h"

#include "fuzz_support.h"

#include <vector>

namespace {

using sbftest::Bytes;

Bytes sample(int i)
{
    return sbftest::block(static_cast<std::uint32_t>(40 + 23 * i), static_cast<std::uint8_t>(0x20 + 9 * i));
}

Bytes archiveOf(const std::vector<int>& samples)
{
    std::vector<Bytes> blocks;
    for (const int i : samples)
        blocks.push_back(sample(i));
    return sbftest::concat(blocks);
}

sbf::ArchivePatch patchBetween(const Bytes& base, const Bytes& modded)
{
    sbf::SbfArchive a;
    sbf::SbfArchive b;
    sbf::MemorySource sourceA(base);
    sbf::MemorySource sourceB(modded);
    FUZZ_CHECK(a.loadFrom(sourceA) == -1 && b.loadFrom(sourceB) == -1);
    sbf::ArchiveBlocks blocksA(a);
    sbf::ArchiveBlocks blocksB(b);
    return *sbf::createPatch(blocksA, blocksB);
}

const Bytes& target()
{
    static const Bytes kTarget = archiveOf({0, 1, 2, 3, 1, 4});
    return kTarget;
}

const std::vector<std::vector<std::uint8_t>>& seeds()
{
    static const std::vector<std::vector<std::uint8_t>> kSeeds = {
        sbf::encodePatch(patchBetween(target(), archiveOf({4, 0, 9, 2, 1, 8}))),
        sbf::encodePatch(patchBetween(target(), archiveOf({0, 1, 2, 3, 1, 4}))),
        sbf::encodePatch(patchBetween(archiveOf({5, 1, 6}), archiveOf({6, 7, 5}))),
    };
    return kSeeds;
}

void checkApplies(const sbf::ArchivePatch& patch)
{
    sbf::SbfArchive archive;
    sbf::MemorySource source(target());
    FUZZ_CHECK(archive.loadFrom(source) == -1);
    sbf::ArchiveBlocks blocks(archive);
    const std::vector<sbf::ArchivePatch> patches = {patch, patch};
    const auto plan = sbf::planPatches(blocks, patches);
    FUZZ_CHECK(plan.has_value());
    sbf::PatchChoices choices;
    choices.rule = sbf::ConflictRule::Last;
    choices.partial = true;
    const auto result = sbf::executePlan(*plan, patches, choices);
    FUZZ_CHECK(result.error.empty());
    std::vector<bool> used(archive.getSampleCount(), false);
    for (const sbf::ResultItem& item : result.order) {
        if (item.patch == sbf::ResultItem::kTarget) {
            FUZZ_CHECK(item.index < used.size() && !used[item.index]);
            used[item.index] = true;
        } else {
            FUZZ_CHECK(item.patch < patches.size() && item.index < patches[item.patch].blocks.size());
        }
    }
    FUZZ_CHECK(sbf::buildPatched(archive, patches, result.order));
    FUZZ_CHECK(archive.getSampleCount() == result.order.size());
}

void checkRead(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const auto decoded = sbf::decodePatch(bytes);
    if (!decoded.patch) {
        FUZZ_CHECK(!decoded.error.empty());
        return;
    }
    const auto again = sbf::encodePatch(*decoded.patch);
    FUZZ_CHECK(again.size() == size && std::equal(again.begin(), again.end(), data));
    checkApplies(*decoded.patch);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    checkRead(data, size);
    if (size >= 32) {
        Bytes mended(data, data + size);
        const auto digest = sbf::sha256(std::span(mended).first(size - 32));
        std::copy(digest.begin(), digest.end(), mended.end() - 32);
        checkRead(mended.data(), mended.size());
    }
    return 0;
}

FUZZ_MUTATE_FROM_SEEDS(seeds())
