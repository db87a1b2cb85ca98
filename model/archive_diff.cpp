#include "archive_diff.h"

#include "sample_header.h"
#include "sbf_archive.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace sbf {
namespace {

// Whole blocks: a cut-off last block compares with its implied zeros.
std::vector<std::vector<std::uint8_t>> wholeBlocks(const SbfArchive& archive)
{
    std::vector<std::vector<std::uint8_t>> blocks;
    blocks.reserve(archive.getSampleCount());
    for (std::uint32_t i = 0; i < archive.getSampleCount(); ++i)
        blocks.push_back(wholeBlock(*archive.sample(i)));
    return blocks;
}

std::string_view view(const std::vector<std::uint8_t>& block)
{
    return {reinterpret_cast<const char*>(block.data()), block.size()};
}

bool sameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

unsigned changedFields(const SampleEntry& a, const SampleEntry& b, std::span<const std::uint8_t> blockA,
                       std::span<const std::uint8_t> blockB)
{
    unsigned fields = 0;
    if (!sameBytes(blockA.first(16), blockB.first(16)))
        fields |= changed_field::format;
    if (a.size != b.size)
        fields |= changed_field::size;
    if (!sameBytes(blockA.subspan(kSampleHeaderSize, a.size), blockB.subspan(kSampleHeaderSize, b.size)))
        fields |= changed_field::audio;
    if (!sameBytes(blockA.subspan(header_field::chunkCode, 12), blockB.subspan(header_field::chunkCode, 12)))
        fields |= changed_field::header;
    if (!sameBytes(blockA.subspan(kSampleHeaderSize + a.size), blockB.subspan(kSampleHeaderSize + b.size)))
        fields |= changed_field::fill;
    return fields;
}

} // namespace

std::vector<SampleDifference> diffArchives(const SbfArchive& a, const SbfArchive& b)
{
    const std::uint32_t countA = a.getSampleCount();
    const std::uint32_t countB = b.getSampleCount();
    const auto blocksA = wholeBlocks(a);
    const auto blocksB = wholeBlocks(b);
    std::vector<bool> matchedA(countA, false);
    std::vector<bool> matchedB(countB, false);
    for (std::uint32_t i = 0; i < std::min(countA, countB); ++i)
        if (blocksA[i] == blocksB[i])
            matchedA[i] = matchedB[i] = true;

    std::unordered_multimap<std::string_view, std::uint32_t> unmatchedB;
    for (std::uint32_t j = 0; j < countB; ++j)
        if (!matchedB[j])
            unmatchedB.emplace(view(blocksB[j]), j);

    std::vector<SampleDifference> differences;
    for (std::uint32_t i = 0; i < countA; ++i) {
        if (matchedA[i])
            continue;
        // The lowest free index in b holding the same block.
        const auto [first, last] = unmatchedB.equal_range(view(blocksA[i]));
        auto best = last;
        for (auto it = first; it != last; ++it)
            if (!matchedB[it->second] && (best == last || it->second < best->second))
                best = it;
        if (best != last) {
            matchedA[i] = matchedB[best->second] = true;
            differences.push_back({SampleDifference::Kind::Moved, i, best->second, 0});
            unmatchedB.erase(best);
        }
    }
    for (std::uint32_t i = 0; i < countA; ++i) {
        if (matchedA[i])
            continue;
        if (i < countB && !matchedB[i]) {
            matchedB[i] = true;
            differences.push_back({SampleDifference::Kind::Changed, i, i, changedFields(*a.sample(i), *b.sample(i), blocksA[i], blocksB[i])});
        } else {
            differences.push_back({SampleDifference::Kind::OnlyInA, i, 0, 0});
        }
    }
    std::stable_sort(differences.begin(), differences.end(),
                     [](const SampleDifference& x, const SampleDifference& y) { return x.indexA < y.indexA; });
    for (std::uint32_t j = 0; j < countB; ++j)
        if (!matchedB[j])
            differences.push_back({SampleDifference::Kind::OnlyInB, 0, j, 0});
    return differences;
}

std::string differenceText(const SampleDifference& difference)
{
    switch (difference.kind) {
    case SampleDifference::Kind::Changed: {
        static constexpr std::pair<unsigned, std::string_view> kNames[] = {
            {changed_field::format, "format"}, {changed_field::size, "size"}, {changed_field::audio, "audio"},
            {changed_field::header, "header"}, {changed_field::fill, "fill"}};
        std::string text = "changed " + std::to_string(difference.indexA) + ":";
        const char* separator = " ";
        for (const auto& [bit, name] : kNames) {
            if (difference.fields & bit) {
                text += separator;
                text += name;
                separator = ", ";
            }
        }
        return text;
    }
    case SampleDifference::Kind::Moved:
        return "moved " + std::to_string(difference.indexA) + " to " + std::to_string(difference.indexB);
    case SampleDifference::Kind::OnlyInA:
        return "only in A: " + std::to_string(difference.indexA);
    case SampleDifference::Kind::OnlyInB:
        return "only in B: " + std::to_string(difference.indexB);
    }
    return {};
}

} // namespace sbf
