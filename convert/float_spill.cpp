/*
 * Keeps float frames for a second pass. append stores them in memory until the total would pass
 * memoryFrames_, then makes one attempt to open an unnamed temporary file. If that works, it
 * copies what memory held into the file, and every later frame goes there. read returns frames in
 * order from whichever store holds them, with readAt_ as a cursor that only moves forward. A
 * failure sets error_ and makes append return false or read return 0.
 */
#include "float_spill.h"

#include "retrying_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace sbf::convert {
namespace {

// An unnamed file in the temporary folder: nothing to clean up, nothing
// another program can open by name.
int openUnnamed()
{
    const char* dir = std::getenv("TMPDIR");
    if (dir == nullptr || *dir == '\0')
        dir = "/tmp";
    // O_TMPFILE makes a file with no name in dir, which is gone once fd_ is closed; -1 on failure
    // leaves append in memory.
    return ::open(dir, O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
}

std::span<const std::uint8_t> bytesOf(std::span<const float> frames)
{
    return {reinterpret_cast<const std::uint8_t*>(frames.data()), frames.size_bytes()};
}

} // namespace

FloatSpill::FloatSpill(std::size_t memoryFrames) : memoryFrames_(memoryFrames) {}

FloatSpill::~FloatSpill()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool FloatSpill::writeToFile(std::span<const float> frames)
{
    // Each write lands at the byte after the last frame written, so writes sit end to end, and
    // fileFrames_ grows only after a full write.
    if (sbf::writeFullyAt(fd_, fileFrames_ * sizeof(float), bytesOf(frames))) {
        fileFrames_ += frames.size();
        return true;
    }
    error_ = std::string("The converted audio cannot be set aside in the temporary folder: ") + std::strerror(errno);
    return false;
}

bool FloatSpill::append(std::span<const float> frames)
{
    // fileTried_ limits this to one attempt: after a failed open, memory keeps taking frames past
    // the limit. With the default 1,048,576 frames, 1,000,000 held plus 100,000 appended goes
    // over, so the file is opened.
    if (fd_ < 0 && !fileTried_ && memory_.size() + frames.size() > memoryFrames_) {
        fileTried_ = true;
        fd_ = openUnnamed();
        if (fd_ >= 0) {
            // What memory held goes first; the file then holds every frame.
            const std::vector<float> held = std::move(memory_);
            memory_.clear();
            if (!writeToFile(held))
                return false;
        }
    }
    if (fd_ >= 0) {
        if (!writeToFile(frames))
            return false;
    } else {
        try {
            memory_.insert(memory_.end(), frames.begin(), frames.end());
        } catch (const std::bad_alloc&) {
            error_ = "Not enough memory to convert the file.";
            return false;
        }
    }
    // frames_ counts frames kept in either store, and read never goes past it.
    frames_ += frames.size();
    return true;
}

std::size_t FloatSpill::read(std::span<float> out)
{
    // The minimum is taken in 64 bits before narrowing, so a long file's remaining count cannot
    // wrap.
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), frames_ - readAt_));
    if (count == 0)
        return 0;
    if (fd_ < 0) {
        std::copy_n(memory_.begin() + static_cast<std::ptrdiff_t>(readAt_), count, out.begin());
    } else if (const auto got = sbf::readFullyAt(
                   fd_, readAt_ * sizeof(float),
                   std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out.data()), count * sizeof(float)));
               !got || *got != count * sizeof(float)) {
        // A short read leaves no errno of its own, so EIO gives strerror a message.
        if (got)
            errno = EIO; // the file shrank under us
        error_ = std::string("The converted audio cannot be read back from the temporary folder: ") +
                 std::strerror(errno);
        // readAt_ is left where it was, so the same frames can be asked for again.
        return 0;
    }
    readAt_ += count;
    return count;
}

} // namespace sbf::convert
