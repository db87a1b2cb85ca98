// The marker search, at every position of buffers around its stride.
#include "marker_search.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Backgrounds that come close to the marker without holding it.
std::vector<std::uint8_t> background(std::size_t size, int kind)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        switch (kind) {
        case 0: bytes[i] = 0x00; break;
        case 1: bytes[i] = 0x01; break;
        case 2: bytes[i] = (i % 4 == 0) ? 0x01 : (i % 4 == 2) ? 0x02 : 0x00; break;  // 01 00 02 00
        default: bytes[i] = static_cast<std::uint8_t>(i * 7 + 3) == 1 ? 0xAA : static_cast<std::uint8_t>(i * 7 + 3);
        }
    }
    return bytes;
}

std::string backgroundName(int kind)
{
    constexpr const char* kNames[] = {"Zeros", "Ones", "NearMisses", "Counting"};
    return kNames[kind];
}

// The plain position-by-position search, as the oracle.
std::optional<std::size_t> naiveSearch(const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t p = 0; p + 4 <= bytes.size(); ++p) {
        if (bytes[p] == 1 && bytes[p + 1] == 0 && bytes[p + 2] == 1 && bytes[p + 3] == 0)
            return p;
    }
    return std::nullopt;
}

class MarkerSearchTest : public ::testing::TestWithParam<int> {};

TEST_P(MarkerSearchTest, FindsTheLowestMarkerAtEveryPosition)
{
    for (std::size_t size = 0; size <= 200; ++size) {
        const auto empty = background(size, GetParam());
        ASSERT_EQ(sbf::findMarkerIn(empty), std::nullopt) << size;
        for (std::size_t at = 0; at + 4 <= size; ++at) {
            auto bytes = empty;
            bytes[at] = 0x01, bytes[at + 1] = 0x00, bytes[at + 2] = 0x01, bytes[at + 3] = 0x00;
            if (at + 8 <= size)
                bytes[at + 4] = 0x01, bytes[at + 5] = 0x00, bytes[at + 6] = 0x01, bytes[at + 7] = 0x00;
            // On near-misses the marker may join the background into an earlier one.
            ASSERT_EQ(sbf::findMarkerIn(bytes), naiveSearch(bytes)) << "size " << size << " at " << at;
            ASSERT_LE(*naiveSearch(bytes), at);
        }
        // Three marker bytes at the very end make no marker on their own.
        if (size >= 3) {
            auto cut = empty;
            cut[size - 3] = 0x01, cut[size - 2] = 0x00, cut[size - 1] = 0x01;
            ASSERT_EQ(sbf::findMarkerIn(cut), naiveSearch(cut)) << size;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, MarkerSearchTest, ::testing::Values(0, 1, 2, 3),
                         [](const auto& test) { return backgroundName(test.param); });

} // namespace
