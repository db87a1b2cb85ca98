// The round trip's commands against what an attacker or a careless user puts
// in their way: links planted for a folder or a manifest, special files as
// targets, two archives in one folder, sizes claimed far beyond the bytes,
// and a machine short of memory.
#include "fixtures.h"
#include "tool_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "sanitized.h"

namespace tooltest {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

// Owner of the sticky folder; kPlanter is a different user, the one whose link the tool must not
// follow.
constexpr uid_t kFolderOwner = 65534;
constexpr uid_t kPlanter = 65533;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// A block size field of 300 MiB, above the 160 MiB address-space cap the memory tests use.
constexpr std::uint32_t kBigSize = 300u << 20;

Bytes twoSamples()
{
    return concat({sbftest::block(100, 0x11), sbftest::block(40, 0x22)});
}

Bytes threeOthers()
{
    // Three more blocks of other lengths, appended after twoSamples in some tests to make a
    // five-sample archive.
    return concat({sbftest::block(60, 0x33), sbftest::block(70, 0x44), sbftest::block(80, 0x55)});
}

// A 16-bit mono WAV header claiming `data` bytes of audio, the file as long
// as it claims but sparse: no disk, and no memory unless it is read.
void sparseWav(const std::string& path, std::uint64_t data)
{
    Bytes head;
    sbftest::putCode(head, "RIFF");
    // The RIFF size is the file length minus 8: the 44-byte header holds 36 bytes after this
    // field, plus the audio.
    sbftest::putU32(head, static_cast<std::uint32_t>(36 + data));
    sbftest::putCode(head, "WAVE");
    sbftest::putCode(head, "fmt ");
    sbftest::putU32(head, 16);
    sbftest::putU16(head, 1);
    sbftest::putU16(head, 1);
    sbftest::putU32(head, 22050);
    // A byte rate of 44100 is 22050 samples a second times 2 bytes, and a block align of 2 is one
    // 16-bit channel.
    sbftest::putU32(head, 44100);
    sbftest::putU16(head, 2);
    sbftest::putU16(head, 16);
    sbftest::putCode(head, "data");
    sbftest::putU32(head, static_cast<std::uint32_t>(data));
    writeFile(path, head);
    // Extending the file to 44 + data bytes makes its length match the header without writing the
    // audio, so 300 MiB costs neither disk nor memory.
    fs::resize_file(path, 44 + data);
}

// A file of zeros this long, sparse.
void sparseZeros(const std::string& path, std::uint64_t length)
{
    writeFile(path, {});
    // resize_file fills with zeros, so the file reads as all zeros at any length.
    fs::resize_file(path, length);
}

void writeText(const std::string& path, const std::string& text)
{
    // Truncating means an earlier, longer text leaves no tail behind.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string readText(const std::string& path)
{
    const Bytes bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

bool hasTemporaryFile(const std::string& folder)
{
    // Any name starting with a dot counts, taken as a temporary file that a write left behind.
    for (const auto& name : listFolder(folder))
        if (name.starts_with('.'))
            return true;
    return false;
}

RunOptions capped(std::uint64_t bytes)
{
    RunOptions options;
    // Caps the tool's address space, so a command that tries to hold a whole large file fails for
    // memory.
    options.addressSpaceLimit = bytes;
    return options;
}

// What pack gives for an archive: its saved form.
Bytes savedForm(const TempDir& dir, const std::string& archive)
{
    const std::string out = dir / "saved-form.sbf";
    // Swapping samples 0 and 1 and swapping them back keeps the order but rewrites the archive;
    // the second move has no -o and out is read afterwards, so it must rewrite out in place.
    EXPECT_EQ(runTool({"move", archive, "0", "down", "-o", out}).status, 0);
    EXPECT_EQ(runTool({"move", out, "1", "up"}).status, 0);
    Bytes bytes = readFile(out);
    fs::remove(out);
    return bytes;
}

// --- Memory -----------------------------------------------------------------

struct MemoryCase {
    const char* name;
    std::vector<std::string> args; // "@" stands for the test's folder
    const char* output;            // what must not exist afterwards
};

// GoogleTest uses this to print a case by its name in failure messages instead of dumping its
// bytes.
void PrintTo(const MemoryCase& c, std::ostream* os)
{
    *os << c.name;
}

class MemoryLimitTest : public testing::TestWithParam<MemoryCase> {};

// 300 MiB claimed by files that hold it (sparse), under a cap of 160 MiB:
// every command that would hold it says so and writes nothing.
TEST_P(MemoryLimitTest, SaysNotEnoughMemoryWithTheFileAndWritesNothing)
{
#ifdef SBF_SANITIZED
    GTEST_SKIP() << "sanitizer runtimes reserve more address space than the cap allows; the memory cases run in "
                    "the default build";
#else
    const MemoryCase& c = GetParam();
    TempDir dir;
    writeFile(dir / "game.sbf", twoSamples());
    sparseWav(dir / "big.wav", 300 * kMiB);
    // A 32-byte header claiming a 300 MiB block, after which the file is grown to header plus
    // claim, so the claim is true though the file is sparse.
    writeFile(dir / "big.sbf", sbftest::header({.size = kBigSize}));
    fs::resize_file(dir / "big.sbf", 32 + 300 * kMiB);
    fs::create_directory(dir / "folder");
    writeText(dir / "folder/sbf-manifest.tsv", "sbf-folder 1\nbig.wav\n");
    sparseWav(dir / "folder/big.wav", 300 * kMiB);

    std::vector<std::string> args;
    for (const std::string& arg : c.args)
        args.push_back(arg.starts_with('@') ? dir.path().string() + arg.substr(1) : arg);
    // 160 MiB is about half of the 300 MiB each command would need to hold.
    const RunResult r = runTool(args, capped(160 * kMiB));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(r.err, testing::ContainsRegex("[Nn]ot enough memory"));
    // An uncaught exception would show as terminate on standard error; the failure must come as
    // the tool's own message instead.
    EXPECT_THAT(r.err, Not(HasSubstr("terminate")));
    // The message must include the test folder's path, so it names a file.
    EXPECT_THAT(r.err, HasSubstr(dir.path().string()));
    const std::string output = dir / c.output;
    // An unpack may leave its target as an empty folder; any other output must not exist at all.
    EXPECT_TRUE(!fileExists(output) || (fs::is_directory(output) && listFolder(output).empty())) << output;
    EXPECT_FALSE(hasTemporaryFile(dir.path().string()));
#endif
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Commands, MemoryLimitTest,
    testing::Values(MemoryCase{"Add", {"add", "@/game.sbf", "@/big.wav", "-o", "@/out.sbf"}, "out.sbf"},
                    MemoryCase{"Replace", {"replace", "@/game.sbf", "0", "@/big.wav", "-o", "@/out.sbf"}, "out.sbf"},
                    MemoryCase{"AddConverted", {"add", "@/game.sbf", "@/big.wav", "--convert", "-o", "@/out.sbf"},
                               "out.sbf"},
                    MemoryCase{"Export", {"export", "@/big.sbf", "0", "@/out.wav"}, "out.wav"},
                    MemoryCase{"Unpack", {"unpack", "@/big.sbf", "@/out"}, "out"}),
    [](const auto& test) { return std::string(test.param.name); });

// What needs only the headers, or streams the blocks, works under the same cap.
TEST(MemoryLimit, HeadersAndStreamsFitUnderTheCap)
{
#ifdef SBF_SANITIZED
    GTEST_SKIP() << "sanitizer runtimes reserve more address space than the cap allows";
#else
    TempDir dir;
    // Only the header and 1000 bytes are written, and the rest of the claimed 300 MiB is sparse
    // zeros.
    writeFile(dir / "big.sbf", concat({sbftest::header({.size = kBigSize}), sbftest::pattern(1000, 7)}));
    fs::resize_file(dir / "big.sbf", 32 + 300 * kMiB);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", dir / "big.sbf"}, {"verify", dir / "big.sbf"},
          {"diff", dir / "big.sbf", dir / "big.sbf"}, {"export-all", dir / "big.sbf", dir / "all"}}) {
        const RunResult r = runTool(args, capped(160 * kMiB));
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    }
    // The exported file is 52 bytes longer than the 300 MiB claim, so export-all wrote the whole
    // block, zeros included, under the cap.
    EXPECT_EQ(fs::file_size(dir / "all/Sample 0.wav"), 52 + 300 * kMiB);
#endif
}

bool sameFiles(const std::string& a, const std::string& b)
{
    std::ifstream inA(a, std::ios::binary);
    std::ifstream inB(b, std::ios::binary);
    // Sizes are compared first, so the three-iterator std::equal never reads past the shorter
    // file.
    return fs::file_size(a) == fs::file_size(b) &&
           std::equal(std::istreambuf_iterator<char>(inA), {}, std::istreambuf_iterator<char>(inB));
}

// create and pack write each block as its file is read: twice the cap in
// audio goes through, each byte where the file had it.
TEST(MemoryLimit, CreateAndPackStreamUnderTheCap)
{
#ifdef SBF_SANITIZED
    GTEST_SKIP() << "sanitizer runtimes reserve more address space than the cap allows";
#else
    TempDir dir;
    sparseWav(dir / "a.wav", 300 * kMiB);
    sparseWav(dir / "b.wav", 20 * kMiB);
    {
        std::fstream patch(dir / "a.wav", std::ios::in | std::ios::out | std::ios::binary);
        patch.seekp(44 + 200 * kMiB);
        // A marker 200 MiB into a.wav's audio shows where that byte lands in the archive.
        patch.write("audio", 5);
    }
    // The two files hold 320 MiB of audio, twice the 160 MiB cap.
    const RunResult created = runTool({"create", dir / "out.sbf", dir / "a.wav", dir / "b.wav"}, capped(160 * kMiB));
    ASSERT_EQ(created.status, 0) << created.err;
    const std::string out = dir / "out.sbf";
    // Each file becomes a 32-byte header plus its audio, giving 32 + 300 MiB + 32 + 20 MiB; the
    // WAV headers are not copied.
    ASSERT_EQ(fs::file_size(out), 32 + 300 * kMiB + 32 + 20 * kMiB);
    std::ifstream in(out, std::ios::binary);
    std::string at(5, '\0');
    // The marker sat 44 + 200 MiB into the WAV, and after a 32-byte block header it is at 32 + 200
    // MiB.
    in.seekg(32 + 200 * kMiB);
    in.read(at.data(), 5);
    EXPECT_EQ(at, "audio");

    // A folder of one new file, imported; then one unpack wrote, restored.
    fs::create_directory(dir / "folder");
    writeText(dir / "folder/sbf-manifest.tsv", "sbf-folder 1\nbig.wav\n");
    // Moving a.wav in as the folder's only named file makes a folder that pack has never seen.
    fs::rename(dir / "a.wav", dir / "folder/big.wav");
    const RunResult packed = runTool({"pack", dir / "folder", dir / "packed.sbf"}, capped(160 * kMiB));
    ASSERT_EQ(packed.status, 0) << packed.err;
    // An uncapped create of that file is the reference, since pack must import a new file the same
    // way.
    ASSERT_TRUE(runTool({"create", dir / "one.sbf", dir / "folder/big.wav"}).status == 0);
    EXPECT_TRUE(sameFiles(dir / "packed.sbf", dir / "one.sbf"));

    // An uncapped unpack and then a capped pack: the folder that unpack wrote must pack back to
    // out byte for byte.
    ASSERT_EQ(runTool({"unpack", out, dir / "unpacked"}).status, 0);
    const RunResult repacked = runTool({"pack", dir / "unpacked", dir / "repacked.sbf"}, capped(160 * kMiB));
    ASSERT_EQ(repacked.status, 0) << repacked.err;
    EXPECT_TRUE(sameFiles(dir / "repacked.sbf", out));
    EXPECT_FALSE(hasTemporaryFile(dir.path().string()));
#endif
}

// --- Planted links ------------------------------------------------------------

// A sticky world-writable folder owned by someone else, holding a link to a
// private folder planted there by a third user.
class PlantedFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Both chown to other users and lchown of the planted link need root.
        if (::geteuid() != 0)
            GTEST_SKIP() << "planting another user's link needs root; run as root to check this";
        writeFile(archive, twoSamples());
        fs::create_directory(priv);
        fs::create_directory(sticky);
        ASSERT_EQ(::chown(sticky.c_str(), kFolderOwner, kFolderOwner), 0);
        // 01777 is sticky and writable by all, so anyone may add entries, but only an entry's
        // owner or the folder's owner may remove one.
        ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
        fs::create_directory_symlink(priv, planted);
        // lchown changes the owner of the link itself, not of the private folder it points to, so
        // the link's owner differs from the sticky folder's owner.
        ASSERT_EQ(::lchown(planted.c_str(), kPlanter, kPlanter), 0);
    }

    // dir is declared first because members are built in declaration order and the paths below are
    // built from it.
    TempDir dir;
    const std::string archive = dir / "game.sbf";
    const std::string priv = dir / "private";
    const std::string sticky = dir / "sticky";
    const std::string planted = dir / "sticky/DIR";
};

