#pragma once
// Writes a file so that the one it replaces survives any failure: a new file
// beside the target, every write checked, flushed to disk, then renamed over
// the target. Until commit() succeeds the target is never touched.
#include "byte_run.h"

#include <cstdint>
#include <span>
#include <string>

namespace sbf {

class AtomicFile {
public:
    explicit AtomicFile(const std::string& target);
    ~AtomicFile(); // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // False once any write has failed; later writes are skipped.
    bool write(std::span<const std::uint8_t> bytes);
    bool writeRuns(std::span<const ByteRun> runs);
    // Claims room for this many more bytes before any is written, so that a
    // full disk fails early.
    bool reserve(std::uint64_t bytes);
    std::uint64_t written() const { return written_; }
    // Flushes, gives the file the target's permissions and renames it into place.
    bool commit();

private:
    void discard();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool failed_ = false;
    std::uint64_t written_ = 0;
};

} // namespace sbf
