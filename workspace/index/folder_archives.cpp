/*
 * Walks a folder tree for files named *.sbf in any case and stats each through links. It keeps
 * every non-folder with its size, nanosecond modification time and inode, and gives FIFOs, devices
 * and sockets a refusal text. The list is returned sorted by relative path.
 */
#include "folder_archives.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace sbf::workspace {
namespace {

bool isArchiveName(const std::string& name)
{
    // At least one character must come before ".sbf": "a.SBF" passes, ".sbf" alone does not.
    if (name.size() < 5)
        return false;
    std::string ending = name.substr(name.size() - 4);
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    return ending == ".sbf";
}

const char* oddKind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "is a FIFO";
    if (S_ISCHR(mode))
        return "is a character device";
    if (S_ISBLK(mode))
        return "is a block device";
    if (S_ISSOCK(mode))
        return "is a socket";
    return nullptr;
}

} // namespace

std::vector<FoundArchive> findArchives(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<FoundArchive> found;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    // Any iteration error ends the walk, keeping what was found so far.
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (!isArchiveName(name))
            continue;
        struct stat info {};
        // A link to a file is read as that file; one to a folder is not walked.
        if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
            continue;
        FoundArchive archive;
        archive.path = path.lexically_relative(folder).string();
        if (const char* kind = oddKind(info.st_mode))
            archive.refusal = kind;
        archive.size = static_cast<std::uint64_t>(info.st_size);
        archive.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
        archive.inode = info.st_ino;
        found.push_back(std::move(archive));
    }
    // Sorting by path gives the same order whatever order the directories list their entries in.
    std::sort(found.begin(), found.end(), [](const FoundArchive& a, const FoundArchive& b) { return a.path < b.path; });
    return found;
}

} // namespace sbf::workspace