TEST_F(PlantedFolderTest, WritesIntoItAreRefused)
{
    // The link itself and a path below it are both refused, for each command that writes into a
    // folder.
    for (const std::string& folder : {planted, planted + "/sub"}) {
        for (const char* command : {"unpack", "export-all"}) {
            const RunResult r = runTool({command, archive, folder});
            EXPECT_EQ(r.status, 1) << command << " " << folder;
            EXPECT_THAT(r.err, HasSubstr(": " + folder + ": Permission denied\n")) << command;
        }
    }
    // Nothing reached the private folder through the link.
    EXPECT_TRUE(listFolder(priv).empty());
}

TEST_F(PlantedFolderTest, PackReadsNothingThroughIt)
{
    // The private folder gets a real manifest by an unpack there directly, so only the link stands
    // between pack and a valid folder.
    ASSERT_EQ(runTool({"unpack", archive, priv}).status, 0);
    const RunResult r = runTool({"pack", planted, dir / "out.sbf"});
    EXPECT_EQ(r.status, 1);
    // The refusal names the manifest as it is reached through the link.
    EXPECT_THAT(r.err, HasSubstr(planted + "/sbf-manifest.tsv: Permission denied"));
    EXPECT_FALSE(fileExists(dir / "out.sbf"));
}

TEST_F(PlantedFolderTest, TheFolderOwnersLinkIsFollowed)
{
    // Once the sticky folder's owner also owns the link, the same unpack is allowed.
    ASSERT_EQ(::lchown(planted.c_str(), kFolderOwner, kFolderOwner), 0);
    const RunResult r = runTool({"unpack", archive, planted});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fileExists(priv + "/Sample 1.wav"));
    // The link is written through and is not replaced by a folder.
    EXPECT_TRUE(fs::is_symlink(planted));
}

