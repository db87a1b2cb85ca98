// Loads arbitrary bytes as an archive and checks what a loaded archive
// promises: whole blocks with their headers, rising offsets, exportable
// samples, and a saved form that loads back the same.
#include "archive_walk.h"
#include "sbf_archive.h"

#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A truncated block may claim up to 4 GiB; such inputs only cost time.
constexpr std::uint64_t kBlockBudget = 64 * 1024;

class BudgetVisitor final : public sbf::WalkVisitor {
public:
    explicit BudgetVisitor(std::uint64_t limit) : limit_(limit) {}
    bool block(const sbf::BlockInfo& info, sbf::ByteSource&) override
    {
        total_ += info.blockLength;
        return total_ <= limit_;
    }

private:
    std::uint64_t limit_;
    std::uint64_t total_ = 0;
};

void putU32(Bytes& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

Bytes block(std::uint32_t size, const char* code, std::uint8_t fill)
{
    Bytes out = {1, 0, 1, 0};
    putU32(out, 22050);
    putU32(out, 44100);
    out.insert(out.end(), {2, 0, 16, 0});
    out.insert(out.end(), code, code + 4);
    putU32(out, size);
    putU32(out, 0);
    putU32(out, size);
    out.resize(*sbf::blockLength(size), fill);
    return out;
}

// The starting points the mutator returns to now and then: junk, several
// blocks, a cut-off block, trailing bytes.
const std::vector<Bytes>& seeds()
{
    static const std::vector<Bytes> all = [] {
        std::vector<Bytes> s;
        s.push_back(block(100, "data", 0x22));
        Bytes two = block(40, "JUNK", 0x33);
        const Bytes second = block(1, "cue ", 0x44);
        two.insert(two.end(), second.begin(), second.end());
        s.push_back(two);
        Bytes junkFirst(7, 0xAA);
        const Bytes third = block(33, "LIST", 0x55);
        junkFirst.insert(junkFirst.end(), third.begin(), third.end());
        junkFirst.insert(junkFirst.end(), 31, 0x01);
        s.push_back(junkFirst);
        Bytes cut = block(200, "data", 0x66);
        cut.resize(90);
        s.push_back(cut);
        return s;
    }();
    return all;
}

} // namespace

FUZZ_MUTATE_FROM_SEEDS(seeds())

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    sbf::MemorySource budgetSource(input);
    BudgetVisitor budget(size + kBlockBudget);
    const sbf::WalkResult walk = sbf::walkArchive(budgetSource, budget);
    if (walk.error == sbf::WalkError::Refused)
        return -1;

    sbf::SbfArchive archive;
    sbf::MemorySource source(input);
    const std::int32_t result = archive.loadFrom(source);
    FUZZ_CHECK(result == (walk.ok() ? -1 : 0));

    Bytes saved;
    std::uint64_t nextFree = 0;
    for (std::uint32_t i = 0; i < archive.getSampleCount(); ++i) {
        const sbf::SampleEntry* entry = archive.sample(i);
        // The bytes held, with the implied zeros of a cut-off block after them.
        const auto held = entry->block();
        FUZZ_CHECK(held.size() >= 32 && held.size() <= entry->fullLength());
        Bytes blockBytes(held.begin(), held.end());
        blockBytes.resize(entry->fullLength(), 0);
        FUZZ_CHECK(entry->size != 0);
        FUZZ_CHECK(blockBytes.size() == sbf::blockLength(entry->size));
        FUZZ_CHECK(sbf::readU32(blockBytes, 0) == sbf::kBlockMarker);
        FUZZ_CHECK(sbf::readU32(blockBytes, 28) == entry->size);
        FUZZ_CHECK(entry->tag == sbf::scanTag(held.first<32>()));
        FUZZ_CHECK(entry->offset >= nextFree);
        FUZZ_CHECK(std::uint64_t{entry->offset} + 32 <= size);
        nextFree = std::uint64_t{entry->offset} + blockBytes.size();
        // The block is the input from the header on, zeros past its end.
        const std::size_t present = std::min<std::size_t>(blockBytes.size(), size - entry->offset);
        FUZZ_CHECK(std::memcmp(blockBytes.data(), data + entry->offset, present) == 0);
        for (std::size_t k = present; k < blockBytes.size(); ++k)
            FUZZ_CHECK(blockBytes[k] == 0);

        Bytes image(std::size_t{entry->size} + 52, 0);
        FUZZ_CHECK(archive.exportSample(i, image) == entry->size + 52);
        FUZZ_CHECK(sbf::readU32(image, 4) == entry->size + 44);
        FUZZ_CHECK(sbf::readU32(image, 36) == sbf::kCodeData);
        FUZZ_CHECK(sbf::readU32(image, 40) == entry->size);
        for (std::size_t k = image.size() - 8; k < image.size(); ++k)
            FUZZ_CHECK(image[k] == 0 || (entry->size < 4 && k < 48));

        saved.insert(saved.end(), blockBytes.begin(), blockBytes.end());
    }
    if (result == 0)
        return 0;

    // What saveFile writes loads back as the same samples at the recomputed offsets.
    archive.getOffsets();
    sbf::SbfArchive reloaded;
    sbf::MemorySource savedSource(saved);
    FUZZ_CHECK(reloaded.loadFrom(savedSource) == -1);
    FUZZ_CHECK(reloaded.getSampleCount() == archive.getSampleCount());
    for (std::uint32_t i = 0; i < archive.getSampleCount(); ++i) {
        // The reloaded copy holds every byte; the original may imply its tail.
        const auto a = archive.sample(i)->block();
        const auto b = reloaded.sample(i)->block();
        FUZZ_CHECK(b.size() == archive.sample(i)->fullLength() && std::memcmp(a.data(), b.data(), a.size()) == 0);
        for (std::size_t k = a.size(); k < b.size(); ++k)
            FUZZ_CHECK(b[k] == 0);
        FUZZ_CHECK(reloaded.getSampleOffset(i) == archive.getSampleOffset(i));
        FUZZ_CHECK(reloaded.getType(i) == archive.getType(i));
    }
    return 0;
}
