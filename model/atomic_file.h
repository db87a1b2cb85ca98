#pragma once
// Writes a file so that the one it replaces survives any failure: a new,
// unnamed file in the target's folder, every write checked, flushed to disk,
// then named and renamed over the target. Until commit() succeeds the target
// is never touched, and a crash before it leaves nothing behind.
#include "byte_run.h"

#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <span>
#include <string>

namespace sbf {

class AtomicFile {
public:
    // A symbolic link as target is followed, so the link stays and its target
    // is replaced; a dangling one gets its target created. In a sticky
    // world-writable folder (/tmp) a link is followed only when it belongs to
    // the folder's owner or to us, as the kernel does for open(): otherwise
    // the file does not open and errno is EACCES.
    //
    // A FIFO or a character device (a pipe to a player, /dev/null, a
    // terminal) is written through as a stream, in order and without a
    // temporary file; so is "-", standard output. Anything else that is not
    // a regular file (a folder, a socket, a block device) is never replaced:
    // the file does not open, and refusal() names what the target is.
    explicit AtomicFile(const std::string& target);
    // The file name in the folder open as folderFd (which must stay open
    // while this lives), for folders the program keeps for itself: whatever
    // stands at name, a link included, is replaced, never followed or
    // written through.
    AtomicFile(int folderFd, const std::string& name);
    ~AtomicFile(); // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool isStream() const { return stream_; }
    // "is a folder", "is a socket", "is a block device", or empty.
    const std::string& refusal() const { return refusal_; }
    // False once any write has failed; later writes are skipped.
    bool write(std::span<const std::uint8_t> bytes);
    // Runs in a file are copied from source (see writeRunsAt).
    bool writeRuns(std::span<const ByteRun> runs, RangeCopier* source = nullptr);
    // As above for runs from several files: run k, when in a file, is copied
    // from sources[k] (the same length as runs).
    bool writeRuns(std::span<const ByteRun> runs, std::span<RangeCopier* const> sources);
    // Claims room for this many more bytes before any is written, so that a
    // full disk fails early.
    bool reserve(std::uint64_t bytes);
    std::uint64_t written() const { return written_; }
    // Flushes, gives the file the old one's mode, and its owner and group
    // where the process may, then renames it into place. stillWanted, when
    // given, is asked last before the rename; false abandons the file.
    bool commit(const std::function<bool()>& stillWanted = {});

private:
    bool openUnnamed(const std::string& folder);
    bool openNamed();
    bool nameUnnamed();
    void discard();

    // AT_FDCWD, or the folder of a target given by descriptor.
    int folderFd_ = AT_FDCWD;
    bool inFolder_ = false;
    std::string target_;
    std::string tempPrefix_;
    std::string temp_; // empty while the file has no name
    std::string refusal_;
    int fd_ = -1;
    bool stream_ = false;
    bool failed_ = false;
    std::uint64_t written_ = 0;
};

// What refuses path as a save target ("is a folder", "is a socket", "is a
// block device"), or empty when it may be written.
std::string targetRefusal(const std::string& path);
// Whether a save to path is written through as a stream (standard output, a
// FIFO, a character device), so that bytes written are gone at once.
bool writesAsStream(const std::string& path);

} // namespace sbf