// --- The manifest -------------------------------------------------------------

TEST(HostileManifest, ALinkIsReplacedNotFollowed)
{
    TempDir dir;
    writeFile(dir / "game.sbf", twoSamples());
    const std::string folder = dir / "sounds";
    ASSERT_EQ(runTool({"unpack", dir / "game.sbf", folder}).status, 0);
    // The outside file starts as a manifest does, so the folder stays unpack's.
    const std::string outside = dir / "outside.tsv";
    // The outside text begins with a real manifest, so the folder still counts as unpack's, and
    // the extra line shows whether that file is rewritten.
    const std::string before = readText(folder + "/sbf-manifest.tsv") + "# mine\n";
    writeText(outside, before);
    fs::remove(folder + "/sbf-manifest.tsv");
    fs::create_symlink(outside, folder + "/sbf-manifest.tsv");

    const RunResult r = runTool({"unpack", dir / "game.sbf", folder});
    EXPECT_EQ(r.status, 0) << r.err;
    // The file the link pointed to keeps its text.
    EXPECT_EQ(readText(outside), before);
    // The manifest is now a regular file in the folder, and the pack below reads it.
    EXPECT_FALSE(fs::is_symlink(folder + "/sbf-manifest.tsv"));
    EXPECT_EQ(runTool({"pack", folder, dir / "out.sbf"}).status, 0);
}

