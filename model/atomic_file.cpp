#include "atomic_file.h"

#include "protected_path.h"
#include "stream_write.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace sbf {
namespace {

// What stands at the end of a save target's chain of links.
struct Target {
    std::string path;
    bool stream = false;
    std::string refusal;
};

bool isStreamNode(mode_t mode)
{
    return S_ISFIFO(mode) || S_ISCHR(mode);
}

std::string kindRefusal(mode_t mode)
{
    if (S_ISDIR(mode))
        return "is a folder";
    if (S_ISSOCK(mode))
        return "is a socket";
    if (S_ISBLK(mode))
        return "is a block device";
    return "is not a regular file";
}

// The file a save to path must replace or write through: path itself, or
// where its chain of links ends (existing or not). Nullopt, with errno set,
// when a link may not be followed or the chain does not end.
std::optional<Target> resolveTarget(std::string path)
{
    if (path == "-")
        return Target{path, true, {}};
    constexpr int kMostLinks = 40; // the kernel's own limit
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || S_ISREG(link.st_mode))
            return Target{path, false, {}};
        if (!S_ISLNK(link.st_mode)) {
            if (isStreamNode(link.st_mode))
                return Target{path, true, {}};
            return Target{path, false, kindRefusal(link.st_mode)};
        }
        const std::string folder = folderOf(path);
        if (!mayFollow(link, folder)) {
            errno = EACCES;
            return std::nullopt;
        }
        // A link the kernel resolves itself (/dev/stdout to a pipe) names
        // no path to walk: such a stream is opened through the link.
        struct stat end {};
        if (::stat(path.c_str(), &end) == 0 && isStreamNode(end.st_mode))
            return Target{path, true, {}};
        const auto next = readLink(path);
        if (!next || next->empty())
            return std::nullopt;
        path = next->front() == '/' ? *next : folder + "/" + *next;
    }
    errno = ELOOP;
    return std::nullopt;
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string randomSuffix()
{
    static thread_local std::mt19937_64 rng(std::random_device{}());
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
    return suffix;
}

constexpr int kNameAttempts = 64;

} // namespace

AtomicFile::AtomicFile(const std::string& target)
{
    if (target.empty() || target.back() == '/')
        return;
    const auto resolved = resolveTarget(target);
    if (!resolved)
        return;
    target_ = resolved->path;
    if (!resolved->refusal.empty()) {
        refusal_ = resolved->refusal;
        errno = refusal_ == "is a folder" ? EISDIR : EINVAL;
        return;
    }
    if (resolved->stream) {
        stream_ = true;
        fd_ = target_ == "-" ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3)
                             : ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        return;
    }
    const auto slash = target_.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The temporary name adds 22 bytes to the target's; a long name is cut so
    // that it still fits the folder's 255-byte limit.
    constexpr std::size_t kLongestKeptName = 200;
    tempPrefix_ = target_.substr(0, nameStart) + "." + target_.substr(nameStart, kLongestKeptName) + ".";
    if (!openUnnamed(folderOf(target_)))
        openNamed();
}

