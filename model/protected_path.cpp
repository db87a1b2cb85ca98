/*
 * Resolves a path part by part as the kernel would, but refuses links that the protected_symlinks
 * rule forbids. `resolveProtected` keeps a stack of pending parts, with relative paths preceded by
 * the working folder. Each link is checked by `mayFollow` against the folder holding it, counted,
 * and replaced on the stack by its target's parts. Once a part does not exist, the rest is
 * appended as written. `resolveProtectedIn` skips the walk for a name that is no link.
 */
#include "protected_path.h"

#include <cerrno>
#include <climits>
#include <unistd.h>
#include <vector>

namespace sbf {
namespace {

// More than this many links in one resolution gives `ELOOP`.
constexpr int kMostLinks = 40; // the kernel's own limit

// Pushes path's parts so that the first is on top.
void pushParts(std::vector<std::string>& pending, const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    // Empty parts are skipped, so "/a//b/" gives "a" and "b".
    while (at <= path.size()) {
        const auto slash = path.find('/', at);
        const auto end = slash == std::string::npos ? path.size() : slash;
        if (end > at)
            parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    // Reversed so `pop_back` yields the first part; pushed on top of what remains, a link's target
    // takes the link's place.
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

} // namespace

std::optional<std::string> readLink(const std::string& path)
{
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    // `readlink` adds no terminator, and a result filling the whole buffer may be cut off, so it
    // is refused.
    if (n < 0 || static_cast<std::size_t>(n) >= buffer.size())
        return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // "/a" gives "/", "a/b" gives "a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool mayFollow(const struct stat& link, const std::string& folder)
{
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0)
        return false;
    // A folder counts as shared only when it is both sticky and writable by others.
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || link.st_uid == dir.st_uid || link.st_uid == ::geteuid();
}

std::optional<std::string> resolveProtected(const std::string& path)
{
    std::vector<std::string> pending;
    pushParts(pending, path);
    // The working folder's parts go on top, so they are popped before the relative path's own.
    if (path.empty() || path.front() != '/') {
        std::string cwd(PATH_MAX, '\0');
        if (!::getcwd(cwd.data(), cwd.size()))
            return std::nullopt;
        cwd.resize(cwd.find('\0'));
        pushParts(pending, cwd);
    }
    std::string done; // "" stands for the root
    int hops = 0;
    bool missing = false;
    while (!pending.empty()) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == ".")
            continue;
        // At the root `done` stays "", since `find_last_of` finds nothing and erases from 0. Past
        // a missing part, ".." is kept as written.
        if (part == ".." && !missing) {
            const auto slash = done.find_last_of('/');
            done.erase(slash == std::string::npos ? 0 : slash);
            continue;
        }
        const std::string next = done + "/" + part;
        struct stat link {};
        if (!missing && ::lstat(next.c_str(), &link) != 0)
            missing = true; // past it nothing is followed: the rest is created as named
        if (missing || !S_ISLNK(link.st_mode)) {
            done = next;
            continue;
        }
        // `done` holds only resolved real folders, so this is the link's true folder.
        if (!mayFollow(link, done.empty() ? "/" : done)) {
            errno = EACCES;
            return std::nullopt;
        }
        if (++hops > kMostLinks) {
            errno = ELOOP;
            return std::nullopt;
        }
        const auto target = readLink(next);
        if (!target || target->empty())
            return std::nullopt;
        // An absolute target restarts at the root; a relative one is resolved from `done`, the
        // link's folder, since `done` was not extended by the link.
        if (target->front() == '/')
            done.clear();
        pushParts(pending, *target);
    }
    return done.empty() ? std::string("/") : done;
}

std::optional<std::string> resolveProtectedIn(const std::string& folder, std::string_view name, struct stat* found)
{
    std::string path = folder;
    if (!path.ends_with('/'))
        path += '/';
    path += name;
    struct stat st {};
    // When `lstat` fails or finds a link, the full walk decides.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        if (found)
            *found = st;
        return path;
    }
    return resolveProtected(path);
}

} // namespace sbf
