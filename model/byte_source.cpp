#include "byte_source.h"

#include "retrying_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sbf {

std::optional<std::size_t> MemorySource::readAt(std::uint64_t pos, std::span<std::uint8_t> dst)
{
    if (pos >= bytes_.size())
        return 0;
    const std::size_t count = std::min<std::size_t>(dst.size(), bytes_.size() - static_cast<std::size_t>(pos));
    std::memcpy(dst.data(), bytes_.data() + pos, count);
    return count;
}

FileSource::FileSource(const std::string& path)
{
    // Non-blocking so that a named pipe fails the type test below instead of
    // waiting for a writer; reads of a regular file ignore the flag.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        problem_ = OpenProblem::System;
        error_ = errno;
        return;
    }
    struct stat st {};
    const bool statted = ::fstat(fd_, &st) == 0;
    if (!statted) {
        problem_ = OpenProblem::System;
        error_ = errno;
    } else if (S_ISDIR(st.st_mode)) {
        problem_ = OpenProblem::Folder;
    } else if (!S_ISREG(st.st_mode)) {
        problem_ = OpenProblem::NotRegular;
    }
    // Only regular files: a folder or a device is not an archive or a WAV file.
    if (problem_ != OpenProblem::None) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    modifiedSeconds_ = st.st_mtim.tv_sec;
    modifiedNanoseconds_ = st.st_mtim.tv_nsec;
}

bool FileSource::changedSinceOpen() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return true;
    return static_cast<std::uint64_t>(st.st_size) != size_ || st.st_mtim.tv_sec != modifiedSeconds_ ||
           st.st_mtim.tv_nsec != modifiedNanoseconds_;
}

FileSource::~FileSource()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<std::size_t> FileSource::readAt(std::uint64_t pos, std::span<std::uint8_t> dst)
{
    return readFullyAt(fd_, pos, dst);
}

} // namespace sbf
