/*
 * Maps one private anonymous region, which release() gives back. Requests under 2 MiB get whole 4
 * KiB pages. Larger ones are aligned to 2 MiB and advised as huge pages. size_ keeps the size
 * asked for, and mapped_ keeps the length to unmap. Moves hand the mapping over and leave the
 * source empty.
 */
#include "byte_arena.h"

#include <sys/mman.h>
#include <utility>

namespace sbf {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;

std::size_t roundUp(std::size_t value, std::size_t to)
{
    return (value + to - 1) / to * to;
}

} // namespace

ByteArena::~ByteArena()
{
    release();
}

ByteArena::ByteArena(ByteArena&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0))
{
}

ByteArena& ByteArena::operator=(ByteArena&& other) noexcept
{
    if (this != &other) {
        // The own mapping goes first; the self-check keeps it from unmapping what it is about to
        // take.
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

bool ByteArena::allocate(std::size_t bytes)
{
    release();
    if (bytes == 0)
        return true;
    // Sizes above half the address range are refused, so the rounding and the extra huge page
    // below cannot wrap.
    if (bytes > (~std::size_t{0} >> 1))
        return false;
    if (bytes < kHugePage) {
        // For example, 5000 bytes maps 8192, with size_ 5000.
        const std::size_t length = roundUp(bytes, kPage);
        void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        data_ = static_cast<std::uint8_t*>(p);
        mapped_ = length;
        size_ = bytes;
        return true;
    }
    // Huge pages need 2 MiB alignment: map one huge page more, then give
    // back the ragged ends.
    const std::size_t length = roundUp(bytes, kHugePage);
    void* p = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    auto* raw = static_cast<std::uint8_t*>(p);
    const auto address = reinterpret_cast<std::uintptr_t>(raw);
    // If raw lies 1 MiB past a 2 MiB boundary, aligned is raw plus 1 MiB and head is 1 MiB. The
    // last 1 MiB of the extra page is trimmed after aligned plus length.
    auto* aligned = reinterpret_cast<std::uint8_t*>(roundUp(address, kHugePage));
    const std::size_t head = static_cast<std::size_t>(aligned - raw);
    if (head > 0)
        ::munmap(raw, head);
    // When raw is already aligned, head is 0 and the whole extra huge page is trimmed from the
    // end.
    if (kHugePage - head > 0)
        ::munmap(aligned + length, kHugePage - head);
    // Advice only: where the kernel has no huge pages the arena still works.
    ::madvise(aligned, length, MADV_HUGEPAGE);
    data_ = aligned;
    mapped_ = length;
    size_ = bytes;
    return true;
}

void ByteArena::release()
{
    if (data_)
        ::munmap(data_, mapped_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

} // namespace sbf
