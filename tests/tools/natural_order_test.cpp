/*
 * Checks sbftool::naturalLess as a less-than for file names whose digit runs are expected to
 * compare by value: a parameterised suite asserts each listed pair holds in one direction and not
 * the other, one test sorts a reversed run of exported names with std::sort and expects index
 * order back, and one checks that no name is less than itself.
 */
#include "natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct OrderCase {
    const char* before;
    const char* after;
};

class NaturalOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(NaturalOrder, PutsTheFirstNameBeforeTheSecond)
{
    const OrderCase c = GetParam();
    // Checking both directions catches a comparison that says true both ways, which the strict
    // weak ordering std::sort needs forbids.
    EXPECT_TRUE(sbftool::naturalLess(c.before, c.after)) << c.before << " < " << c.after;
    EXPECT_FALSE(sbftool::naturalLess(c.after, c.before)) << c.after << " < " << c.before;
}

INSTANTIATE_TEST_SUITE_P(Names, NaturalOrder,
                         testing::Values(OrderCase{"Sample 2.wav", "Sample 10.wav"},
                                         OrderCase{"Sample 9.wav", "Sample 10.wav"},
                                         OrderCase{"Sample 10.wav", "Sample 100.wav"},
                                         OrderCase{"a2b3", "a2b10"},
                                         // Larger than any integer type: compared by digits.
                                         OrderCase{"x99999999999999999999998", "x99999999999999999999999"},
                                         OrderCase{"Sample 2.wav", "sample 3.wav"},
                                         OrderCase{"Sample", "Sample 0"},
                                         // Equal values: the plain byte order decides.
                                         OrderCase{"Sample 02.wav", "Sample 2.wav"},
                                         OrderCase{"B.wav", "b.wav"}));

TEST(NaturalOrderSort, ReadsAnExportedFolderBackInIndexOrder)
{
    std::vector<std::string> names;
    // Filled from 120 down so the sort has work to do; plain byte order would put "Sample 10.wav"
    // before "Sample 2.wav".
    for (int i = 120; i >= 0; --i)
        names.push_back("Sample " + std::to_string(i) + ".wav");
    std::sort(names.begin(), names.end(), sbftool::naturalLess);
    for (int i = 0; i <= 120; ++i)
        EXPECT_EQ(names[static_cast<std::size_t>(i)], "Sample " + std::to_string(i) + ".wav");
}

TEST(NaturalOrderSort, IsIrreflexive)
{
    for (const char* name : {"", "0", "Sample 10.wav", "a01", "Ünïcødé 3"})
        EXPECT_FALSE(sbftool::naturalLess(name, name)) << name;
}

} // namespace
