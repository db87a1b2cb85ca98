// Reads and writes that a signal or a short transfer must not cut short.
#include "retrying_io.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::atomic<int> signalsCaught{0};

void countSignal(int)
{
    signalsCaught.fetch_add(1, std::memory_order_relaxed);
}

// SIGUSR1 with a handler installed without SA_RESTART, so that a blocked
// read or write returns EINTR, or a short count once it has moved bytes.
class InterruptingSignal {
public:
    InterruptingSignal()
    {
        struct sigaction action{};
        action.sa_handler = &countSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGUSR1, &action, &previous_);
    }
    ~InterruptingSignal() { sigaction(SIGUSR1, &previous_, nullptr); }
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

private:
    struct sigaction previous_{};
};

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int fds[2];
        if (::pipe(fds) == 0)
            read = fds[0], write = fds[1];
    }
    ~Pipe()
    {
        closeWrite();
        if (read >= 0)
            ::close(read);
    }
    void closeWrite()
    {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
};

std::vector<std::uint8_t> pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

TEST(RetryingIo, ReadBlockedWhenASignalComesGoesOnWaiting)
{
    InterruptingSignal handler;
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    const pthread_t reader = pthread_self();
    const int before = signalsCaught.load();
    std::thread writer([&] {
        // The reader is blocked on the empty pipe when the signal comes.
        std::this_thread::sleep_for(100ms);
        pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(100ms);
        const std::uint8_t bytes[] = {1, 2, 3};
        ASSERT_TRUE(sbf::writeFully(pipe.write, bytes));
        pipe.closeWrite();
    });
    std::uint8_t got[8] = {};
    const auto count = sbf::readFully(pipe.read, got);
    writer.join();
    EXPECT_GT(signalsCaught.load(), before);
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(*count, 3u); // the end of the pipe ends the read
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[2], 3);
}

// A writer larger than the pipe, a slow reader taking small pieces, and
// signals at both: writes come back short or interrupted, reads short; every
// byte must still arrive once and in order.
TEST(RetryingIo, ShortAndInterruptedTransfersThroughAPipeLoseNothing)
{
    InterruptingSignal handler;
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    ::fcntl(pipe.write, F_SETPIPE_SZ, 4096);
    const int before = signalsCaught.load();
    const std::vector<std::uint8_t> sent = pattern(1 << 20);
    std::atomic<bool> done{false};
    bool written = false;
    std::thread writer([&] {
        written = sbf::writeFully(pipe.write, sent);
        pipe.closeWrite();
    });
    const pthread_t writerThread = writer.native_handle();
    const pthread_t readerThread = pthread_self();
    std::thread signaller([&] {
        while (!done.load()) {
            pthread_kill(writerThread, SIGUSR1);
            pthread_kill(readerThread, SIGUSR1);
            std::this_thread::sleep_for(200us);
        }
    });
    std::vector<std::uint8_t> received;
    std::uint8_t piece[3001];
    for (;;) {
        const auto count = sbf::readFully(pipe.read, piece);
        ASSERT_TRUE(count.has_value());
        received.insert(received.end(), piece, piece + *count);
        if (*count < sizeof piece)
            break;
    }
    // The writer stays joinable until the signals have stopped.
    done = true;
    signaller.join();
    writer.join();
    EXPECT_GT(signalsCaught.load(), before);
    EXPECT_TRUE(written);
    EXPECT_EQ(received, sent);
}

TEST(RetryingIo, PositionalCallsReadToTheEndAndWriteAtTheOffset)
{
    char name[] = "/tmp/retrying-io-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::unlink(name);
    const std::vector<std::uint8_t> bytes = pattern(10000);
    ASSERT_TRUE(sbf::writeFullyAt(fd, 100, bytes));
    std::vector<std::uint8_t> back(20000);
    const auto count = sbf::readFullyAt(fd, 100, back);
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(*count, bytes.size()); // short: the file ends
    back.resize(*count);
    EXPECT_EQ(back, bytes);
    ::close(fd);
}

TEST(RetryingIo, FailuresKeepTheirErrno)
{
    std::uint8_t byte = 0;
    errno = 0;
    EXPECT_FALSE(sbf::readFully(-1, {&byte, 1}).has_value());
    EXPECT_EQ(errno, EBADF);
    Pipe pipe;
    errno = 0;
    EXPECT_FALSE(sbf::writeFullyAt(pipe.write, 0, {&byte, 1})); // a pipe has no positions
    EXPECT_EQ(errno, ESPIPE);
}

} // namespace