AtomicFile::AtomicFile(int folderFd, const std::string& name) : folderFd_(folderFd), inFolder_(true)
{
    if (folderFd < 0 || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return;
    target_ = name;
    constexpr std::size_t kLongestKeptName = 200;
    tempPrefix_ = "." + name.substr(0, kLongestKeptName) + ".";
    if (!openUnnamed("."))
        openNamed();
}

bool AtomicFile::openUnnamed(const std::string& folder)
{
    // 0666 lets the umask decide, as for any newly created file.
    fd_ = ::openat(folderFd_, folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0)
        return true;
    // Only a file system without unnamed files falls back; any other error
    // (no folder, no permission) would fail a named file just the same.
    return errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL;
}

bool AtomicFile::openNamed()
{
    for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
        temp_ = tempPrefix_ + randomSuffix() + ".tmp";
        fd_ = ::openat(folderFd_, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0)
        temp_.clear();
    return fd_ >= 0;
}

bool AtomicFile::nameUnnamed()
{
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = tempPrefix_ + randomSuffix() + ".tmp";
        // AT_EMPTY_PATH needs a privilege most users lack; /proc does not.
        if (::linkat(fd_, "", folderFd_, name.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST &&
             ::linkat(AT_FDCWD, byDescriptor.c_str(), folderFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
            temp_ = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

AtomicFile::~AtomicFile()
{
    discard();
}

void AtomicFile::discard()
{
    // The caller reports the error that made the save fail, not this clean-up's.
    const int savedErrno = errno;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlinkat(folderFd_, temp_.c_str(), 0);
        temp_.clear();
    }
    errno = savedErrno;
}

bool AtomicFile::write(std::span<const std::uint8_t> bytes)
{
    const ByteRun run{bytes.data(), bytes.size()};
    return writeRuns({&run, 1});
}

bool AtomicFile::writeRuns(std::span<const ByteRun> runs, RangeCopier* source)
{
    if (fd_ < 0 || failed_)
        return false;
    if (!(stream_ ? writeRunsToStream(fd_, runs, source) : writeRunsAt(fd_, written_, runs, source))) {
        failed_ = true;
        return false;
    }
    written_ += totalLength(runs);
    return true;
}

bool AtomicFile::writeRuns(std::span<const ByteRun> runs, std::span<RangeCopier* const> sources)
{
    // Runs copied from one file go together; those in memory join any group.
    std::size_t first = 0;
    while (first < runs.size()) {
        RangeCopier* from = nullptr;
        std::size_t end = first;
        for (; end < runs.size(); ++end) {
            if (!runs[end].inFile())
                continue;
            if (from && sources[end] != from)
                break;
            from = sources[end];
        }
        if (!writeRuns(runs.subspan(first, end - first), from))
            return false;
        first = end;
    }
    return true;
}

bool AtomicFile::reserve(std::uint64_t bytes)
{
    if (fd_ < 0 || failed_)
        return false;
    if (stream_)
        return true;
    if (!reserveSpace(fd_, written_, bytes)) {
        failed_ = true;
        return false;
    }
    return true;
}

bool AtomicFile::commit(const std::function<bool()>& stillWanted)
{
    if (fd_ < 0 || failed_) {
        discard();
        return false;
    }
    if (stream_) {
        // What was written is gone already: there is nothing to abandon.
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }
    struct stat existing {};
    // In a folder of the program's own only a regular file passes its mode on.
    if (::fstatat(folderFd_, target_.c_str(), &existing, inFolder_ ? AT_SYMLINK_NOFOLLOW : 0) == 0 &&
        (!inFolder_ || S_ISREG(existing.st_mode))) {
        // Saving as root must not take the file from its owner. Ownership
        // goes first: changing it clears set-user-ID bits the mode restores.
        if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0 &&
            ::fchown(fd_, static_cast<uid_t>(-1), existing.st_gid) != 0) {
            // Neither is ours to give: the file becomes ours, as a new one would.
        }
        ::fchmod(fd_, existing.st_mode & 07777);
    }
    if (::fsync(fd_) != 0 || (stillWanted && !stillWanted()) || (temp_.empty() && !nameUnnamed())) {
        discard();
        return false;
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!closed || ::renameat(folderFd_, temp_.c_str(), folderFd_, target_.c_str()) != 0) {
        discard();
        return false;
    }
    temp_.clear();
    if (inFolder_)
        ::fsync(folderFd_);
    else
        syncFolder(folderOf(target_));
    return true;
}

std::string targetRefusal(const std::string& path)
{
    const auto resolved = resolveTarget(path);
    return resolved ? resolved->refusal : std::string();
}

bool writesAsStream(const std::string& path)
{
    const auto resolved = resolveTarget(path);
    return resolved && resolved->stream;
}

} // namespace sbf
