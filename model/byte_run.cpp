/*
 * Writes a run list at an offset. Runs in a source file go through RangeCopier one at a time.
 * Memory and zero runs are gathered into iovec batches for pwritev. The position in the list is
 * run plus doneInRun, so a partial write resumes mid-run. Every zero slot points at one static
 * zero block.
 */
#include "byte_run.h"

#include "range_copy.h"
#include "retrying_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace sbf {
namespace {

// A longer zero run takes several slots, each pointing at the same block.
constexpr std::size_t kZeroChunk = 64 * 1024;
// Each vector slot stays below the kernel's per-call limit once summed.
constexpr std::uint64_t kLargestSlot = std::uint64_t{1} << 30;
// The slot array lives on the stack, capped at IOV_MAX and at 1024.
constexpr int kSlots = IOV_MAX < 1024 ? IOV_MAX : 1024;

const std::uint8_t* zeros()
{
    alignas(64) static const std::uint8_t block[kZeroChunk] = {};
    return block;
}

} // namespace

std::uint64_t totalLength(std::span<const ByteRun> runs)
{
    std::uint64_t total = 0;
    for (const ByteRun& run : runs)
        total += run.length;
    return total;
}

bool writeRunsAt(int fd, std::uint64_t offset, std::span<const ByteRun> runs, RangeCopier* source)
{
    iovec slots[kSlots];
    std::size_t run = 0;
    std::uint64_t doneInRun = 0; // of runs[run]
    for (;;) {
        // A run in the source file is copied by itself, between vectors.
        if (run < runs.size() && runs[run].inFile()) {
            const ByteRun& copied = runs[run];
            if (!source) {
                errno = EINVAL;
                return false;
            }
            if (!source->copy(fd, offset, copied.sourceOffset + doneInRun, copied.length - doneInRun))
                return false;
            offset += copied.length - doneInRun;
            ++run, doneInRun = 0;
            continue;
        }
        // Fill the vector from where the last call stopped.
        int used = 0;
        std::uint64_t batch = 0;
        std::size_t r = run;
        std::uint64_t into = doneInRun;
        // Filling stops at a run in the file, at full slots, or at 1 GiB in the batch, so a 3 GiB
        // memory run goes out in 1 GiB calls.
        while (r < runs.size() && used < kSlots && batch < kLargestSlot) {
            if (runs[r].inFile())
                break;
            const std::uint64_t left = runs[r].length - into;
            // Empty runs are stepped over without using a slot.
            if (left == 0) {
                ++r, into = 0;
                continue;
            }
            std::uint64_t take = std::min(left, kLargestSlot - batch);
            if (runs[r].bytes) {
                slots[used].iov_base = const_cast<std::uint8_t*>(runs[r].bytes + into);
            } else {
                // Zero slots are capped at the block's size, so 200 KiB of zeros takes slots of
                // 64, 64, 64 and 8 KiB.
                take = std::min<std::uint64_t>(take, kZeroChunk);
                slots[used].iov_base = const_cast<std::uint8_t*>(zeros());
            }
            slots[used].iov_len = static_cast<std::size_t>(take);
            ++used;
            batch += take;
            into += take;
        }
        // No slot was filled, so either the list is done or, after empty runs, the next run is in
        // the file.
        if (used == 0) {
            if (r >= runs.size())
                return true;
            run = r, doneInRun = 0; // empty runs before one in the file
            continue;
        }
        const ssize_t n = retryInterrupted([&] { return ::pwritev(fd, slots, used, static_cast<off_t>(offset)); });
        // A write of zero bytes counts as a failure with EIO; otherwise the loop would never
        // advance.
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        // Advance over what was written, which may end inside a run.
        offset += static_cast<std::uint64_t>(n);
        std::uint64_t advance = static_cast<std::uint64_t>(n);
        // For runs of 10 and 20 bytes with n = 15, this ends at run 1 with doneInRun 5.
        while (advance > 0) {
            const std::uint64_t left = runs[run].length - doneInRun;
            if (advance < left) {
                doneInRun += advance;
                advance = 0;
            } else {
                advance -= left;
                ++run, doneInRun = 0;
            }
        }
    }
}

bool reserveSpace(int fd, std::uint64_t offset, std::uint64_t length)
{
    if (length == 0)
        return true;
    const int result = retryInterrupted(
        [&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length)); });
    if (result == 0)
        return true;
    // Only a missing fallocate counts as success; other errors, such as a full disk, return false.
    return errno == EOPNOTSUPP || errno == ENOSYS;
}

} // namespace sbf
