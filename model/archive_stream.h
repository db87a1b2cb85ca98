#pragma once
// An archive written block by block, each as soon as it is ready, at the
// end of what is written so far: creating an archive never holds more than
// one block, and WAV audio is copied inside the kernel where it can be. The
// target is replaced as AtomicFile replaces it, only by commit().
#include "atomic_file.h"
#include "byte_run.h"
#include "byte_source.h"
#include "wav_import.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace sbf {

class ArchiveStream {
public:
    explicit ArchiveStream(const std::string& target) : file_(target) {}

    bool isOpen() const { return file_.isOpen(); }
    // As AtomicFile::refusal: "is a folder" and the like.
    const std::string& refusal() const { return file_.refusal(); }
    // Claims the room for the whole archive before its first byte.
    bool reserve(std::uint64_t bytes) { return file_.reserve(bytes); }

    // A block held in memory: its held bytes, then zeros to its full length.
    bool addBlock(std::span<const std::uint8_t> held, std::uint64_t fullLength);
    // A block given as runs, those in a file copied from source.
    bool addRuns(std::span<const ByteRun> runs, RangeCopier* source);
    // An accepted WAV file's block, its audio copied from the file; false
    // with sourceChanged() when the file ended before the length it had
    // when opened.
    bool addImported(const ImportPlan& plan, FileSource& wav);

    // Whether the last add stopped because a source file shrank.
    bool sourceChanged() const { return sourceChanged_; }
    // Whether an add was refused for taking the archive past what 32-bit
    // offsets address; nothing of that block was written.
    bool tooLarge() const { return tooLarge_; }
    std::uint32_t count() const { return count_; }
    std::uint64_t written() const { return file_.written(); }
    // As AtomicFile::commit; an archive without blocks is never committed.
    bool commit(const std::function<bool()>& stillWanted = {});

private:
    bool fits(std::uint64_t length);

    AtomicFile file_;
    std::uint32_t count_ = 0;
    bool sourceChanged_ = false;
    bool tooLarge_ = false;
};

} // namespace sbf
