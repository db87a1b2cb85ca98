#include "marker_search.h"

#include <bit>
#include <cstring>

namespace sbf {
namespace {

// GCC and Clang vector extensions: plain 16-byte compares on any target,
// without intrinsics. memmem slows to half speed on junk full of near-misses
// (two-channel headers, quiet 16-bit audio); this does not.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Mask16 = signed char __attribute__((vector_size(16)));
using Words2 = std::uint64_t __attribute__((vector_size(16)));

Bytes16 load16(const std::uint8_t* at)
{
    Bytes16 v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

bool markerAt(const std::uint8_t* at)
{
    return at[0] == 0x01 && at[1] == 0x00 && at[2] == 0x01 && at[3] == 0x00;
}

} // namespace

std::optional<std::size_t> findMarkerIn(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t kStride = 64;
    if (bytes.size() < 4)
        return std::nullopt;
    const std::uint8_t* const data = bytes.data();
    const std::size_t starts = bytes.size() - 3;
    const Bytes16 ones = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const Bytes16 zeros = {};
    std::size_t i = 0;
    // Whole strides of candidate positions first; a stride that holds a
    // marker is then searched position by position below.
    for (; starts - i >= kStride; i += kStride) {
        Mask16 hits = {};
        for (std::size_t k = 0; k < kStride; k += 16) {
            const std::uint8_t* at = data + i + k;
            hits |= (load16(at) == ones) & (load16(at + 1) == zeros) & (load16(at + 2) == ones) &
                    (load16(at + 3) == zeros);
        }
        const auto words = std::bit_cast<Words2>(hits);
        if ((words[0] | words[1]) != 0)
            break;
    }
    for (; i < starts; ++i) {
        if (markerAt(data + i))
            return i;
    }
    return std::nullopt;
}

} // namespace sbf
