// Recovery copies: always a whole archive, the same bytes a save writes,
// found by the next editor only once no running one holds them.
#include "byte_builders.h"
#include "printable_text.h"
#include "recovery_writer.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

// Children forked from a process with threads cannot start threads of their
// own under ThreadSanitizer.
#if defined(__SANITIZE_THREAD__)
#define RECOVERY_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RECOVERY_TEST_TSAN 1
#endif
#endif

namespace {

using namespace sbftest;
namespace fs = std::filesystem;

const Bytes kThree = concat({block(100, 0x20), block(40, 0x30), block(7, 0x40)});

void load(sbf::SbfArchive& archive, const Bytes& bytes)
{
    sbf::MemorySource source(bytes);
    ASSERT_EQ(archive.loadFrom(source), -1);
}

Bytes savedBytes(const sbf::SbfArchive& archive, const TempDir& dir)
{
    const std::string path = dir / "saved.sbf";
    EXPECT_NE(archive.saveFile(path), 0);
    return readFile(path);
}

std::string recordText(const sbf::RecoveryCopy& copy)
{
    const Bytes bytes = readFile(sbf::recoveryRecordPath(copy.folder()));
    return {bytes.begin(), bytes.end()};
}

sbf::RecoveryRecord recordFor(const std::string& original, std::int64_t at = 1000)
{
    return {original, sbf::FileStamp{1, 2, 3, 4, 5}, at, 2, 3, {}};
}

TEST(RecoveryRecord, SurvivesAnyPath)
{
    const std::string paths[] = {"", "/home/u/Sounds/voice.sbf", "/home/ü/Klänge/Stimme – 1.sbf",
                                 "/tmp/two\nlines\\and a backslash\\n.sbf", "/tmp/trailing\\"};
    for (const std::string& path : paths) {
        for (const bool stamped : {true, false}) {
            sbf::RecoveryRecord record = recordFor(path);
            if (!stamped)
                record.openedStamp.reset();
            else
                record.labels = {2, 0, 1};
            EXPECT_EQ(sbf::parseRecord(sbf::formatRecord(record)), record) << path;
        }
    }
}

TEST(RecoveryRecord, RefusesWhatIsNoRecord)
{
    const std::string good = sbf::formatRecord(recordFor("/a.sbf"));
    const std::string texts[] = {"", "some other file\noriginal=/a.sbf\n", good.substr(good.find('\n') + 1),
                                 good + "edits=many\n", good + "stamp=1 2 3\n", good + "original=/bad\\q\n",
                                 "sbfmanager recovery 1\nedits=3\n"};
    for (const std::string& text : texts)
        EXPECT_FALSE(sbf::parseRecord(text)) << text;
    // A key a later version adds is passed over, and so are labels that do
    // not read whole or do not match the samples: the rows count by position.
    EXPECT_TRUE(sbf::parseRecord(good + "colour=blue\n"));
    for (const char* labels : {"labels=1,2\n", "labels=1,,2\n", "labels=1,2,x\n", "labels=0,1,2,3\n"}) {
        const auto record = sbf::parseRecord(good + labels);
        ASSERT_TRUE(record) << labels;
        EXPECT_TRUE(record->labels.empty()) << labels;
    }
    EXPECT_EQ(sbf::parseRecord(good + "labels=2,1,0\n")->labels, (std::vector<std::uint32_t>{2, 1, 0}));
}

TEST(RecoveryFolder, FollowsTheStateHome)
{
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string kept = saved ? saved : "";
    ::setenv("XDG_STATE_HOME", "/state/ö", 1);
    EXPECT_EQ(sbf::recoveryFolder(), "/state/ö/sbfmanager/recovery");
    // Relative paths are invalid there: the default applies.
    ::setenv("XDG_STATE_HOME", "relative", 1);
    EXPECT_EQ(sbf::recoveryFolder(), std::string(std::getenv("HOME")) + "/.local/state/sbfmanager/recovery");
    if (saved)
        ::setenv("XDG_STATE_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

class RecoveryCopyTest : public ::testing::Test {
protected:
    std::string folder() const { return dir / "state/ä/recovery"; }
    TempDir dir;
};

TEST_F(RecoveryCopyTest, WritesWhatASaveWrites)
{
    sbf::SbfArchive archive;
    load(archive, kThree);
    sbf::RecoveryCopy copy;
    ASSERT_TRUE(copy.create(folder()));
    ASSERT_TRUE(copy.write(*archive.heldBlocks(), recordFor("/x.sbf")));
    EXPECT_EQ(readFile(sbf::recoveryArchivePath(copy.folder())), kThree);

    // Edits: a block out, one in, one moved; the untouched ones come from the
    // last copy, the new one from memory.
    const sbf::SampleEntry removed = archive.extractSample(0);
    ASSERT_NE(archive.addBlock(1, block(33, 0x50)), 0);
    archive.moveSampleDown(0);
    ASSERT_TRUE(copy.write(*archive.heldBlocks(), recordFor("/x.sbf", 2000)));
    EXPECT_EQ(readFile(sbf::recoveryArchivePath(copy.folder())), savedBytes(archive, dir));
    EXPECT_EQ(sbf::parseRecord(recordText(copy)),
              recordFor("/x.sbf", 2000));
}

TEST_F(RecoveryCopyTest, UntouchedBlocksComeFromTheCopyOnDisk)
{
    sbf::SbfArchive archive;
    load(archive, kThree);
    sbf::RecoveryCopy copy;
    ASSERT_TRUE(copy.create(folder()));
    ASSERT_TRUE(copy.write(*archive.heldBlocks(), recordFor("")));
    // Marks the first block's data in the copy on disk: a rewrite that sends
    // the block again from memory would undo the mark.
    const std::string path = sbf::recoveryArchivePath(copy.folder());
    Bytes onDisk = readFile(path);
    onDisk[40] ^= 0xFF;
    writeFile(path, onDisk);
    archive.moveSampleDown(1);
    ASSERT_TRUE(copy.write(*archive.heldBlocks(), recordFor("")));
    EXPECT_EQ(readFile(path)[40], onDisk[40]);
}

TEST_F(RecoveryCopyTest, HeldBlocksOutliveTheArchive)
{
    std::vector<sbf::HeldBlock> held;
    {
        sbf::SbfArchive archive;
        load(archive, kThree);
        ASSERT_NE(archive.addBlock(0, block(20, 0x60)), 0);
        held = *archive.heldBlocks();
        load(archive, block(9));
    }
    sbf::RecoveryCopy copy;
    ASSERT_TRUE(copy.create(folder()));
    ASSERT_TRUE(copy.write(held, recordFor("")));
    EXPECT_EQ(readFile(sbf::recoveryArchivePath(copy.folder())), concat({block(20, 0x60), kThree}));
}

TEST_F(RecoveryCopyTest, ACopyIsFoundOnlyOnceNoEditorHoldsIt)
{
    sbf::SbfArchive archive;
    load(archive, kThree);
    const std::string original = dir / "Klänge.sbf";
    writeFile(original, kThree);
    sbf::RecoveryRecord record = recordFor(original, 50);
    record.openedStamp = sbf::stampFile(original);
    {
        sbf::RecoveryCopy held;
        ASSERT_TRUE(held.create(folder()));
        ASSERT_TRUE(held.write(*archive.heldBlocks(), record));
        EXPECT_TRUE(sbf::findRecoveryCopies(folder()).empty());
    }
    // An older copy of a file since gone, and a folder left before its first copy.
    {
        sbf::RecoveryCopy older;
        ASSERT_TRUE(older.create(folder()));
        ASSERT_TRUE(older.write(*archive.heldBlocks(), recordFor(dir / "gone.sbf", 10)));
    }
    fs::create_directories(folder() + "/copy-unfinished");
    writeFile(folder() + "/copy-unfinished/record", {});

    auto found = sbf::findRecoveryCopies(folder());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].record, record);
    EXPECT_EQ(found[0].original, sbf::OriginalState::Unchanged);
    EXPECT_EQ(found[1].original, sbf::OriginalState::Missing);
    EXPECT_FALSE(fs::exists(folder() + "/copy-unfinished"));
    // While one editor decides about them, another is not offered them.
    EXPECT_TRUE(sbf::findRecoveryCopies(folder()).empty());
    const std::string first = found[0].folder;
    found.clear();

    writeFile(original, block(3));
    found = sbf::findRecoveryCopies(folder());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].original, sbf::OriginalState::Changed);

    // Carried on by the editor that recovers it, then removed on a save.
    sbf::RecoveryCopy recovered;
    recovered.adopt(found[0].folder, std::move(found[0].lock));
    found.clear();
    EXPECT_EQ(sbf::findRecoveryCopies(folder()).size(), 1u);
    recovered.remove();
    EXPECT_FALSE(fs::exists(first));
}

