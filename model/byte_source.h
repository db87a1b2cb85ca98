#pragma once
// Random-access input for the parsers: memory for tests and fuzzing, a file
// for real use. Parsers never see where the bytes come from.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sbf {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Length at the time the source was opened.
    virtual std::uint64_t size() const = 0;
    // Fills dst from pos on; the count read is short only at the end of the
    // source. nullopt on an I/O error.
    virtual std::optional<std::size_t> readAt(std::uint64_t pos, std::span<std::uint8_t> dst) = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::optional<std::size_t> readAt(std::uint64_t pos, std::span<std::uint8_t> dst) override;

private:
    std::span<const std::uint8_t> bytes_;
};

// Why a file could not be opened as a source.
enum class OpenProblem {
    None,
    System,     // open or fstat failed; see openError()
    Folder,
    NotRegular, // a device, a pipe, a socket
};

class FileSource final : public ByteSource {
public:
    // Opens read-only; check isOpen().
    explicit FileSource(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    OpenProblem openProblem() const { return problem_; }
    int openError() const { return error_; }
    std::uint64_t size() const override { return size_; }
    std::optional<std::size_t> readAt(std::uint64_t pos, std::span<std::uint8_t> dst) override;
    // For copying ranges of the file elsewhere; stays this object's.
    int fd() const { return fd_; }
    // Whether another program wrote to the file since it was opened (its
    // length or modification time differ): bytes read from it now may not
    // be the ones it held then. Renaming another file over its name is no
    // change to this one.
    bool changedSinceOpen() const;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::int64_t modifiedSeconds_ = 0;
    std::int64_t modifiedNanoseconds_ = 0;
    OpenProblem problem_ = OpenProblem::None;
    int error_ = 0;
};

} // namespace sbf
