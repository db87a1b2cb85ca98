// Imports arbitrary bytes as a WAV file into a small archive: checkSample and
// addSample must agree, an accepted file must give a well-formed block that the
// reader finds again, and a refused one must change nothing.
#include "sbf_archive.h"
#include "wav_import.h"

#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A data chunk may claim up to 2 GiB; such inputs only cost time.
constexpr std::uint32_t kLargestBlock = 1u << 20;

// Appends the value little-endian, low byte first.
void putU16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Writes the low half before the high half, which gives four little-endian bytes.
void putU32(Bytes& out, std::uint32_t value)
{
    putU16(out, static_cast<std::uint16_t>(value));
    putU16(out, static_cast<std::uint16_t>(value >> 16));
}

// Appends a chunk: its four-character code, its length, then a body of fill bytes padded to an
// even size, so a length of 27 takes 28 bytes.
void putChunk(Bytes& out, const char* code, std::uint32_t length, std::uint8_t fill)
{
    out.insert(out.end(), code, code + 4);
    putU32(out, length);
    out.insert(out.end(), length + (length & 1u), fill);
}

// Builds the 36-byte start of a WAV file: RIFF and WAVE tags, then a 16-byte PCM fmt body (format
// 1, the given channel count, 22050 Hz, byte rate 44100, block align 2, 16 bits), so the next
// chunk begins at offset 36.
Bytes wavStart(std::uint16_t channels)
{
    Bytes out;
    // The RIFF size field is left as four zero bytes.
    for (const char* code : {"RIFF", "\0\0\0\0", "WAVE", "fmt "})
        out.insert(out.end(), code, code + 4);
    putU32(out, 16);
    putU16(out, 1);
    putU16(out, channels);
    putU32(out, 22050);
    putU32(out, 44100);
    putU16(out, 2);
    putU16(out, 16);
    return out;
}

// The seeds cover a data chunk alone; an odd-length LIST before data followed by a cue chunk; a
// two-channel header; and a data chunk that claims more than the file holds.
const std::vector<Bytes>& seeds()
{
    static const std::vector<Bytes> all = [] {
        std::vector<Bytes> s;
        Bytes canonical = wavStart(1);
        putChunk(canonical, "data", 100, 0x11);
        s.push_back(canonical);
        Bytes listFirst = wavStart(1);
        putChunk(listFirst, "LIST", 27, 0x22);
        putChunk(listFirst, "data", 40, 0x33);
        putChunk(listFirst, "cue ", 12, 0x44);
        s.push_back(listFirst);
        Bytes stereo = wavStart(2);
        putChunk(stereo, "data", 16, 0x55);
        s.push_back(stereo);
        Bytes longClaim = wavStart(1);
        putChunk(longClaim, "data", 8, 0x66);
        // Byte 40 is the low byte of the data chunk's length, which starts at 36, so the claim
        // rises from 8 to 240 while only 8 bytes follow.
        longClaim[40] = 0xF0;
        s.push_back(longClaim);
        return s;
    }();
    return all;
}

// Builds two blocks of sizes 40 and 1: the bytes 1,0,1,0, filler up to offset 28, the size, then
// padding to blockLength. The check below expects the second block at offset 96, the length of the
// first.
Bytes smallArchive()
{
    Bytes out;
    for (std::uint32_t size : {40u, 1u}) {
        const std::size_t start = out.size();
        out.insert(out.end(), {1, 0, 1, 0});
        out.resize(start + 28, 0x20);
        putU32(out, size);
        out.resize(start + *sbf::blockLength(size), 0x30);
    }
    return out;
}

} // namespace