TEST_F(RecoveryCopyTest, AFailedWriteKeepsTheLastCopy)
{
    sbf::SbfArchive archive;
    load(archive, kThree);
    sbf::RecoveryCopy copy;
    ASSERT_TRUE(copy.create(folder()));
    ASSERT_TRUE(copy.write(*archive.heldBlocks(), recordFor("")));
    // The archive's name taken by a folder: nothing can be put in its place.
    const std::string path = sbf::recoveryArchivePath(copy.folder());
    fs::rename(path, dir / "kept.sbf");
    fs::create_directory(path);
    archive.moveSampleDown(0);
    EXPECT_FALSE(copy.write(*archive.heldBlocks(), recordFor("", 3000)));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(sbf::parseRecord(recordText(copy))
                  ->writtenAt,
              1000);
}

TEST_F(RecoveryCopyTest, TheWriterKeepsTheNewestRequest)
{
    sbf::SbfArchive archive;
    load(archive, kThree);
    sbf::RecoveryWriter writer(folder());
    // Edits faster than copies are written: each request may replace the
    // one still waiting, and the last one is what stays.
    for (int round = 0; round < 40; ++round) {
        archive.moveSampleDown(static_cast<std::uint32_t>(round % 2));
        writer.write(*archive.heldBlocks(), recordFor("", round));
    }
    ASSERT_TRUE(writer.finish(std::chrono::seconds(30)));
    const std::string copyFolder = writer.copyFolder();
    EXPECT_EQ(readFile(sbf::recoveryArchivePath(copyFolder)), savedBytes(archive, dir));

    writer.remove();
    ASSERT_TRUE(writer.finish(std::chrono::seconds(30)));
    EXPECT_FALSE(fs::exists(copyFolder));
    EXPECT_TRUE(writer.copyFolder().empty());
}

