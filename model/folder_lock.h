#pragma once
// Advisory lock (flock) on an unpacked folder: unpack holds it exclusive for
// its whole run and pack shared, so that a pack never sees half of one
// unpack, and two unpacks never mix their files.
#include <string>

namespace sbf {

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Tries once, without waiting: false with errno EWOULDBLOCK when another
    // program holds the folder, or the error that kept it from opening.
    bool tryLock(const std::string& folder, bool exclusive);
    // The same for the folder name inside dirFd, never through a link.
    bool tryLockAt(int dirFd, const std::string& name, bool exclusive);
    // The locked folder, open while the lock is held; -1 for none.
    int fd() const { return fd_; }

private:
    bool lockOpened(int fd, bool exclusive);

    int fd_ = -1;
};

} // namespace sbf
