// Edits that meet a neighbour or a signal: two runs editing one archive both
// count, a waiting run says so, and the exit status matches what was saved.
#include "fixtures.h"
#include "tool_runner.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tooltest {
namespace {

using testing::HasSubstr;

bool contains(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST(ConcurrentEdits, EveryEditReportedDoneIsInTheFile)
{
    TempDir dir;
    const std::string archive = dir / "game.sbf";
    writeFile(archive, block(audio(64, 0)));
    constexpr std::size_t kRounds = 15;
    std::vector<Bytes> added;
    for (std::size_t round = 0; round < kRounds; ++round) {
        // Distinct sounds, so each edit can be found in the result.
        const Bytes first = audio(200 + 2 * round, static_cast<std::uint8_t>(round));
        const Bytes second = audio(300 + 2 * round, static_cast<std::uint8_t>(100 + round));
        writeFile(dir / "a.wav", canonicalWav(first));
        writeFile(dir / "b.wav", canonicalWav(second));
        RunResult a;
        RunResult b;
        std::thread other([&] { b = runTool({"add", archive, dir / "b.wav"}); });
        a = runTool({"add", archive, dir / "a.wav"});
        other.join();
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        added.push_back(block(first));
        added.push_back(block(second));
    }
    const Bytes result = readFile(archive);
    EXPECT_EQ(result.size(), block(audio(64, 0)).size() + [&] {
        std::size_t total = 0;
        for (const Bytes& b : added)
            total += b.size();
        return total;
    }());
    for (std::size_t i = 0; i < added.size(); ++i)
        EXPECT_TRUE(contains(result, added[i])) << "edit " << i << " was lost";
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"a.wav", "b.wav", "game.sbf"}));
}

// Whether a process is blocked waiting for a lock on the file with this inode.
bool someoneWaitsFor(ino_t inode)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string tail = ":" + std::to_string(inode) + " ";
    while (std::getline(locks, line)) {
        if (line.find("->") != std::string::npos && line.find(tail) != std::string::npos)
            return true;
    }
    return false;
}

class HeldLock {
public:
    HeldLock(const std::string& path, int operation) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::flock(fd_, operation), 0);
        struct stat st {};
        ::fstat(fd_, &st);
        inode_ = st.st_ino;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    void release()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    ino_t inode() const { return inode_; }

private:
    int fd_;
    ino_t inode_ = 0;
};

// Every edit in place, with --convert or without, queues behind a held lock
// and then edits what the holder left.
struct LockCase {
    const char* name;
    std::vector<std::string> args; // after "sbftool"; ARCHIVE and WAV stand for the files
    std::vector<int> result;       // the archive after the edit: indexes of before's blocks, -1 the new one
};