TEST_F(RecoveryCopyTest, TheWriterReportsAFolderItCannotMake)
{
    writeFile(dir / "state", {1});
    sbf::SbfArchive archive;
    load(archive, kThree);
    sbf::RecoveryWriter writer(folder());
    writer.write(*archive.heldBlocks(), recordFor(""));
    EXPECT_FALSE(writer.finish(std::chrono::seconds(30)));
    EXPECT_NE(writer.lastError(), 0);
}

// A writer killed at any moment leaves each copy whole: the archive before
// the write or after it, never a mix, and never a record without its archive.
TEST_F(RecoveryCopyTest, AKillLeavesAWholeCopy)
{
#ifdef RECOVERY_TEST_TSAN
    GTEST_SKIP() << "a forked writer cannot start its thread under ThreadSanitizer";
#endif
    const Bytes before = concat({block(3u << 20, 0x20), block(1u << 20, 0x30), block(77, 0x40)});
    sbf::SbfArchive archive;
    load(archive, before);
    ASSERT_NE(archive.addBlock(1, block(2u << 20, 0x50)), 0);
    archive.moveSampleDown(2);
    const Bytes after = savedBytes(archive, dir);
    load(archive, before);

    // In a child: writes the copy over and over, unedited and edited in turn,
    // or (once) the edited one and leaves.
    const auto writeCopies = [&](bool forever) {
        sbf::SbfArchive edited;
        sbf::MemorySource source(before);
        edited.loadFrom(source);
        const auto unedited = *edited.heldBlocks();
        edited.addBlock(1, block(2u << 20, 0x50));
        edited.moveSampleDown(2);
        const auto done = *edited.heldBlocks();
        sbf::RecoveryWriter writer(folder());
        for (int k = forever ? 0 : 1;; ++k) {
            writer.write(k % 2 ? done : unedited, recordFor("/x.sbf", k));
            const bool written = writer.finish(std::chrono::seconds(60));
            if (!forever)
                ::_exit(written ? 0 : 1);
        }
    };
    std::mt19937 random(24);
    for (int round = 0; round < 30; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            writeCopies(true);
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 200000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    // On a loaded machine every kill may come before a copy is whole: one
    // writer left to finish leaves a copy beside whatever the kills left.
    const pid_t last = ::fork();
    ASSERT_GE(last, 0);
    if (last == 0)
        writeCopies(false);
    int lastStatus = 0;
    ::waitpid(last, &lastStatus, 0);
    ASSERT_TRUE(WIFEXITED(lastStatus) && WEXITSTATUS(lastStatus) == 0);

    int copies = 0;
    for (const auto& entry : fs::directory_iterator(folder())) {
        const std::string archivePath = sbf::recoveryArchivePath(entry.path().string());
        if (!fs::exists(archivePath))
            continue;
        ++copies;
        const Bytes copy = readFile(archivePath);
        EXPECT_TRUE(copy == before || copy == after) << entry.path() << ": " << copy.size() << " bytes";
        const Bytes record = readFile(sbf::recoveryRecordPath(entry.path().string()));
        EXPECT_TRUE(sbf::parseRecord(std::string(record.begin(), record.end()))) << entry.path();
    }
    EXPECT_GT(copies, 0);
    // The next editor finds only whole copies, and clears what a kill left
    // before any copy was whole.
    for (const auto& found : sbf::findRecoveryCopies(folder())) {
        const Bytes copy = readFile(sbf::recoveryArchivePath(found.folder));
        EXPECT_TRUE(copy == before || copy == after);
    }
    for (const auto& entry : fs::directory_iterator(folder()))
        EXPECT_TRUE(fs::exists(sbf::recoveryArchivePath(entry.path().string())) ||
                    entry.path().filename().string().starts_with(".new-"))
            << entry.path();
}

// The recovery folder as another user who can write where it lives sees it:
// a link planted in its place, a folder of theirs, one anyone may write, or
// copies holding FIFOs, devices and links. Each is passed over: no copy is
// offered or kept there, nothing outside is read, written or deleted, and
// nothing waits on a FIFO.
struct HostileCase {
    const char* name;
    // Given the test folder, the recovery folder and a finished copy in it.
    void (*plant)(const std::string& dir, const std::string& recovery, const std::string& copy);
    sbf::FolderRefusal::Reason refusal;
};

constexpr uid_t kNobody = 65534;

void chownAll(const std::string& path, uid_t owner)
{
    if (::lchown(path.c_str(), owner, owner) != 0)
        throw std::runtime_error("cannot chown " + path);
    if (!fs::is_symlink(path) && fs::is_directory(path))
        for (const auto& entry : fs::recursive_directory_iterator(path))
            if (::lchown(entry.path().c_str(), owner, owner) != 0)
                throw std::runtime_error("cannot chown " + entry.path().string());
}

void replaceByFifo(const std::string& path)
{
    fs::remove(path);
    if (::mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make a FIFO");
}

// Another user's folder the planted link leads to.
void plantVictimFolder(const std::string& dir)
{
    fs::create_directories(dir + "/victim/photos");
    writeFile(dir + "/victim/photos/a.jpg", {1, 2, 3});
}

const HostileCase kHostileCases[] = {
    {"recovery folder a link",
     [](const std::string& dir, const std::string& recovery, const std::string&) {
         plantVictimFolder(dir);
         fs::remove_all(recovery);
         fs::create_directory_symlink(dir + "/victim", recovery);
         chownAll(recovery, kNobody);
     },
     sbf::FolderRefusal::Reason::Link},
    {"sbfmanager folder a link",
     [](const std::string& dir, const std::string& recovery, const std::string&) {
         plantVictimFolder(dir);
         fs::create_directory(dir + "/victim/recovery");
         const std::string parent = fs::path(recovery).parent_path();
         fs::remove_all(parent);
         fs::create_directory_symlink(dir + "/victim", parent);
     },
     sbf::FolderRefusal::Reason::Link},
    {"recovery folder a file",
     [](const std::string&, const std::string& recovery, const std::string&) {
         fs::remove_all(recovery);
         writeFile(recovery, {1});
     },
     sbf::FolderRefusal::Reason::NotFolder},
    {"wrong owner",
     [](const std::string&, const std::string& recovery, const std::string&) { chownAll(recovery, kNobody); },
     sbf::FolderRefusal::Reason::NotOwned},
    {"world-writable",
     [](const std::string&, const std::string& recovery, const std::string&) {
         fs::permissions(recovery, fs::perms::all | fs::perms::sticky_bit);
     },
     sbf::FolderRefusal::Reason::OpenToOthers},
    {"sbfmanager folder group-writable",
     [](const std::string&, const std::string& recovery, const std::string&) {
         fs::permissions(fs::path(recovery).parent_path(), fs::perms::owner_all | fs::perms::group_all);
     },
     sbf::FolderRefusal::Reason::OpenToOthers},
    {"FIFO record",
     [](const std::string&, const std::string&, const std::string& copy) { replaceByFifo(copy + "/record"); },
     sbf::FolderRefusal::Reason::None},
    {"FIFO archive",
     [](const std::string&, const std::string&, const std::string& copy) { replaceByFifo(copy + "/archive.sbf"); },
     sbf::FolderRefusal::Reason::None},
    {"device",
     [](const std::string&, const std::string&, const std::string& copy) {
         const std::string archive = copy + "/archive.sbf";
         fs::remove(archive);
         // /dev/null's numbers: reading it would at least not harm.
         if (::mknod(archive.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
             fs::create_symlink("/dev/null", archive);
     },
     sbf::FolderRefusal::Reason::None},
    {"link archive",
     [](const std::string& dir, const std::string&, const std::string& copy) {
         writeFile(dir + "/victim.sbf", kThree);
         fs::remove(copy + "/archive.sbf");
         fs::create_symlink(dir + "/victim.sbf", copy + "/archive.sbf");
     },
     sbf::FolderRefusal::Reason::None},
    {"link record",
     [](const std::string& dir, const std::string&, const std::string& copy) {
         writeFile(dir + "/victim.sbf", kThree);
         fs::remove(copy + "/record");
         fs::create_symlink(dir + "/victim.sbf", copy + "/record");
     },
     sbf::FolderRefusal::Reason::None},
    {"foreign copy",
     [](const std::string&, const std::string&, const std::string& copy) { chownAll(copy, kNobody); },
     sbf::FolderRefusal::Reason::None},
    {"foreign unfinished copy",
     [](const std::string&, const std::string&, const std::string& copy) {
         fs::remove(copy + "/archive.sbf");
         chownAll(copy, kNobody);
     },
     sbf::FolderRefusal::Reason::None},
    {"link as copy folder",
     [](const std::string& dir, const std::string& recovery, const std::string& copy) {
         plantVictimFolder(dir);
         fs::remove_all(copy);
         fs::create_directory_symlink(dir + "/victim", recovery + "/copy-planted");
     },
     sbf::FolderRefusal::Reason::None},
};

class HostileRecoveryFolderTest : public ::testing::TestWithParam<HostileCase> {
protected:
    std::string recovery() const { return dir / "state/sbfmanager/recovery"; }
    TempDir dir;
};

// Every name under path with its kind and bytes: what must not change.
std::map<std::string, std::pair<fs::file_type, Bytes>> snapshot(const std::string& path)
{
    std::map<std::string, std::pair<fs::file_type, Bytes>> seen;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        const auto type = fs::symlink_status(entry.path()).type();
        seen[entry.path().string()] = {type, type == fs::file_type::regular ? readFile(entry.path()) : Bytes{}};
    }
    return seen;
}

TEST_P(HostileRecoveryFolderTest, IsPassedOverAndLeftAsItIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's files takes root";
    // Whatever waits on a FIFO ends the test rather than hanging it.
    ::alarm(60);
    sbf::SbfArchive archive;
    load(archive, kThree);
    std::string copyFolder;
    {
        sbf::RecoveryCopy copy;
        ASSERT_TRUE(copy.create(recovery()));
        ASSERT_TRUE(copy.write(*archive.heldBlocks(), recordFor("")));
        copyFolder = copy.folder();
    }
    GetParam().plant(dir.path().string(), recovery(), copyFolder);
    const auto before = snapshot(dir.path().string());

    sbf::FolderRefusal refusal;
    EXPECT_TRUE(sbf::findRecoveryCopies(recovery(), refusal, ::geteuid()).empty());
    EXPECT_EQ(refusal.reason, GetParam().refusal);
    EXPECT_EQ(refusal.path.empty(), !refusal);
    // An editor with edits to keep writes no copy in a refused folder; in
    // an accepted one, a copy of its own beside what was planted.
    {
        sbf::RecoveryWriter writer(recovery());
        writer.write(*archive.heldBlocks(), recordFor(""));
        EXPECT_EQ(writer.finish(std::chrono::seconds(30)), !refusal);
        if (!refusal) {
            const std::string written = writer.copyFolder();
            EXPECT_EQ(readFile(sbf::recoveryArchivePath(written)), savedBytes(archive, dir));
            writer.remove();
            EXPECT_TRUE(writer.finish(std::chrono::seconds(30)));
            EXPECT_FALSE(fs::exists(written));
        }
    }
    fs::remove(dir / "saved.sbf");
    EXPECT_EQ(snapshot(dir.path().string()), before);
    ::alarm(0);
}

INSTANTIATE_TEST_SUITE_P(Planted, HostileRecoveryFolderTest, ::testing::ValuesIn(kHostileCases),
                         [](const auto& named) {
                             std::string name = named.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// A copy is offered for saving over its original only when the user could
// write that file: a record naming another user's file (planted, or left
// by an editor run as root) is recovered as a new archive.
TEST_F(RecoveryCopyTest, TheOriginalMustBeTheUsersToWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of two users take root";
    sbf::SbfArchive archive;
    load(archive, kThree);
    const std::string theirs = dir / "theirs.sbf";
    const std::string mine = dir / "mine.sbf";
    writeFile(theirs, kThree);
    writeFile(mine, kThree);
    for (const std::string& original : {theirs, mine, dir / "gone.sbf", std::string("relative.sbf")}) {
        sbf::RecoveryCopy copy;
        ASSERT_TRUE(copy.create(folder()));
        ASSERT_TRUE(copy.write(*archive.heldBlocks(), recordFor(original, original == mine ? 20 : 10)));
    }
    ASSERT_EQ(::chmod(theirs.c_str(), 0644), 0);
    // The copies are the user's, as is the test folder; theirs.sbf stays root's.
    chownAll(dir / "state", kNobody);
    chownAll(mine, kNobody);
    ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);

    sbf::FolderRefusal refusal;
    const auto found = sbf::findRecoveryCopies(folder(), refusal, kNobody);
    ASSERT_FALSE(refusal);
    ASSERT_EQ(found.size(), 4u);
    std::map<std::string, bool> writable;
    for (const auto& copy : found)
        writable[copy.record.original] = copy.originalWritable;
    EXPECT_FALSE(writable.at(theirs));
    EXPECT_TRUE(writable.at(mine));
    EXPECT_TRUE(writable.at(dir / "gone.sbf"));
    EXPECT_FALSE(writable.at("relative.sbf"));
    // Root's own copies, seen by root, are another user's.
    EXPECT_TRUE(sbf::findRecoveryCopies(folder(), refusal, 0).empty());
    EXPECT_EQ(refusal.reason, sbf::FolderRefusal::Reason::NotOwned);
}

TEST(PrintableText, NothingMovesTheCursorOrStartsALine)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/home/ä/Klänge – 1.sbf", "/home/ä/Klänge – 1.sbf"},
        {"/a\n2. /etc/passwd, forged", "/a\\n2. /etc/passwd, forged"},
        {"/a\x1b[2J\x07\r\t\\b", "/a\\x1B[2J\\x07\\r\\t\\\\b"},
        {"/\xc2\x9b" "31m", "/\\u{009B}31m"},
        {"/a\xe2\x80\xae" "txt.exe\xe2\x80\xa8x", "/a\\u{202E}txt.exe\\u{2028}x"},
        {"/\xff\xc3(\xed\xa0\x80\xf4\x90\x80\x80", "/\\xFF\\xC3(\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80"},
        {std::string_view("/a\0b", 4), "/a\\x00b"},
    };
    for (const auto& [raw, shown] : cases)
        EXPECT_EQ(sbf::printableText(raw), shown);
}

} // namespace
