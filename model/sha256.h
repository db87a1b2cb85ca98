#pragma once
// SHA-256, for the digests an unpacked folder keeps of the files it wrote,
// computed by libcrypto.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace sbf {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> bytes);

// 64 lower-case hex digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);
std::string hexText(std::span<const std::uint8_t> bytes);

} // namespace sbf
