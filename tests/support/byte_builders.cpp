#include "byte_builders.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sbftest {

void putU16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(Bytes& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putCode(Bytes& out, std::string_view code)
{
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back(i < code.size() ? static_cast<std::uint8_t>(code[i]) : std::uint8_t{0});
}

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        append(out, part);
    return out;
}

Bytes junk(std::size_t length, std::uint8_t value)
{
    return Bytes(length, value);
}

Bytes pattern(std::size_t length, std::uint8_t seed)
{
    Bytes out(length);
    std::uint8_t value = seed;
    for (auto& byte : out) {
        if (value == 1)
            ++value;
        byte = value++;
    }
    return out;
}

std::uint32_t roundedBlockLength(std::uint32_t size)
{
    return (size + 32 + 31) / 32 * 32;
}

Bytes header(const HeaderFields& f)
{
    Bytes out;
    putU16(out, f.formatTag);
    putU16(out, f.channels);
    putU32(out, f.sampleRate);
    putU32(out, f.byteRate);
    putU16(out, f.blockAlign);
    putU16(out, f.bitsPerSample);
    putCode(out, f.chunkCode);
    putU32(out, f.chunkLength);
    putU32(out, f.chunkWord);
    putU32(out, f.size);
    return out;
}

Bytes block(HeaderFields fields, std::uint8_t seed)
{
    if (fields.chunkLength == 0)
        fields.chunkLength = fields.size;
    Bytes out = header(fields);
    append(out, pattern(fields.size, seed));
    append(out, pattern(roundedBlockLength(fields.size) - 32 - fields.size, static_cast<std::uint8_t>(seed + 0x80)));
    return out;
}

Bytes block(std::uint32_t size, std::uint8_t seed)
{
    HeaderFields fields;
    fields.size = size;
    return block(fields, seed);
}

Bytes wav(const WavFields& f, const std::vector<Chunk>& chunks)
{
    Bytes body;
    putCode(body, f.wave);
    putCode(body, f.fmt);
    putU32(body, f.fmtLength);
    putU16(body, f.formatTag);
    putU16(body, f.channels);
    putU32(body, f.sampleRate);
    putU32(body, f.byteRate);
    putU16(body, f.blockAlign);
    putU16(body, f.bitsPerSample);
    for (const Chunk& chunk : chunks) {
        putCode(body, chunk.code);
        putU32(body, chunk.claimedLength >= 0 ? static_cast<std::uint32_t>(chunk.claimedLength)
                                              : static_cast<std::uint32_t>(chunk.body.size()));
        append(body, chunk.body);
        if (chunk.body.size() % 2 == 1)
            body.push_back(0);
    }
    Bytes out;
    putCode(out, f.riff);
    putU32(out, static_cast<std::uint32_t>(body.size()));
    append(out, body);
    return out;
}

Bytes canonicalWav(const Bytes& audio, const Bytes& after)
{
    Bytes out = wav({}, {{"data", audio}});
    append(out, after);
    return out;
}

Bytes exportImage(const Bytes& block)
{
    const std::uint32_t size = sbf::readU32(block, 28);
    Bytes out;
    putCode(out, "RIFF");
    putU32(out, size + 44);
    putCode(out, "WAVE");
    putCode(out, "fmt ");
    putU32(out, 16);
    out.insert(out.end(), block.begin(), block.begin() + 16);
    putCode(out, "data");
    putU32(out, size);
    const std::size_t present = std::min<std::size_t>(size, block.size() - 32);
    out.insert(out.end(), block.begin() + 32, block.begin() + 32 + static_cast<std::ptrdiff_t>(present));
    out.resize(std::size_t{size} + 52, 0);
    if (sbf::readU32(block, 16) != sbf::fourCC("data")) {
        out[44] = 1;
        out[45] = out[46] = out[47] = 0;
    }
    return out;
}

} // namespace sbftest
