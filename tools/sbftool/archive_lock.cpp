/*
 * Takes an advisory flock on an archive's file and also compares two paths by device and inode. An
 * open failure or a non-regular file gives no lock but still returns true, so that the later load
 * reports the problem. After locking, the path is checked again, and the loop repeats until the
 * lock sits on the file the name currently stands for.
 */
#include "archive_lock.h"

#include "interruption.h"

#include <cerrno>
#include <fcntl.h>
#include <ostream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sbftool {

bool ArchiveLock::acquire(const std::string& path, bool exclusive, std::ostream& err)
{
    // Drops any lock already held, so that acquiring again never keeps two descriptors open.
    release();
    const int operation = exclusive ? LOCK_EX : LOCK_SH;
    bool toldWaiting = false;
    for (;;) {
        // O_NONBLOCK keeps the open from hanging on a FIFO or similar before the regular-file
        // check rejects it.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return true;
        struct stat locked {};
        if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            ::close(fd);
            return true;
        }
        // A non-blocking try comes first, so the waiting message is printed only when another
        // program really holds the lock.
        if (::flock(fd, operation | LOCK_NB) != 0) {
            if (!toldWaiting) {
                err << "sbftool: waiting for another program to finish editing " << path << '\n';
                err.flush();
                toldWaiting = true;
            }
            // A signal ends the wait: the handler does not restart calls.
            while (::flock(fd, operation) != 0) {
                // EINTR without a recorded interruption retries the wait; any other error, or an
                // interruption, closes the file and returns false only when interrupted.
                if (errno != EINTR || interruption() != 0) {
                    ::close(fd);
                    return interruption() == 0;
                }
            }
        }
        // The holder may have renamed a new file into place meanwhile; the
        // lock must be on the file the name stands for now.
        struct stat current {};
        // If the path now names a different inode, the loop drops this descriptor, reopens and
        // locks the new file.
        if (::stat(path.c_str(), &current) == 0 && current.st_dev == locked.st_dev &&
            current.st_ino == locked.st_ino) {
            fd_ = fd;
            return true;
        }
        ::close(fd);
    }
}

void ArchiveLock::release()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool sameFile(const std::string& input, const std::string& output)
{
    // Identical strings count as the same file even when the file does not exist; otherwise both
    // paths must stat and match in device and inode.
    if (input == output)
        return true;
    struct stat a {};
    struct stat b {};
    return ::stat(input.c_str(), &a) == 0 && ::stat(output.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

} // namespace sbftool
