#pragma once
// Copies ranges of one open file into others without passing them through
// this program where the kernel can (copy_file_range), through one reused
// buffer where it refuses. A file shorter than the ranges asked of it was
// changed by someone else since it was walked: that is reported, not filled.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sbf {

enum class CopyMethod {
    Kernel,   // copy_file_range, falling back to Buffered where it is refused
    Buffered, // pread and pwrite through one buffer
};

class RangeCopier {
public:
    // sourceFd stays the caller's; it must stay open while this is used.
    explicit RangeCopier(int sourceFd, CopyMethod method = CopyMethod::Kernel);

    // length bytes of the source from `from` into out at `to`. False with
    // errno set, or with sourceChanged() true when the source ended first.
    bool copy(int out, std::uint64_t to, std::uint64_t from, std::uint64_t length);
    bool sourceChanged() const { return changed_; }
    // Fills dst from the source at `from`; fewer bytes only where the source
    // ends, nullopt on a read error. Safe from several threads at once.
    std::optional<std::size_t> readAt(std::uint64_t from, std::span<std::uint8_t> dst) const;
    // Where the source ended short.
    std::uint64_t changedAt() const { return changedAt_; }
    // For a writer that reads through readAt: the source ended at `at`, as a
    // copy would have found; returns false.
    bool noteSourceEnded(std::uint64_t at) { return sourceEnded(at); }
    // Whether copy_file_range was refused and the buffer took over.
    bool fellBack() const { return method_ == CopyMethod::Buffered; }

private:
    bool copyBuffered(int out, std::uint64_t to, std::uint64_t from, std::uint64_t length);
    bool sourceEnded(std::uint64_t at);

    int fd_;
    CopyMethod method_;
    bool changed_ = false;
    std::uint64_t changedAt_ = 0;
    std::vector<std::uint8_t> buffer_;
};

} // namespace sbf
