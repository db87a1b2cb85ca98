/*
 * Stages files as hidden temporary files in an open folder and puts them in place on commit. write
 * creates a uniquely named temporary file, fills it from runs, and records it as pending. commit
 * flushes the file system, renames the pending files in order, then flushes the folder.
 * discardPending and the destructor unlink whatever was not yet renamed.
 */
#include "file_batch.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace sbf {

FileBatch::FileBatch(const std::string& folder) : folder_(folder)
{
    folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::random_device entropy;
    // Each write seeds its own generator with nameSeed_++, so successive files draw different
    // suffixes.
    nameSeed_ = (std::uint64_t{entropy()} << 32) ^ entropy();
}

FileBatch::~FileBatch()
{
    discardPending(0);
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

void FileBatch::discardPending(std::size_t from)
{
    // errno is restored so that unlink failures do not replace the error being reported.
    const int saved = errno;
    for (std::size_t i = from; i < pending_.size(); ++i)
        ::unlinkat(folderFd_, pending_[i].temp.c_str(), 0);
    pending_.clear();
    pendingBytes_ = 0;
    errno = saved;
}

bool FileBatch::write(const std::string& name, std::span<const ByteRun> runs, RangeCopier* source)
{
    if (folderFd_ < 0) {
        errno = EBADF;
        return false;
    }
    // The name is cut so that the temporary one fits the 255-byte limit.
    const std::string prefix = "." + name.substr(0, 200) + ".";
    std::string temp;
    int fd = -1;
    std::mt19937_64 rng(nameSeed_++);
    // O_EXCL makes a taken name fail with EEXIST, which retries with the next random suffix; any
    // other error stops at once.
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
        temp = prefix + suffix + ".tmp";
        fd = ::openat(folderFd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    const std::uint64_t length = totalLength(runs);
    errno = 0;
    // No reservation ahead: for many small files it costs more than it saves,
    // and a full disk still fails this file's write, leaving nothing behind.
    bool ok = writeRunsAt(fd, 0, runs, source);
    if (ok) {
        // A file replaced keeps its permissions, as a single save does.
        struct stat existing {};
        if (::fstatat(folderFd_, name.c_str(), &existing, 0) == 0 && S_ISREG(existing.st_mode))
            ::fchmod(fd, existing.st_mode & 07777);
    }
    const int saved = errno;
    // close runs even after a failed write, and a failing close also fails the file.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlinkat(folderFd_, temp.c_str(), 0);
        errno = saved != 0 ? saved : errno;
        return false;
    }
    try {
        // If recording it throws, the temporary file is removed so nothing stays behind.
        pending_.push_back({temp, name});
    } catch (...) {
        ::unlinkat(folderFd_, temp.c_str(), 0);
        errno = ENOMEM;
        return false;
    }
    pendingBytes_ += length;
    return true;
}

bool FileBatch::commit()
{
    failedName_.clear();
    if (pending_.empty())
        return true;
    // One syncfs puts every temporary file's data on disk before any rename shows it; on failure
    // all are removed and failedName_ stays empty.
    if (::syncfs(folderFd_) != 0) {
        discardPending(0);
        return false;
    }
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        // Files renamed before index i stay in place; those from i on are unlinked.
        if (::renameat(folderFd_, pending_[i].temp.c_str(), folderFd_, pending_[i].name.c_str()) != 0) {
            failedName_ = pending_[i].name;
            discardPending(i);
            return false;
        }
    }
    pending_.clear();
    pendingBytes_ = 0;
    return ::fsync(folderFd_) == 0;
}

} // namespace sbf
