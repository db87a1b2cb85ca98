/*
 * Opens the recovery folder and its parent one level at a time without following links. It refuses
 * either one when it is not a folder, is not the user's, or is writable by group or others, and
 * reports why through FolderRefusal. Everything above the parent is opened as an ordinary path.
 * The file also maps refusals to errno values and judges, from mode bits, whether a user may write
 * an original file.
 */
#include "recovery_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace sbf {
namespace {

// Either bit makes a folder or entry not private.
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

// fd of name inside dirFd, checked; -1 with refusal set.
int openChecked(int dirFd, const std::string& name, const std::string& path, bool create, uid_t user,
                FolderRefusal& refusal)
{
    // Records the full path, not just name, and always returns -1.
    const auto refuse = [&](FolderRefusal::Reason reason, int error = 0) {
        refusal = {reason, path, error};
        return -1;
    };
    struct stat st {};
    // The folder is made only when missing and create is set. EEXIST from a concurrent mkdir is
    // accepted, because the open and the checks below still decide.
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || !create)
            return refuse(FolderRefusal::Reason::Unusable, errno);
        if (::mkdirat(dirFd, name.c_str(), 0700) != 0 && errno != EEXIST)
            return refuse(FolderRefusal::Reason::Unusable, errno);
    }
    // O_NOFOLLOW with O_DIRECTORY makes a link or a non-folder fail the open.
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // After a failed open, an lstat names the reason as link or not a folder. Failing that,
        // errno decides: ELOOP means a link and ENOTDIR means not a folder.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode))
                return refuse(FolderRefusal::Reason::Link);
            if (!S_ISDIR(st.st_mode))
                return refuse(FolderRefusal::Reason::NotFolder);
        }
        return refuse(error == ELOOP ? FolderRefusal::Reason::Link
                      : error == ENOTDIR ? FolderRefusal::Reason::NotFolder
                                         : FolderRefusal::Reason::Unusable,
                      error);
    }
    // What is checked is what was opened, whatever the name holds by now.
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse(FolderRefusal::Reason::Unusable, error);
    }
    // Owner is checked first, so a folder that is both someone else's and open to others is
    // reported as NotOwned.
    if (st.st_uid != user || (st.st_mode & kWritableByOthers) != 0) {
        ::close(fd);
        return refuse(st.st_uid != user ? FolderRefusal::Reason::NotOwned : FolderRefusal::Reason::OpenToOthers);
    }
    return fd;
}

// Group membership is known only for the effective user, and any other uid gets false. It checks
// the effective group, then the supplementary list, sized by a first getgroups call.
bool inGroup(gid_t group, uid_t user)
{
    if (user != ::geteuid())
        return false;
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // Only the entries actually returned are searched.
    const int got = ::getgroups(count, groups.data());
    for (int k = 0; k < got; ++k)
        if (groups[static_cast<std::size_t>(k)] == group)
            return true;
    return false;
}

// Follows permission classes: uid 0 always may write, the owner gets only the owner bits, then
// group members get the group bits, then everyone else the others bits. For example, mode 0575
// owned by user gives false even though the group may write.
bool writableBy(const struct stat& st, uid_t user)
{
    if (user == 0)
        return true;
    if (st.st_uid == user)
        return (st.st_mode & S_IWUSR) != 0;
    if (inGroup(st.st_gid, user))
        return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

} // namespace

// Normalises path, which must be absolute with at least two named levels. For example, /a/b/c
// gives parent /a/b and above /a, while /a alone is refused with EINVAL.
int openPrivateFolder(const std::string& path, bool create, uid_t user, FolderRefusal& refusal)
{
    refusal = {};
    const std::filesystem::path folder = std::filesystem::path(path).lexically_normal();
    const std::filesystem::path parent = folder.parent_path();
    const std::filesystem::path above = parent.parent_path();
    if (!folder.is_absolute() || !folder.has_filename() || !parent.has_filename()) {
        refusal = {FolderRefusal::Reason::Unusable, path, EINVAL};
        return -1;
    }
    // What lies above the two is the user's own choice (XDG_STATE_HOME, a
    // home on another disk): followed as any path is.
    if (create) {
        std::error_code error;
        // Errors are ignored here; the open below reports them.
        std::filesystem::create_directories(above, error);
    }
    const int aboveFd = ::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (aboveFd < 0) {
        refusal = {FolderRefusal::Reason::Unusable, above.string(), errno};
        return -1;
    }
    const int parentFd = openChecked(aboveFd, parent.filename().string(), parent.string(), create, user, refusal);
    ::close(aboveFd);
    if (parentFd < 0)
        return -1;
    const int fd = openChecked(parentFd, folder.filename().string(), folder.string(), create, user, refusal);
    ::close(parentFd);
    return fd;
}

int refusalErrno(const FolderRefusal& refusal)
{
    switch (refusal.reason) {
    case FolderRefusal::Reason::None: return 0;
    case FolderRefusal::Reason::Link: return ELOOP;
    case FolderRefusal::Reason::NotFolder: return ENOTDIR;
    case FolderRefusal::Reason::NotOwned: return EPERM;
    case FolderRefusal::Reason::OpenToOthers: return EACCES;
    // Unusable passes on the recorded errno, or EIO when none was recorded.
    case FolderRefusal::Reason::Unusable: return refusal.error != 0 ? refusal.error : EIO;
    }
    return EIO;
}

bool isPrivateEntry(const struct stat& st, uid_t user)
{
    // The same owner and write-bit rule that openChecked applies to folders.
    return st.st_uid == user && (st.st_mode & kWritableByOthers) == 0;
}

bool userMayWrite(const std::string& path, uid_t user)
{
    // Only an absolute path qualifies.
    if (path.empty() || path.front() != '/')
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) && writableBy(st, user);
    // Any stat error other than ENOENT answers false.
    if (errno != ENOENT)
        return false;
    // Gone: saving makes it anew in its folder.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && writableBy(st, user);
}

} // namespace sbf
