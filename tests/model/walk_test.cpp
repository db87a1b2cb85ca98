// The walk itself, seen through its visitor: what it reports, and where the
// 32-bit offset range ends.
#include "archive_walk.h"
#include "byte_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

using namespace sbftest;

struct Event {
    char kind;  // 's'kipped, 'b'lock, 't'railing
    std::uint64_t offset;
    std::uint64_t length;  // bytes skipped or ignored; a block's available bytes

    bool operator==(const Event&) const = default;
};

void PrintTo(const Event& e, std::ostream* os)
{
    *os << e.kind << '@' << e.offset << '+' << e.length;
}

class Recorder final : public sbf::WalkVisitor {
public:
    std::vector<Event> events;

    void skipped(std::uint64_t offset, std::uint64_t length) override { events.push_back({'s', offset, length}); }
    bool block(const sbf::BlockInfo& info, sbf::ByteSource&) override
    {
        events.push_back({'b', info.offset, info.available});
        return true;
    }
    void trailing(std::uint64_t offset, std::uint64_t length) override { events.push_back({'t', offset, length}); }
};

TEST(Walk, ReportsSkippedBytesBlocksAndTrailingBytes)
{
    const Bytes bytes = concat({junk(5), block(100), junk(13), block(1), junk(20)});
    sbf::MemorySource source(bytes);
    Recorder recorder;
    EXPECT_TRUE(sbf::walkArchive(source, recorder).ok());
    EXPECT_EQ(recorder.events,
              (std::vector<Event>{{'s', 0, 5}, {'b', 5, 160}, {'s', 165, 13}, {'b', 178, 64}, {'t', 242, 20}}));
}

TEST(Walk, FailureNamesTheOffset)
{
    const Bytes bytes = concat({block(100), junk(40)});
    sbf::MemorySource source(bytes);
    Recorder recorder;
    const sbf::WalkResult result = sbf::walkArchive(source, recorder);
    EXPECT_EQ(result.error, sbf::WalkError::NoMarker);
    EXPECT_EQ(result.errorOffset, 160u);
    EXPECT_EQ(recorder.events, (std::vector<Event>{{'b', 0, 160}, {'s', 160, 40}}));
}

// Zeros everywhere except for headers at chosen positions: a file of more
// than 4 GiB without the memory for it.
class SparseSource final : public sbf::ByteSource {
public:
    SparseSource(std::uint64_t size, std::map<std::uint64_t, Bytes> headers) : size_(size), headers_(std::move(headers)) {}
    std::uint64_t size() const override { return size_; }
    std::optional<std::size_t> readAt(std::uint64_t pos, std::span<std::uint8_t> dst) override
    {
        if (pos >= size_)
            return 0;
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(dst.size(), size_ - pos));
        std::fill_n(dst.begin(), count, 0);
        for (const auto& [at, bytes] : headers_) {
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (at + i >= pos && at + i < pos + count)
                    dst[at + i - pos] = bytes[i];
            }
        }
        return count;
    }

private:
    std::uint64_t size_;
    std::map<std::uint64_t, Bytes> headers_;
};

TEST(Walk, HeadersBeyondA32BitOffsetFail)
{
    // The largest block ends 32 bytes short of 4 GiB; a 64-byte block follows,
    // and the header after it stands past the 32-bit range.
    constexpr std::uint64_t kSecond = 0xFFFFFFE0u;
    constexpr std::uint64_t kThird = 0x100000020u;
    const std::map<std::uint64_t, Bytes> headers = {
        {0, header({.size = 0xFFFFFFC0u})}, {kSecond, header({.size = 32})}, {kThird, header({.size = 32})}};

    SparseSource far(kThird + 64, headers);
    Recorder recorder;
    const sbf::WalkResult result = sbf::walkArchive(far, recorder);
    EXPECT_EQ(result.error, sbf::WalkError::OffsetTooLarge);
    EXPECT_EQ(result.errorOffset, kThird);
    EXPECT_EQ(recorder.events, (std::vector<Event>{{'b', 0, 0xFFFFFFE0u}, {'b', kSecond, 64}}));

    // With fewer than 32 bytes there, nothing more is read: success.
    SparseSource shortTail(kThird + 31, headers);
    Recorder tail;
    EXPECT_TRUE(sbf::walkArchive(shortTail, tail).ok());
    EXPECT_EQ(tail.events.back(), (Event{'t', kThird, 31}));
}

} // namespace
