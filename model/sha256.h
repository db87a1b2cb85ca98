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

// The same digest over bytes that arrive in pieces, so that a large file is
// never held whole for it.
class Sha256 {
public:
    Sha256(); // throws std::bad_alloc when libcrypto cannot allocate
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    Sha256Digest finish();

private:
    struct Context;
    Context* context_;
};

// 64 lower-case hex digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);
std::string hexText(std::span<const std::uint8_t> bytes);

} // namespace sbf
