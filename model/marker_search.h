#pragma once
// Finding the block marker (01 00 01 00) in a buffer of junk.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sbf {

// Lowest position p with the marker in bytes p to p + 3; nullopt if none.
// Runs at the same speed whatever the bytes are, near-misses included.
std::optional<std::size_t> findMarkerIn(std::span<const std::uint8_t> bytes);

} // namespace sbf
