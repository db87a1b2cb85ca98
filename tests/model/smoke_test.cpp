/*
 * Checks a default archive: no samples, an out-of-range type label, and how lengths are formatted.
 */
#include "sbf_archive.h"
#include "sample_row.h"

#include <gtest/gtest.h>

TEST(Smoke, EmptyArchive)
{
    sbf::SbfArchive archive;
    EXPECT_EQ(archive.getSampleCount(), 0u);
    EXPECT_EQ(archive.getType(0u), "OUT OF RANGE");
    EXPECT_EQ(sbf::formatLength(0.29f), "0.29");
    EXPECT_EQ(sbf::formatLength(1e6f), "1e+06");
}