// A file under the manifest's name that is not one (or a link to such a file)
// does not make a folder unpack's: it is refused as any folder of one's own.
TEST(HostileManifest, OnlyAFileStartingWithTheVersionLineIsOne)
{
    TempDir dir;
    writeFile(dir / "game.sbf", twoSamples());
    writeText(dir / "secret", "root:x:0:0:root:/root:/bin/bash\n");
    struct {
        const char* name;
        std::function<void(const std::string&)> plant;
    } cases[] = {
        {"text", [](const std::string& m) { writeText(m, "my notes\n"); }},
        {"older version word", [](const std::string& m) { writeText(m, "sbf-folder 12\n"); }},
        {"link to a private file", [&dir](const std::string& m) { fs::create_symlink(dir / "secret", m); }},
        {"folder", [](const std::string& m) { fs::create_directory(m); }},
    };
    for (const auto& c : cases) {
        const std::string folder = dir / "f";
        // Each case starts from a fresh folder holding only the planted entry.
        fs::remove_all(folder);
        fs::create_directory(folder);
        c.plant(folder + "/sbf-manifest.tsv");
        const RunResult r = runTool({"unpack", dir / "game.sbf", folder});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_THAT(r.err, HasSubstr("holds no sbf-manifest.tsv")) << c.name;
        // Refused means untouched: the planted entry is all the folder holds.
        EXPECT_EQ(listFolder(folder), std::vector<std::string>{"sbf-manifest.tsv"}) << c.name;
    }
    EXPECT_EQ(readText(dir / "secret"), "root:x:0:0:root:/root:/bin/bash\n");
}

