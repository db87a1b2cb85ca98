// Work run ahead of an in-order consumer: every result in order, no more held
// than the limits allow, and a failure met where its result is taken.
#include "read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Ahead = sbf::ReadAhead<std::vector<std::uint32_t>, int>;

// Bytes each index holds: mostly small, some nothing, one past the whole budget.
std::uint64_t costOf(std::uint32_t index)
{
    return index == 77 ? 500 : index % 7 * 10;
}

// What the threads have begun and the consumer not yet let go of. It trails
// the real count on both ends, so it can only understate what is held.
struct Held {
    std::atomic<std::uint32_t> results{0};
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<bool> overRun{false};

    void begin(std::uint32_t index, const Ahead::Limits& limits)
    {
        const std::uint32_t nowResults = ++results;
        const std::uint64_t nowBytes = bytes += costOf(index);
        // Past the budget only while nothing else holds bytes.
        if (nowResults > limits.results || (nowBytes > limits.bytes && nowBytes > costOf(index)))
            overRun = true;
    }
    void end(std::uint32_t index)
    {
        bytes -= costOf(index);
        --results;
    }
};

TEST(ReadAhead, GivesEveryResultInOrderWithinItsLimits)
{
    // No thread: the consumer does the work itself, as when none can start.
    for (const unsigned threads : {0u, 1u, 3u}) {
        constexpr std::uint32_t kCount = 400;
        Ahead::Limits limits;
        limits.results = 8;
        limits.bytes = 100;
        limits.threads = threads;
        Held held;
        Ahead ahead(kCount, limits, costOf, [&](std::uint32_t index, std::vector<std::uint32_t>& result, int& scratch) {
            held.begin(index, limits);
            result.assign(3, index);
            ++scratch;
        });
        for (std::uint32_t index = 0; index < kCount; ++index) {
            const auto& result = ahead.take(index);
            ASSERT_EQ(result, std::vector<std::uint32_t>(3, index)) << threads << " threads";
            held.end(index);
            ahead.release(index);
            // Now and then the threads get far enough ahead to meet the limits.
            if (index % 50 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(held.overRun) << threads << " threads";
    }
}

TEST(ReadAhead, AFailureIsThrownWhereItsResultIsTakenAndTheRestStops)
{
    Ahead::Limits limits;
    limits.results = 16;
    limits.bytes = 1000;
    limits.threads = 2;
    std::atomic<std::uint32_t> started{0};
    {
        Ahead ahead(1000, limits, costOf, [&](std::uint32_t index, std::vector<std::uint32_t>& result, int&) {
            ++started;
            if (index == 40)
                throw std::runtime_error("unreadable");
            result.assign(1, index);
        });
        for (std::uint32_t index = 0; index < 40; ++index) {
            ASSERT_EQ(ahead.take(index), std::vector<std::uint32_t>(1, index));
            ahead.release(index);
        }
        EXPECT_THROW(ahead.take(40), std::runtime_error);
        // Left here with the threads waiting for room: leaving must not hang.
    }
    EXPECT_LE(started.load(), 40u + limits.results);
}

} // namespace
