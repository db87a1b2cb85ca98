/*
 * Builds test inputs byte by byte: integers go in low byte first and four-character codes as four
 * bytes, appended to a growing Bytes. A block is a 32-byte header followed by audio and filler up
 * to a multiple of 32 bytes. WAV files are built as chunks placed inside a riff body. exportImage
 * builds, from a block's own header fields, the WAV bytes an export is expected to write.
 */
#include "byte_builders.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sbftest {

void putU16(Bytes& out, std::uint16_t value)
{
    // Low byte first: 0x1234 appends 34 then 12.
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(Bytes& out, std::uint32_t value)
{
    // Four bytes, least significant first, in the same order as putU16.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putCode(Bytes& out, std::string_view code)
{
    // Always exactly four bytes: a shorter code is padded with zeros, and characters past the
    // fourth are dropped, so "fmt" becomes f m t 00.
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

Bytes concat(const std::vector<Bytes>& parts)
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
        // Skipping 1 keeps the marker's 01 bytes out. Seed 0 gives 00 02 03 ..., and after FF
        // wraps to 00 the next byte is 02 again.
        if (value == 1)
            ++value;
        byte = value++;
    }
    return out;
}

Bytes counting(std::size_t length, std::uint8_t seed)
{
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<std::uint8_t>(seed + i);
    return out;
}

Bytes noise(std::size_t length, std::uint8_t seed)
{
    Bytes out(length);
    std::uint32_t state = 0x9E3779B9u * (seed + 1u);
    for (auto& byte : out) {
        state = state * 1664525u + 1013904223u;
        // The 32-bit state wraps at each step. Its top byte, taken mod 0xE0 and raised by 0x10,
        // always lands in 0x10..0xEF.
        byte = static_cast<std::uint8_t>(0x10 + (state >> 24) % 0xE0);
    }
    return out;
}

std::string codeText(std::uint32_t code)
{
    // The inverse of putCode applied to a value: the code's first character is the value's low
    // byte.
    std::string text(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
        text[i] = static_cast<char>(code >> (8 * i));
    return text;
}

std::uint32_t roundedBlockLength(std::uint32_t size)
{
    // The 32-byte header plus the audio, rounded up to whole 32-byte units. Size 100 gives 163/32
    // = 5 units, 160 bytes; size 1 gives 64; size 0 gives 32, the header alone.
    return (size + 32 + 31) / 32 * 32;
}

Bytes header(const HeaderFields& f)
{
    // The fields in this order make 32 bytes, with the chunk code at offset 16 and the audio size
    // last at offset 28, where exportImage reads them.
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
    // A zero chunk length means none was given, so it follows the size.
    if (fields.chunkLength == 0)
        fields.chunkLength = fields.size;
    Bytes out = header(fields);
    append(out, pattern(fields.size, seed));
    // The filler runs from the audio's end to the rounded length. Its seed is offset by 0x80 so it
    // differs from the audio; size 100 gets 28 filler bytes.
    append(out, pattern(roundedBlockLength(fields.size) - 32 - fields.size, static_cast<std::uint8_t>(seed + 0x80)));
    return out;
}

Bytes block(std::uint32_t size, std::uint8_t seed)
{
    HeaderFields fields;
    fields.size = size;
    return block(fields, seed);
}

Bytes blockWith(HeaderFields fields, const Bytes& audio)
{
    fields.size = static_cast<std::uint32_t>(audio.size());
    if (fields.chunkLength == 0)
        fields.chunkLength = fields.size;
    Bytes out = header(fields);
    append(out, audio);
    // Zero fill up to the rounded length. The size and default chunk length come from the audio,
    // replacing any size the fields held.
    out.resize(roundedBlockLength(fields.size), 0);
    return out;
}

Bytes importedBlock(const Bytes& audio, HeaderFields fields)
{
    // Audio shorter than four bytes is zero-padded before the word is read.
    Bytes first(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(audio.size(), 4)));
    first.resize(4, 0);
    fields.chunkWord = sbf::readU32(first, 0);
    return blockWith(fields, audio);
}

WavFields wavFormat(std::uint16_t formatTag, std::uint16_t channels, std::uint32_t sampleRate,
                    std::uint16_t bitsPerSample)
{
    WavFields f;
    f.formatTag = formatTag;
    f.channels = channels;
    f.sampleRate = sampleRate;
    // Two channels at 16 bits give 4 bytes per frame and, at 22050 Hz, a byte rate of 88200.
    f.blockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
    f.byteRate = sampleRate * f.blockAlign;
    f.bitsPerSample = bitsPerSample;
    return f;
}

Bytes chunk(std::string_view code, const Bytes& body, std::optional<std::uint32_t> length, bool padded)
{
    Bytes out;
    putCode(out, code);
    // The length excludes the pad byte added below.
    putU32(out, length.value_or(static_cast<std::uint32_t>(body.size())));
    append(out, body);
    if (padded && body.size() % 2 == 1)
        out.push_back(0);
    return out;
}

Bytes riff(const std::vector<Bytes>& chunks, std::optional<std::uint32_t> length, std::string_view form,
           std::string_view riffCode)
{
    Bytes body;
    putCode(body, form);
    for (const Bytes& c : chunks)
        append(body, c);
    Bytes out;
    putCode(out, riffCode);
    // The RIFF length counts the form code and the chunks, not its own eight-byte header.
    putU32(out, length.value_or(static_cast<std::uint32_t>(body.size())));
    append(out, body);
    return out;
}

Bytes wav(const WavFields& f, const std::vector<Chunk>& chunks)
{
    Bytes format;
    putU16(format, f.formatTag);
    putU16(format, f.channels);
    putU32(format, f.sampleRate);
    putU32(format, f.byteRate);
    putU16(format, f.blockAlign);
    putU16(format, f.bitsPerSample);
    format.resize(format.size() + f.fmtExtraBytes, 0);
    // The fmt chunk always carries fmtLength in its header and never gets a pad byte, whatever
    // fmtExtraBytes adds to its body.
    std::vector<Bytes> parts{chunk(f.fmt, format, f.fmtLength, false)};
    for (const Chunk& c : chunks) {
        // A negative claimed length means the chunk's real body length is written.
        const auto length = c.claimedLength >= 0 ? std::optional(static_cast<std::uint32_t>(c.claimedLength))
                                                 : std::nullopt;
        parts.push_back(chunk(c.code, c.body, length, c.padded));
    }
    return riff(parts, std::nullopt, f.wave, f.riff);
}

Bytes canonicalWav(const Bytes& audio, const Bytes& after)
{
    Bytes out = wav({}, {{"data", audio}});
    // Bytes in after are appended outside the RIFF length, so it does not count them.
    append(out, after);
    return out;
}

Bytes exportImage(const Bytes& block)
{
    // The size field at offset 28 sets every length below. The block's first 16 bytes become the
    // fmt body.
    const std::uint32_t size = sbf::readU32(block, 28);
    Bytes out;
    putCode(out, "RIFF");
    // size + 44 covers the form code, the 24-byte fmt chunk, the data chunk header, the audio and
    // the eight trailing zeros.
    putU32(out, size + 44);
    putCode(out, "WAVE");
    putCode(out, "fmt ");
    putU32(out, 16);
    out.insert(out.end(), block.begin(), block.begin() + 16);
    putCode(out, "data");
    putU32(out, size);
    // A block shorter than its size copies only what it has. The resize below zero-fills the rest,
    // making 44 header bytes, the audio and eight zeros, size + 52 bytes in all.
    const std::size_t present = std::min<std::size_t>(size, block.size() - 32);
    out.insert(out.end(), block.begin() + 32, block.begin() + 32 + static_cast<std::ptrdiff_t>(present));
    out.resize(std::size_t{size} + 52, 0);
    // Offset 44 is the first audio byte; it becomes 01 00 00 00 when the chunk code at offset 16
    // is not "data".
    if (sbf::readU32(block, 16) != sbf::fourCC("data")) {
        out[44] = 1;
        out[45] = out[46] = out[47] = 0;
    }
    return out;
}

} // namespace sbftest