// --- Special files as targets ---------------------------------------------------

// Reads a FIFO to its end on another thread, as a player at its far end would.
std::future<Bytes> drain(const std::string& fifo)
{
    // Opening a FIFO for writing waits for a reader, so the reader runs on its own thread and is
    // started before the tool; fifo is captured by value for that thread.
    return std::async(std::launch::async, [fifo] { return readFile(fifo); });
}

TEST(SpecialTargets, AFifoIsWrittenThroughAndStaysAFifo)
{
    TempDir dir;
    writeFile(dir / "game.sbf", twoSamples());
    writeFile(dir / "new.wav", canonicalWav(audio(64, 0x66)));
    ASSERT_EQ(runTool({"unpack", dir / "game.sbf", dir / "sounds"}).status, 0);
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // Each command's output to a regular file is the reference for what must come out of the FIFO.
    ASSERT_EQ(runTool({"export", dir / "game.sbf", "1", dir / "one.wav"}).status, 0);
    ASSERT_EQ(runTool({"pack", dir / "sounds", dir / "packed.sbf"}).status, 0);
    ASSERT_EQ(runTool({"add", dir / "game.sbf", dir / "new.wav", "-o", dir / "added.sbf"}).status, 0);
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"export", dir / "game.sbf", "1", fifo}, dir / "one.wav"},
        {{"pack", dir / "sounds", fifo}, dir / "packed.sbf"},
        {{"add", dir / "game.sbf", dir / "new.wav", "-o", fifo}, dir / "added.sbf"},
    };
    for (const auto& c : cases) {
        auto read = drain(fifo);
        const RunResult r = runTool(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
        // get waits until the tool closes the FIFO, and the bytes read must then equal the
        // reference.
        EXPECT_EQ(read.get(), readFile(c.expected)) << c.args[0];
        struct stat node {};
        ASSERT_EQ(::lstat(fifo.c_str(), &node), 0);
        // lstat looks at the path itself, so a FIFO replaced by a regular file or by a link would
        // fail here.
        EXPECT_TRUE(S_ISFIFO(node.st_mode)) << c.args[0];
        EXPECT_FALSE(hasTemporaryFile(dir.path().string())) << c.args[0];
    }

    // "-" is standard output, for the commands that write one file.
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The same commands, with the FIFO path swapped for "-", must put the reference bytes on
        // standard output.
        std::replace(args.begin(), args.end(), fifo, std::string("-"));
        const RunResult r = runTool(args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), readFile(c.expected)) << args[0];
    }
}

TEST(SpecialTargets, ACharacterDeviceIsWrittenThroughNotReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root; run as root to check this";
    TempDir dir;
    writeFile(dir / "game.sbf", twoSamples());
    ASSERT_EQ(runTool({"unpack", dir / "game.sbf", dir / "sounds"}).status, 0);
    // The null device's own numbers, in a node of the test's own.
    const std::string null = dir / "null";
    ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export", dir / "game.sbf", "0", null}, {"pack", dir / "sounds", null},
          {"add", dir / "game.sbf", dir / "sounds/Sample 0.wav", "-o", null}}) {
        const RunResult r = runTool(args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        struct stat node {};
        ASSERT_EQ(::lstat(null.c_str(), &node), 0);
        // The node is still a character device after each write.
        EXPECT_TRUE(S_ISCHR(node.st_mode)) << args[0];
    }
}

