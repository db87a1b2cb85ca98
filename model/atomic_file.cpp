#include "atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace sbf {
namespace {

std::string resolveLinks(const std::string& target)
{
    std::error_code ec;
    // Saving through a symbolic link replaces the file it points to, not the link.
    if (std::filesystem::is_symlink(target, ec)) {
        const auto real = std::filesystem::canonical(target, ec);
        if (!ec)
            return real.string();
    }
    return target;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

AtomicFile::AtomicFile(const std::string& target) : target_(resolveLinks(target))
{
    if (target_.empty() || target_.back() == '/')
        return;
    const auto slash = target_.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The temporary name adds 22 bytes to the target's; a long name is cut so
    // that it still fits the folder's 255-byte limit.
    constexpr std::size_t kLongestKeptName = 200;
    const std::string prefix = target_.substr(0, nameStart) + "." + target_.substr(nameStart, kLongestKeptName) + ".";
    std::random_device entropy;
    std::mt19937_64 rng(entropy());
    for (int attempt = 0; attempt < 64 && fd_ < 0; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
        temp_ = prefix + suffix + ".tmp";
        // 0666 lets the umask decide, as for any newly created file.
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0)
        temp_.clear();
}

AtomicFile::~AtomicFile()
{
    discard();
}

void AtomicFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool AtomicFile::write(std::span<const std::uint8_t> bytes)
{
    const ByteRun run{bytes.data(), bytes.size()};
    return writeRuns({&run, 1});
}

bool AtomicFile::writeRuns(std::span<const ByteRun> runs)
{
    if (fd_ < 0 || failed_)
        return false;
    if (!writeRunsAt(fd_, written_, runs)) {
        failed_ = true;
        return false;
    }
    written_ += totalLength(runs);
    return true;
}

bool AtomicFile::reserve(std::uint64_t bytes)
{
    if (fd_ < 0 || failed_)
        return false;
    if (!reserveSpace(fd_, written_, bytes)) {
        failed_ = true;
        return false;
    }
    return true;
}

bool AtomicFile::commit()
{
    if (fd_ < 0 || failed_) {
        discard();
        return false;
    }
    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0)
        ::fchmod(fd_, existing.st_mode & 07777);
    const bool flushed = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!flushed || !closed || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temp_.clear();
    syncFolder(folderOf(target_));
    return true;
}

} // namespace sbf
