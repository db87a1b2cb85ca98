// Why a load failed, as kept from that one load.
#include "byte_builders.h"
#include "sbf_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using namespace sbftest;

// Each bad file must fail with its own reason: a missing path, a directory, a zero data length
// after a first block, and 64 junk bytes after one.
TEST(LoadFailure, ReasonComesFromTheLoadItself)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder.sbf"));
    // block(40) is 96 bytes long, so whatever follows it starts at offset 96, as both reasons say.
    writeFile(dir.file("zero.sbf"), concat({block(40), header(HeaderFields{})}));
    writeFile(dir.file("junk.sbf"), concat({block(40), junk(64)}));
    writeFile(dir.file("good.sbf"), block(40));
    struct Case {
        const char* file;
        std::string reason;
    };
    for (const Case& c : {Case{"missing.sbf", "No such file or directory"}, Case{"folder.sbf", "is a folder"},
                          Case{"zero.sbf", "sample header with a data length of 0 at offset 96"},
                          Case{"junk.sbf", "32 or more bytes without a sample header at offset 96"}}) {
        sbf::SbfArchive archive;
        EXPECT_EQ(archive.loadFile(dir.file(c.file)), 0) << c.file;
        EXPECT_TRUE(archive.loadFailure().failed()) << c.file;
        EXPECT_EQ(sbf::describe(archive.loadFailure()), c.reason) << c.file;
        // The editor's load of the headers alone fails the same way.
        sbf::SbfArchive headers;
        // The headers-only load, given a FileSource directly, must report the same reason as the
        // full load.
        EXPECT_EQ(headers.loadFile(std::make_shared<sbf::FileSource>(dir.file(c.file)), sbf::LoadScope::headersOnly()), 0)
            << c.file;
        EXPECT_EQ(sbf::describe(headers.loadFailure()), c.reason) << c.file;

        // A later success forgets the failure.
        EXPECT_EQ(archive.loadFile(dir.file("good.sbf")), -1);
        EXPECT_FALSE(archive.loadFailure().failed()) << c.file;
    }
}

} // namespace
