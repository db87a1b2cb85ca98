/*
 * Picks where a folder's SQLite index lives and checks those names before the database is opened.
 * The default file sits under the user's cache folder, named from a readable form of the folder's
 * last path part plus a digest of its whole canonical path. The two folders above it are created
 * 0700 and must be owned by the effective user, not links and not writable by others. A chosen
 * file is resolved under the protected-path rule instead. Each failure throws IndexError with
 * message, path and optional reason joined by ": ".
 */
#include "index_location.h"

#include "error_text.h"
#include "protected_path.h"
#include "sha256.h"
#include "workspace_index.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace sbf::workspace {
namespace {

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

[[noreturn]] void refuse(const std::string& text, const std::string& path, const std::string& reason = {})
{
    throw IndexError(text + ": " + path + (reason.empty() ? std::string() : ": " + reason));
}

std::string cacheHome()
{
    // Each variable counts only when it holds an absolute path; otherwise the password entry's
    // home is tried before giving up.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/')
        throw IndexError("cannot find a cache folder: neither XDG_CACHE_HOME nor HOME is set");
    return std::string(home) + "/.cache";
}

// A folder of ours made private, never through a link: refuses a link or a
// folder someone else owns or may write to at that name.
void privateFolder(const std::string& path, bool create)
{
    // An existing folder gets past mkdir through EEXIST and is then judged by lstat, which sees a
    // link itself rather than its target.
    if (create && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        refuse("cannot make the index folder", path, errnoText(errno));
    struct stat found {};
    if (::lstat(path.c_str(), &found) != 0) {
        // Without create, a missing folder is left alone rather than an error.
        if (!create && errno == ENOENT)
            return;
        refuse("cannot make the index folder", path, errnoText(errno));
    }
    if (S_ISLNK(found.st_mode))
        refuse("the index folder is a symbolic link; not following it", path);
    if (!S_ISDIR(found.st_mode))
        refuse("the index folder is not a folder", path);
    if (found.st_uid != ::geteuid())
        refuse("the index folder belongs to another user", path);
    if (found.st_mode & (S_IWGRP | S_IWOTH))
        refuse("the index folder can be written by other users", path);
}

// Keeps the last path part, turns each character other than letters, digits, '-', '_' and '.' into
// '_', and stops at 40: "/music/My Kit" gives "My_Kit". An empty or dot-leading result gets
// "folder" in front, so "/" gives "folder" and "/x/.kits" gives "folder.kits".
std::string readableName(const std::string& folder)
{
    const auto slash = folder.find_last_of('/');
    std::string base = slash == std::string::npos ? folder : folder.substr(slash + 1);
    std::string name;
    for (const char c : base) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        name += plain ? c : '_';
        if (name.size() == 40)
            break;
    }
    if (name.empty() || name.front() == '.')
        name.insert(0, "folder");
    return name;
}

} // namespace

std::string defaultIndexFile(const std::string& canonicalFolder)
{
    // The first 20 hex digits of the path's SHA-256 keep folders with the same last name apart.
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(canonicalFolder.data()), canonicalFolder.size());
    return cacheHome() + "/sbfmanager/workspaces/" + readableName(canonicalFolder) + '-' +
           sha256Hex(bytes).substr(0, 20) + ".sqlite";
}

IndexLocation prepareIndexLocation(const std::string& canonicalFolder, const std::string& chosenFile, bool create)
{
    if (chosenFile.empty()) {
        const std::string home = cacheHome();
        // The cache home itself is only created here; privateFolder does not check it.
        if (create && ::mkdir(home.c_str(), 0700) != 0 && errno != EEXIST)
            refuse("cannot make the index folder", home, errnoText(errno));
        privateFolder(home + "/sbfmanager", create);
        privateFolder(home + "/sbfmanager/workspaces", create);
        IndexLocation location{defaultIndexFile(canonicalFolder), true};
        refuseOddFiles(location.file);
        return location;
    }
    const auto resolved = resolveProtected(chosenFile);
    // EACCES from resolveProtected is reported as a link in a shared folder.
    if (!resolved)
        refuse("cannot open the index", chosenFile,
               errno == EACCES ? "a symbolic link in a shared folder; not following it" : errnoText(errno));
    refuseOddFiles(*resolved);
    return {*resolved, false};
}

void refuseOddFiles(const std::string& file)
{
    for (const std::string& path :
         {file, file + kCompanions[0], file + kCompanions[1], file + kCompanions[2]}) {
        struct stat found {};
        // A name that does not exist passes; lstat reports a link rather than what it points to.
        if (::lstat(path.c_str(), &found) != 0)
            continue;
        if (S_ISLNK(found.st_mode))
            refuse("the index is a symbolic link; not following it", path);
        if (!S_ISREG(found.st_mode))
            refuse("the index is not a regular file", path);
    }
}

void removeIndexFiles(const std::string& file)
{
    for (const std::string& path :
         {file, file + kCompanions[0], file + kCompanions[1], file + kCompanions[2]})
        ::unlink(path.c_str());
}

} // namespace sbf::workspace
