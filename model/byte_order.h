/*
 * Reads and writes integers in little-endian order, byte by byte, so the result is the same
 * whatever the host's byte order. The 64-bit forms are two 32-bit halves with the low half first.
 * fourCC builds the same value at compile time that readU32 would give for the code's four bytes.
 */
#pragma once
// Little-endian integers at byte offsets. Callers check bounds first; these
// never cast a struct onto file bytes.
#include <cstddef>
#include <cstdint>
#include <span>

namespace sbf {

inline std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // The bytes are promoted to int before the shift, so nothing is lost. The bytes 0x34 then 0x12
    // give 0x1234.
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // Each byte is widened to 32 bits before shifting, so a top byte of 0x80 or more never shifts
    // into int's sign bit.
    return static_cast<std::uint32_t>(bytes[offset]) |
           (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline std::uint64_t readU64(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // The low word is at offset and the high word at offset + 4.
    return static_cast<std::uint64_t>(readU32(bytes, offset)) |
           (static_cast<std::uint64_t>(readU32(bytes, offset + 4)) << 32);
}

inline void writeU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void writeU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 2] = static_cast<std::uint8_t>(value >> 16);
    bytes[offset + 3] = static_cast<std::uint8_t>(value >> 24);
}

inline void writeU64(std::span<std::uint8_t> bytes, std::size_t offset, std::uint64_t value)
{
    writeU32(bytes, offset, static_cast<std::uint32_t>(value));
    writeU32(bytes, offset + 4, static_cast<std::uint32_t>(value >> 32));
}

// A four-character code as the 32-bit little-endian value of its bytes.
constexpr std::uint32_t fourCC(const char (&code)[5])
{
    // The unsigned char casts stop characters above 0x7F from sign-extending. code[4] is the
    // terminator and is never read. In "abcd", 'a' is the lowest byte.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24);
}

} // namespace sbf