// Anything else that is not a regular file is refused by name, and stays.
TEST(SpecialTargets, OtherNodesAreRefusedByWhatTheyAre)
{
    TempDir dir;
    writeFile(dir / "game.sbf", twoSamples());
    ASSERT_EQ(runTool({"unpack", dir / "game.sbf", dir / "sounds"}).status, 0);
    fs::create_directory(dir / "folder");
    const std::string socketPath = dir / "socket";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // bind creates the socket's node at this path, and the path must fit in sun_path with its
    // terminating zero.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::vector<std::pair<std::string, std::string>> nodes{{dir / "folder", "is a folder"},
                                                           {socketPath, "is a socket"}};
    // Block device nodes need root, so without it only the folder and the socket are checked.
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod((dir / "block").c_str(), S_IFBLK | 0600, ::makedev(7, 200)), 0);
        nodes.emplace_back(dir / "block", "is a block device");
    }
    for (const auto& [node, what] : nodes) {
        struct stat before {};
        ASSERT_EQ(::lstat(node.c_str(), &before), 0);
        const struct {
            std::vector<std::string> args;
            const char* text;
        } cases[] = {
            {{"export", dir / "game.sbf", "0", node}, "Error Exporting Sample"},
            {{"pack", dir / "sounds", node}, "Error Saving SBF File"},
            {{"add", dir / "game.sbf", dir / "sounds/Sample 0.wav", "-o", node}, "Error Saving SBF File"},
        };
        for (const auto& c : cases) {
            const RunResult r = runTool(c.args);
            EXPECT_EQ(r.status, 1) << c.args[0] << " " << what;
            // The message is exact: tool name, the command's error title, the node's path and what
            // the node is.
            EXPECT_EQ(r.err, "sbftool: " + std::string(c.text) + ": " + node + ": " + what + "\n");
            struct stat after {};
            ASSERT_EQ(::lstat(node.c_str(), &after), 0);
            // The same inode shows the node was neither replaced nor renamed over.
            EXPECT_EQ(after.st_ino, before.st_ino) << c.args[0] << " " << what;
        }
    }
    ::close(sock);
    // No refused write left a temporary file in the test folder.
    EXPECT_FALSE(hasTemporaryFile(dir.path().string()));
}

// --- Two archives, one folder ---------------------------------------------------

TEST(MixedArchives, AnUnpackThatFailsPartWayIsNeverPacked)
{
    TempDir dir;
    writeFile(dir / "a.sbf", twoSamples());
    // Sample 2 too large for the disk left: the first two go down first.
    writeFile(dir / "b.sbf", concat({threeOthers(), sbftest::block(9000, 0x66)}));
    const std::string folder = dir / "sounds";
    ASSERT_EQ(runTool({"unpack", dir / "a.sbf", folder}).status, 0);
    // A 4096-byte file limit lets the small samples through and stops Sample 3.wav part-way.
    const RunResult full = runTool({"unpack", dir / "b.sbf", folder}, withFileSizeLimit(4096));
    ASSERT_EQ(full.status, 1);
    EXPECT_THAT(full.err, HasSubstr("Sample 3.wav: File too large"));

    const RunResult refused = runTool({"pack", folder, dir / "out.sbf"});
    EXPECT_EQ(refused.status, 1);
    // The folder now mixes a.sbf's files with part of b.sbf's, and pack must refuse it rather than
    // build from either.
    EXPECT_THAT(refused.err, HasSubstr("line 2: the unpack that wrote this folder did not finish; unpack the archive "
                                       "again"));
    EXPECT_FALSE(fileExists(dir / "out.sbf"));

    // Unpacked again, the folder packs into that archive and nothing else.
    ASSERT_EQ(runTool({"unpack", dir / "b.sbf", folder}).status, 0);
    ASSERT_EQ(runTool({"pack", folder, dir / "out.sbf"}).status, 0);
    // After a complete unpack, the packed archive diffs as equal to b.sbf.
    EXPECT_EQ(runTool({"diff", dir / "b.sbf", dir / "out.sbf"}).status, 0);
}