FUZZ_MUTATE_FROM_SEEDS(seeds())

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    sbf::MemorySource source(input);
    const sbf::ImportPlan plan = sbf::planImport(source);
    // Returning -1 tells libFuzzer not to add this input to its corpus; accepted files with large
    // data only cost time.
    if (plan.status == sbf::ImportStatus::Accepted && plan.dataLength > kLargestBlock)
        return -1;

    // Built once per process and shared by every run; each run loads it into a fresh archive.
    static const Bytes existing = smallArchive();
    sbf::SbfArchive archive;
    sbf::MemorySource archiveSource(existing);
    FUZZ_CHECK(archive.loadFrom(archiveSource) == -1);
    // The block addresses are recorded so that a refused add can be shown to have left the
    // existing samples' storage untouched.
    const std::uint8_t* const firstBlock = archive.sample(0)->block().data();
    const std::uint8_t* const secondBlock = archive.sample(1)->block().data();
    // The insertion index 0, 1 or 2 places the new sample before, between or after the two
    // existing ones.
    const std::uint32_t index = static_cast<std::uint32_t>(size % 3);

    const std::int32_t checked = archive.checkSample(source);
    const std::int32_t added = archive.addSample(index, source);
    FUZZ_CHECK(archive.getSampleCount() == (added > 0 ? 3u : 2u));
    if (added <= 0) {
        FUZZ_CHECK(checked == added);
        FUZZ_CHECK(archive.sample(0)->block().data() == firstBlock && archive.sample(1)->block().data() == secondBlock);
        FUZZ_CHECK(archive.getSampleOffset(1) == 96);
        return 0;
    }
    // On success, checkSample's value is 8 more than the data length that addSample returns.
    FUZZ_CHECK(checked == added + 8);
    FUZZ_CHECK(plan.status == sbf::ImportStatus::Accepted && plan.dataLength == static_cast<std::uint32_t>(added));

    const sbf::SampleEntry* entry = archive.sample(index);
    const auto b = entry->block();
    const std::uint32_t length = static_cast<std::uint32_t>(added);
    FUZZ_CHECK(entry->size == length && entry->tag == sbf::kCodeData);
    FUZZ_CHECK(b.size() == sbf::blockLength(length));
    // The block's first 16 bytes must equal the input's fmt body at offsets 20 to 35.
    FUZZ_CHECK(std::memcmp(b.data(), data + 20, 16) == 0);
    FUZZ_CHECK(sbf::readU32(b, 0) == sbf::kBlockMarker);
    FUZZ_CHECK(sbf::readU16(b, 14) == 16);
    FUZZ_CHECK(sbf::readU32(b, 16) == sbf::kCodeData);
    FUZZ_CHECK(sbf::readU32(b, 20) == length && sbf::readU32(b, 28) == length);
    FUZZ_CHECK(sbf::readU32(b, 24) == sbf::readU32(b, 32));
    FUZZ_CHECK(entry->sampleRate == sbf::readU32(input, 24) && entry->byteRate == sbf::readU32(input, 28));
    // Audio and fill are the file's bytes from the data on, zero past its end.
    const std::size_t present = std::min<std::size_t>(b.size() - 32, size - plan.dataOffset);
    FUZZ_CHECK(std::memcmp(b.data() + 32, data + plan.dataOffset, present) == 0);
    for (std::size_t k = 32 + present; k < b.size(); ++k)
        FUZZ_CHECK(b[k] == 0);

    // Each offset must be the running sum of the earlier blocks' lengths; the blocks are also
    // concatenated in order to form the saved file that is reloaded below.
    std::uint32_t expectedOffset = 0;
    Bytes saved;
    for (std::uint32_t i = 0; i < 3; ++i) {
        FUZZ_CHECK(archive.getSampleOffset(i) == expectedOffset);
        const auto blockBytes = archive.sample(i)->block();
        expectedOffset += static_cast<std::uint32_t>(blockBytes.size());
        saved.insert(saved.end(), blockBytes.begin(), blockBytes.end());
    }
    // An imported sample is found again once saved.
    sbf::SbfArchive reloaded;
    sbf::MemorySource savedSource(saved);
    FUZZ_CHECK(reloaded.loadFrom(savedSource) == -1);
    FUZZ_CHECK(reloaded.getSampleCount() == 3);
    FUZZ_CHECK(reloaded.getSampleSize(index) == length);
    return 0;
}
