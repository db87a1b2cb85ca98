#pragma once
// Headers, blocks, archives, WAV files and expected export images built in
// code, byte by byte, independently of the model's own writers. Every test
// tree links these.
#include "byte_order.h"
#include "temp_files.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sbftest {

void putU16(Bytes& out, std::uint16_t value);
void putU32(Bytes& out, std::uint32_t value);
void putCode(Bytes& out, std::string_view code);
void append(Bytes& out, const Bytes& more);
Bytes concat(std::initializer_list<Bytes> parts);
Bytes concat(const std::vector<Bytes>& parts);
// Bytes that never hold the marker 01 00 01 00, at any alignment.
Bytes junk(std::size_t length, std::uint8_t value = 0xAA);
// A recognisable pattern: byte i is seed + i (mod 256), skipping the value 1
// so that no marker can form inside it.
Bytes pattern(std::size_t length, std::uint8_t seed);
// Byte i is seed + i (mod 256), the value 1 included.
Bytes counting(std::size_t length, std::uint8_t seed);
// Bytes that differ from seed to seed like sound does; all at 0x10 and above,
// so no marker can form inside them.
Bytes noise(std::size_t length, std::uint8_t seed);
// The four characters of a code held as its little-endian value.
std::string codeText(std::uint32_t code);

std::uint32_t roundedBlockLength(std::uint32_t size);

struct HeaderFields {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 22050;
    std::uint32_t byteRate = 44100;
    std::uint16_t blockAlign = 2;
    std::uint16_t bitsPerSample = 16;
    std::string chunkCode = "data";
    std::uint32_t chunkLength = 0;
    std::uint32_t chunkWord = 0;
    std::uint32_t size = 0;
};

Bytes header(const HeaderFields& fields);
// A whole block: header, data pattern, fill pattern (both marker-free).
Bytes block(HeaderFields fields, std::uint8_t seed = 0x10);
Bytes block(std::uint32_t size, std::uint8_t seed = 0x10);
// A block holding the given audio, zero fill after it. The size field is the
// audio's length, and so is the chunk length unless fields give one.
Bytes blockWith(HeaderFields fields, const Bytes& audio);
// The block import makes of a canonical file holding this audio: as
// blockWith, with the first four audio bytes (zero past its end) in the
// chunk word.
Bytes importedBlock(const Bytes& audio, HeaderFields fields = {});

// A chunk: code, length (the body's unless given), body, and the pad byte
// after an odd body unless told not to.
Bytes chunk(std::string_view code, const Bytes& body, std::optional<std::uint32_t> length = std::nullopt,
            bool padded = true);
// "RIFF", length (of everything after it unless given), form code, then the
// chunks as they are.
Bytes riff(const std::vector<Bytes>& chunks, std::optional<std::uint32_t> length = std::nullopt,
           std::string_view form = "WAVE", std::string_view riffCode = "RIFF");

// A RIFF WAVE file: "RIFF", length, "WAVE", the fmt chunk, then the given
// chunks in order (each with its pad byte when odd, unless told not to).
struct Chunk {
    std::string code;
    Bytes body;
    // Length written in the chunk header when it must differ from body.size().
    std::int64_t claimedLength = -1;
    // Writers that forget the pad byte after an odd chunk exist.
    bool padded = true;
};

struct WavFields {
    std::string riff = "RIFF";
    std::string wave = "WAVE";
    std::string fmt = "fmt ";
    std::uint32_t fmtLength = 16;
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 22050;
    std::uint32_t byteRate = 44100;
    std::uint16_t blockAlign = 2;
    std::uint16_t bitsPerSample = 16;
    // Zero bytes after the sixteen format bytes, inside the fmt chunk; the
    // length field says fmtLength whatever this holds.
    std::uint32_t fmtExtraBytes = 0;
};

// Fields whose byte rate and block align agree with the rest.
WavFields wavFormat(std::uint16_t formatTag, std::uint16_t channels, std::uint32_t sampleRate,
                    std::uint16_t bitsPerSample);

Bytes wav(const WavFields& fields, const std::vector<Chunk>& chunks);

// What export writes for a block, put together field by field: RIFF header,
// the block's format, the data chunk with the size its header gives, the
// audio, eight zero bytes. A chunk code other than "data" is mended, which
// sets the first data word to 1.
Bytes exportImage(const Bytes& block);
// A canonical mono 16-bit file: the data chunk directly after fmt.
Bytes canonicalWav(const Bytes& audio, const Bytes& after = {});

} // namespace sbftest
