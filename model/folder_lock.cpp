/*
 * Takes a non-blocking shared or exclusive flock on a folder, held while fd_ stays open. A new
 * lock replaces and releases the old one only once it succeeds.
 */
#include "folder_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sbf {

FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool FolderLock::tryLock(const std::string& folder, bool exclusive)
{
    return lockOpened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), exclusive);
}

bool FolderLock::tryLockAt(int dirFd, const std::string& name, bool exclusive)
{
    // O_NOFOLLOW makes a symbolic link named name fail instead of being followed.
    return lockOpened(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), exclusive);
}

bool FolderLock::lockOpened(int fd, bool exclusive)
{
    if (fd < 0)
        return false;
    int result;
    do {
        // LOCK_NB fails at once if the lock is held elsewhere; only EINTR retries.
        result = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // errno is kept across the close so the caller sees why the lock failed.
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    return true;
}

} // namespace sbf
