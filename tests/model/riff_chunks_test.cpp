// The RIFF chunk walk that the WAV import and the audio reader share.
#include "riff_chunks.h"

#include "byte_builders.h"
#include "byte_source.h"
#include "sample_header.h"
#include "wav_import.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using sbftest::Bytes;
using sbftest::chunk;
using sbftest::concat;

// What a walk met: "CODE@BODY+LENGTH", with "/PRESENT" for a cut-off chunk.
std::vector<std::string> walk(const Bytes& bytes, std::uint64_t begin = 0)
{
    sbf::MemorySource source(bytes);
    sbf::RiffChunkWalker walker(source, begin, bytes.size());
    std::vector<std::string> seen;
    while (const auto c = walker.next()) {
        std::string code(4, ' ');
        for (int i = 0; i < 4; ++i)
            code[static_cast<std::size_t>(i)] = static_cast<char>(c->code >> (8 * i));
        std::string text = code + "@" + std::to_string(c->bodyAt) + "+" + std::to_string(c->length);
        if (c->cutOff())
            text += "/" + std::to_string(c->present);
        seen.push_back(text);
    }
    EXPECT_FALSE(walker.readFailed());
    return seen;
}

struct WalkCase {
    const char* name;
    std::function<Bytes()> bytes;
    std::vector<std::string> seen;
};

void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

class RiffWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(RiffWalk, MeetsTheChunksInOrder)
{
    EXPECT_EQ(walk(GetParam().bytes()), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RiffWalk,
    testing::Values(
        WalkCase{"odd_chunk_then_its_pad", [] { return concat({chunk("LIST", {1, 2, 3}), chunk("data", {4, 5})}); },
                 {"LIST@8+3", "data@20+2"}},
        WalkCase{"odd_chunk_without_pad_at_the_end", [] { return chunk("cue ", {1, 2, 3}, std::nullopt, false); },
                 {"cue @8+3"}},
        // The byte after an odd chunk is its pad whatever it holds: a writer
        // that left the pad off has its next header read one byte late.
        WalkCase{"odd_chunk_missing_its_pad_in_the_middle",
                 [] { return concat({chunk("LIST", {1}, std::nullopt, false), chunk("data", {7, 7})}); },
                 {"LIST@8+1", "ata\x02@18+117440512/1"}},
        WalkCase{"claims_more_than_the_file", [] { return concat({chunk("fmt ", Bytes(4, 0)), chunk("data", {1, 2}, 100)}); },
                 {"fmt @8+4", "data@20+100/2"}},
        WalkCase{"claims_all_ones", [] { return concat({chunk("data", {1, 2}, 0xFFFFFFFFu), Bytes(6, 0)}); },
                 {"data@8+4294967295/8"}},
        WalkCase{"data_before_fmt", [] { return concat({chunk("data", {1, 2}), chunk("fmt ", Bytes(16, 0))}); },
                 {"data@8+2", "fmt @18+16"}},
        WalkCase{"duplicates_all_met", [] { return concat({chunk("data", {1, 2}), chunk("data", {3, 4, 5, 6})}); },
                 {"data@8+2", "data@18+4"}},
        WalkCase{"a_header_fragment_ends_the_walk", [] { return concat({chunk("data", {1, 2}), Bytes(7, 'x')}); },
                 {"data@8+2"}},
        WalkCase{"empty", [] { return Bytes{}; }, {}}),
    [](const testing::TestParamInfo<WalkCase>& param) { return std::string(param.param.name); });

TEST(RiffWalk, EndsWithinTheGivenRange)
{
    const Bytes bytes = concat({Bytes(4, 0xEE), chunk("fmt ", Bytes(4, 0)), chunk("data", {1, 2})});
    EXPECT_EQ(walk(bytes, 4), (std::vector<std::string>{"fmt @12+4", "data@24+2"}));
    sbf::MemorySource source(bytes);
    // The data chunk lies past the end given: cut off there.
    sbf::RiffChunkWalker walker(source, 4, 25);
    ASSERT_TRUE(walker.next());
    const auto data = walker.next();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->cutOff());
    EXPECT_EQ(data->present, 1u);
    EXPECT_FALSE(walker.next());
    // A start past the end walks nothing.
    sbf::RiffChunkWalker past(source, bytes.size() + 10, bytes.size());
    EXPECT_FALSE(past.next());
}

TEST(RiffWalk, FindStopsAtTheFirstOfItsCodeOrAtACutOffChunk)
{
    const Bytes duplicates = concat({chunk("LIST", {1}), chunk("data", {1, 2}), chunk("data", {3, 4, 5, 6})});
    sbf::MemorySource source(duplicates);
    const auto first = sbf::findRiffChunk(source, 0, duplicates.size(), sbf::kCodeData);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bodyAt, 18u);
    EXPECT_EQ(first->length, 2u);

    const Bytes cut = concat({chunk("LIST", {1}, 50), chunk("data", {1, 2})});
    sbf::MemorySource cutSource(cut);
    const auto found = sbf::findRiffChunk(cutSource, 0, cut.size(), sbf::kCodeData);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->code, sbf::fourCC("LIST"));
    EXPECT_TRUE(found->cutOff());

    EXPECT_FALSE(sbf::findRiffChunk(source, 0, duplicates.size(), sbf::fourCC("cue ")));
}

// The import over the same walk: the first data chunk is the audio, a
// claim past the file's end keeps the whole frames there, and fmt must
// come first (the canonical layout it takes).
TEST(RiffWalk, ImportTakesTheFirstDataChunk)
{
    const Bytes first = sbftest::pattern(6, 0x20);
    const Bytes wav = concat({sbftest::canonicalWav(first), chunk("data", {9, 9, 9, 9})});
    sbf::MemorySource source(wav);
    const sbf::ImportPlan plan = sbf::planImport(source);
    ASSERT_EQ(plan.status, sbf::ImportStatus::Accepted);
    EXPECT_EQ(plan.dataOffset, 44u);
    EXPECT_EQ(plan.dataLength, first.size());

    Bytes claimsMore = concat({sbftest::canonicalWav(sbftest::pattern(10, 0x20)), Bytes{1, 2, 3}});
    sbf::writeU32(claimsMore, 40, 1000);
    sbf::MemorySource more(claimsMore);
    EXPECT_EQ(sbf::planImport(more).dataLength, 12u); // the whole 16-bit frames up to the file's end

    const Bytes dataFirst = concat({Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, chunk("data", first),
                                    chunk("fmt ", Bytes(16, 0)), Bytes(20, 0)});
    sbf::MemorySource dataFirstSource(dataFirst);
    EXPECT_EQ(sbf::planImport(dataFirstSource).status, sbf::ImportStatus::Unsupported);
}

} // namespace
