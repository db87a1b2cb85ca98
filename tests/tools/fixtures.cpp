#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>

namespace tooltest {
namespace {

void put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get32(const Bytes& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

} // namespace

Bytes audio(std::size_t length, std::uint8_t seed)
{
    Bytes bytes(length);
    std::uint32_t state = 0x9E3779B9u * (seed + 1u);
    for (auto& b : bytes) {
        state = state * 1664525u + 1013904223u;
        // Kept at 0x10 and above: the marker 01 00 01 00 can never appear.
        b = static_cast<std::uint8_t>(0x10 + (state >> 24) % 0xE0);
    }
    return bytes;
}

Bytes canonicalWav(const Bytes& samples, const WavFormat& format)
{
    const std::size_t fmtExtra = format.fmtLength - 16;
    Bytes wav(44 + fmtExtra + samples.size(), 0);
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(format.channels * format.bitsPerSample / 8);
    put32(wav, 0, 0x46464952); // "RIFF"
    put32(wav, 4, static_cast<std::uint32_t>(wav.size() - 8));
    put32(wav, 8, 0x45564157);  // "WAVE"
    put32(wav, 12, 0x20746D66); // "fmt "
    put32(wav, 16, format.fmtLength);
    put16(wav, 20, format.formatTag);
    put16(wav, 22, format.channels);
    put32(wav, 24, format.sampleRate);
    put32(wav, 28, format.sampleRate * blockAlign);
    put16(wav, 32, blockAlign);
    put16(wav, 34, format.bitsPerSample);
    put32(wav, 36 + fmtExtra, kData);
    put32(wav, 40 + fmtExtra, static_cast<std::uint32_t>(samples.size()));
    std::copy(samples.begin(), samples.end(), wav.begin() + static_cast<std::ptrdiff_t>(44 + fmtExtra));
    return wav;
}

Bytes header(std::uint32_t size, const BlockFormat& format)
{
    Bytes h(32, 0);
    put16(h, 0, 1);
    put16(h, 2, 1);
    put32(h, 4, format.sampleRate);
    put32(h, 8, format.byteRate);
    put16(h, 12, 2);
    put16(h, 14, 16);
    put32(h, 16, format.chunkCode);
    put32(h, 20, size);
    put32(h, 28, size);
    return h;
}

Bytes block(const Bytes& samples, const BlockFormat& format)
{
    const auto size = static_cast<std::uint32_t>(samples.size());
    Bytes b = header(size, format);
    const std::size_t length = (32 + samples.size() + 31) / 32 * 32;
    b.resize(length, 0);
    std::copy(samples.begin(), samples.end(), b.begin() + 32);
    // As import leaves it: the first four audio bytes beside the length.
    put32(b, 24, get32(b, 32));
    return b;
}

Bytes concat(const std::vector<Bytes>& parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace tooltest