void PrintTo(const LockCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditWaitsForTheLock : public testing::TestWithParam<LockCase> {};

TEST_P(EditWaitsForTheLock, AndSaysSo)
{
    const LockCase& c = GetParam();
    TempDir dir;
    const std::string archive = dir / "game.sbf";
    const std::vector<Bytes> before = {block(audio(64, 0)), block(audio(80, 1))};
    const Bytes added = block(audio(100, 7));
    const Bytes original = concat(before);
    writeFile(archive, original);
    writeFile(dir / "a.wav", canonicalWav(audio(100, 7)));
    std::vector<std::string> args;
    for (const std::string& arg : c.args)
        args.push_back(arg == "ARCHIVE" ? archive : arg == "WAV" ? dir / "a.wav" : arg);
    HeldLock held(archive, LOCK_EX);

    RunOptions options;
    bool sawWaiting = false;
    // Let go only once sbftool is really queued behind the lock.
    options.interruptWhen = [&] {
        if (!sawWaiting && someoneWaitsFor(held.inode())) {
            sawWaiting = true;
            EXPECT_EQ(readFile(archive), original);
            held.release();
        }
        return false;
    };
    const RunResult r = runTool(args, options);
    EXPECT_TRUE(sawWaiting) << "the edit did not wait for the lock";
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("sbftool: waiting for another program to finish editing " + archive));
    std::vector<Bytes> expected;
    for (const int i : c.result)
        expected.push_back(i < 0 ? added : before[static_cast<std::size_t>(i)]);
    EXPECT_EQ(readFile(archive), concat(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditWaitsForTheLock,
    testing::Values(LockCase{"add", {"add", "ARCHIVE", "WAV"}, {0, 1, -1}},
                    LockCase{"add_convert", {"add", "--convert", "ARCHIVE", "WAV"}, {0, 1, -1}},
                    LockCase{"replace", {"replace", "ARCHIVE", "0", "WAV"}, {-1, 1}},
                    LockCase{"replace_convert", {"replace", "--convert", "ARCHIVE", "0", "WAV"}, {-1, 1}},
                    LockCase{"remove", {"remove", "ARCHIVE", "1"}, {0}},
                    LockCase{"move", {"move", "ARCHIVE", "1", "up"}, {1, 0}}),
    [](const testing::TestParamInfo<LockCase>& param) { return std::string(param.param.name); });

// Writing the result elsewhere only reads the archive: a reader's shared
// lock does not hold it up, an editor's exclusive one does.
TEST(ConcurrentEdits, WritingElsewhereSharesTheLockWithReaders)
{
    TempDir dir;
    const std::string archive = dir / "game.sbf";
    writeFile(archive, block(audio(64, 0)));
    writeFile(dir / "a.wav", canonicalWav(audio(100, 7)));
    HeldLock reader(archive, LOCK_SH);
    const RunResult r = runTool({"add", "-o", dir / "out.sbf", archive, dir / "a.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(dir / "out.sbf"), concat({block(audio(64, 0)), block(audio(100, 7))}));
}

TEST(ConcurrentEdits, InterruptedWhileWaitingSavesNothing)
{
    TempDir dir;
    const std::string archive = dir / "game.sbf";
    const Bytes original = block(audio(64, 0));
    writeFile(archive, original);
    writeFile(dir / "a.wav", canonicalWav(audio(100, 7)));
    HeldLock held(archive, LOCK_EX);
    RunOptions options;
    options.interruptWhen = [&] { return someoneWaitsFor(held.inode()); };
    const RunResult r = runTool({"add", archive, dir / "a.wav"}, options);
    EXPECT_EQ(r.status, 128 + SIGINT);
    EXPECT_THAT(r.err, HasSubstr("interrupted; nothing saved"));
    held.release();
    EXPECT_EQ(readFile(archive), original);
}

// Ctrl+C at any moment of an edit: an exit by the signal means the old file
// is still there, a success means the edit is saved. Never the other way.
TEST(InterruptedEdits, ExitStatusMatchesWhatWasSaved)
{
    TempDir dir;
    const std::string archive = dir / "game.sbf";
    Bytes big;
    for (int i = 0; i < 16; ++i)
        big = concat({big, block(audio(512 * 1024, static_cast<std::uint8_t>(i)))});
    const Bytes added = block(audio(100, 7));
    writeFile(dir / "a.wav", canonicalWav(audio(100, 7)));
    int interrupted = 0;
    int saved = 0;
    for (int round = 0; round < 16; ++round) {
        writeFile(archive, big);
        RunOptions options;
        int polls = 0;
        // Ever later, to land in reading, saving and the moments after.
        options.interruptWhen = [&] { return ++polls > round; };
        const RunResult r = runTool({"add", archive, dir / "a.wav"}, options);
        const Bytes now = readFile(archive);
        if (r.status == 0) {
            ++saved;
            EXPECT_EQ(now.size(), big.size() + added.size()) << "round " << round;
        } else {
            ++interrupted;
            EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
            EXPECT_EQ(now.size(), big.size()) << "round " << round;
        }
        EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"a.wav", "game.sbf"}));
    }
    RecordProperty("interrupted", interrupted);
    RecordProperty("saved", saved);
}

} // namespace
} // namespace tooltest
