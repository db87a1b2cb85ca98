#pragma once
// Advisory lock (flock) on an archive, so that two sbftool runs editing one
// file take turns instead of one silently undoing the other's edit.
#include <iosfwd>
#include <string>

namespace sbftool {

class ArchiveLock {
public:
    ArchiveLock() = default;
    ~ArchiveLock() { release(); }
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

    // Waits for the lock, saying so on err when another program holds it.
    // Exclusive for an edit that replaces the file, shared for a read. True
    // also when path cannot be opened: loading it then reports why. False
    // only when a signal ended the wait.
    bool acquire(const std::string& path, bool exclusive, std::ostream& err);
    void release();

private:
    int fd_ = -1;
};

// Whether writing output replaces the archive at input (the same file,
// through a link or not).
bool sameFile(const std::string& input, const std::string& output);

} // namespace sbftool