// Files of an earlier, longer archive stay, named by no line: pack ignores them.
TEST(MixedArchives, FilesTheNewManifestDoesNotNameAreIgnored)
{
    TempDir dir;
    writeFile(dir / "a.sbf", concat({twoSamples(), threeOthers()}));
    writeFile(dir / "b.sbf", twoSamples());
    const std::string folder = dir / "sounds";
    ASSERT_EQ(runTool({"unpack", dir / "a.sbf", folder}).status, 0);
    // b.sbf's unpack covers Samples 0 and 1, while Samples 2 to 4 from a.sbf stay on disk.
    ASSERT_EQ(runTool({"unpack", dir / "b.sbf", folder}).status, 0);
    EXPECT_TRUE(fileExists(folder + "/Sample 4.wav"));
    ASSERT_EQ(runTool({"pack", folder, dir / "out.sbf"}).status, 0);
    // Pack reads only the files the new manifest names, which gives b.sbf's saved form.
    EXPECT_EQ(readFile(dir / "out.sbf"), savedForm(dir, dir / "b.sbf"));
}

// Another program holding the folder's lock as unpack (exclusive) or pack
// (shared) holds it.
TEST(MixedArchives, TheFolderLockKeepsUnpacksApartFromEachOtherAndFromPack)
{
    TempDir dir;
    writeFile(dir / "a.sbf", twoSamples());
    const std::string folder = dir / "sounds";
    ASSERT_EQ(runTool({"unpack", dir / "a.sbf", folder}).status, 0);
    // flock is taken on a descriptor for the folder itself, the lock the tool's unpack and pack
    // contend for.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string busy = "another program is unpacking into this folder or packing it";

    // An exclusive hold stands for an unpack in progress, so both unpack and pack are refused.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"unpack", dir / "a.sbf", folder},
                                                  {"pack", folder, dir / "out.sbf"}}) {
        const RunResult r = runTool(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_THAT(r.err, HasSubstr(folder + ": " + busy)) << args[0];
    }
    EXPECT_FALSE(fileExists(dir / "out.sbf"));

    // Converting to shared stands for a pack in progress: another pack may share it, but an
    // unpack, which needs exclusive, is refused.
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    EXPECT_EQ(runTool({"pack", folder, dir / "out.sbf"}).status, 0);
    const RunResult unpack = runTool({"unpack", dir / "a.sbf", folder});
    EXPECT_EQ(unpack.status, 1);
    EXPECT_THAT(unpack.err, HasSubstr(busy));
    ::close(fd);
}

// --- diff -----------------------------------------------------------------------

TEST(HostileDiff, ClaimedBlocksAreNeitherReadNorHeld)
{
    TempDir dir;
    // 32 bytes each, claiming blocks of 4 GiB.
    writeFile(dir / "a.sbf", sbftest::header({.size = 0xFFFFFFC0u}));
    // b.sbf differs from a.sbf only in chunkWord.
    writeFile(dir / "b.sbf", sbftest::header({.chunkWord = 7, .size = 0xFFFFFFC0u}));
    RunOptions options;
#ifndef SBF_SANITIZED
    // Under sanitizers the cap is left off, as in the memory tests, and the diff must still
    // neither read nor hold the claims.
    options.addressSpaceLimit = 128 * kMiB;
#endif
    const RunResult same = runTool({"diff", dir / "a.sbf", dir / "a.sbf"}, options);
    EXPECT_EQ(same.status, 0) << same.err;
    const RunResult changed = runTool({"diff", dir / "a.sbf", dir / "b.sbf"}, options);
    EXPECT_EQ(changed.status, 1) << changed.err;
    // Only the header is reported changed, because the claimed blocks are not compared.
    EXPECT_EQ(changed.out, "changed 0: header\n");
}

TEST(HostileDiff, ACutOffBlockEqualsItsZerosWrittenOut)
{
    TempDir dir;
    Bytes whole = sbftest::block(4000, 0x21);
    // Audio after its first 1000 bytes is set to zero, so whole equals cut with zeros written out.
    std::fill(whole.begin() + 32 + 1000, whole.end(), std::uint8_t{0});
    Bytes cut = whole;
    // cut keeps the 32-byte header and the first 1000 bytes of audio.
    cut.resize(32 + 1000);
    writeFile(dir / "a.sbf", concat({sbftest::block(100, 0x11), whole}));
    writeFile(dir / "b.sbf", concat({sbftest::block(100, 0x11), cut}));
    // Moved in front: the zeros are written, as they are before another block.
    writeFile(dir / "c.sbf", concat({whole, sbftest::block(100, 0x11)}));
    // At the archive's end the cut block reads as its missing zeros, so a and b compare equal in
    // either order.
    EXPECT_EQ(runTool({"diff", dir / "a.sbf", dir / "b.sbf"}).out, "");
    EXPECT_EQ(runTool({"diff", dir / "b.sbf", dir / "a.sbf"}).status, 0);
    // Against c only the order differs, so the cut block equals whole even when whole sits before
    // another block.
    EXPECT_EQ(runTool({"diff", dir / "b.sbf", dir / "c.sbf"}).out, "moved 0 to 1\nmoved 1 to 0\n");
}

// --- pack checks before it reads ---------------------------------------------------

class PackChecksFirstTest : public testing::Test {
protected:
    void SetUp() override
    {
        writeFile(archive, twoSamples());
        ASSERT_EQ(runTool({"unpack", archive, folder}).status, 0);
#ifndef SBF_SANITIZED
        // Reading any of the files below whole would not fit.
        options.addressSpaceLimit = 160 * kMiB;
#endif
    }

    // Every test packs the same folder into out with the same options.
    RunResult pack() const { return runTool({"pack", folder, out}, options); }

    // Declared first, because the paths below are built from dir in declaration order.
    TempDir dir;
    const std::string archive = dir / "game.sbf";
    const std::string folder = dir / "sounds";
    const std::string manifest = dir / "sounds/sbf-manifest.tsv";
    const std::string out = dir / "out.sbf";
    RunOptions options;
};

TEST_F(PackChecksFirstTest, AManifestOfZerosIsRefusedAtItsFirstLine)
{
    // A 512 MiB manifest of zeros, past the 160 MiB cap, which pack must judge by its first line
    // rather than reading it whole.
    sparseZeros(manifest, 512 * kMiB);
    const RunResult r = pack();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sbftool: damaged manifest: " + manifest +
                         ", line 1: not a manifest: the first line is not \"sbf-folder 1\"\n");
    EXPECT_FALSE(fileExists(out));
}

TEST_F(PackChecksFirstTest, ASampleOfZerosIsRefusedByItsHeader)
{
    // Sample 1's file becomes 512 MiB of zeros and is refused by its header at its manifest line,
    // 4, and not for memory.
    sparseZeros(folder + "/Sample 1.wav", 512 * kMiB);
    const RunResult r = pack();
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr(folder + "/Sample 1.wav, line 4"));
    EXPECT_THAT(r.err, Not(HasSubstr("memory")));
    EXPECT_FALSE(fileExists(out));
}

TEST_F(PackChecksFirstTest, AHugeFieldIsQuotedShort)
{
    // An 8 MiB run of n as a file name, then an 8 MiB version number: each error must stay under
    // 400 bytes, so the field is quoted only in part.
    for (const std::string& text : {"sbf-folder 1\n" + std::string(8 * kMiB, 'n') + "\n",
                                    "sbf-folder " + std::string(8 * kMiB, '1') + "\n"}) {
        writeText(manifest, text);
        const RunResult r = pack();
        EXPECT_EQ(r.status, 1);
        EXPECT_LT(r.err.size(), 400u) << r.err.substr(0, 400);
    }
    EXPECT_FALSE(fileExists(out));
}

// Three WAV files whose headers (and sizes) say 1.5 GiB of audio each: past
// what an archive holds, refused from the headers before any audio is read.
TEST_F(PackChecksFirstTest, ATotalPastWhatAnArchiveHoldsIsRefusedBeforeAnyAudio)
{
    std::string text = "sbf-folder 1\n";
    for (int i = 0; i < 3; ++i) {
        const std::string name = "long " + std::to_string(i) + ".wav";
        // Each WAV claims 1536 MiB and is sparse, so only the headers' claims exist to be read.
        sparseWav(folder + "/" + name, 1536 * kMiB);
        text += name + "\n";
    }
    writeText(manifest, text);
    const RunResult r = pack();
    EXPECT_EQ(r.status, 1);
    // 3 × 1536 MiB is 4831838208 bytes of audio; the figure is 96 more, 32 per sample, matching
    // the 32-byte block headers, and it passes 4294967295, the 32-bit maximum.
    EXPECT_EQ(r.err, "sbftool: archive too large: " + folder +
                         ": the files the manifest names hold at least 4831838304 bytes of samples, more than the "
                         "4294967295 an SBF file can hold\n");
    EXPECT_FALSE(fileExists(out));
}

} // namespace
} // namespace tooltest
