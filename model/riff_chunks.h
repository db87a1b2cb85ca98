#pragma once
// The chunks of a RIFF file, one after another: what the WAV import and the
// audio layer's reader both walk. Each 8-byte chunk header is read into
// memory and parsed at named offsets; positions are 64-bit and every check
// subtracts from the end, so no length a file claims can overflow them.
#include "byte_source.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sbf {

namespace riff {
// The file's own header: "RIFF", the length of what follows, "WAVE".
inline constexpr std::size_t kRiffCodeAt = 0;
inline constexpr std::size_t kRiffLengthAt = 4;
inline constexpr std::size_t kFormCodeAt = 8;
inline constexpr std::size_t kFileHeaderSize = 12;
// Each chunk's header: its code and the length of its body.
inline constexpr std::size_t kChunkCodeAt = 0;
inline constexpr std::size_t kChunkLengthAt = 4;
inline constexpr std::size_t kChunkHeaderSize = 8;
} // namespace riff

struct RiffChunk {
    std::uint32_t code = 0;
    std::uint64_t bodyAt = 0;  // position of the body's first byte in the source
    std::uint32_t length = 0;  // of the body, as the header claims it
    std::uint64_t present = 0; // of those bytes, how many the source holds

    bool cutOff() const { return present < length; }
};

// Walks from begin to end of a source. A chunk of odd length is followed by
// a pad byte, which a file may leave off at its very end. The walk ends
// where fewer than a header's bytes are left, and after a chunk that claims
// more than there is (that chunk is still returned, cutOff()).
class RiffChunkWalker {
public:
    RiffChunkWalker(ByteSource& source, std::uint64_t begin, std::uint64_t end);

    std::optional<RiffChunk> next();
    // The walk ended because the source could not be read.
    bool readFailed() const { return readFailed_; }

private:
    ByteSource& source_;
    std::uint64_t pos_;
    std::uint64_t end_;
    bool done_ = false;
    bool readFailed_ = false;
};

// The first chunk of that code, or the first cut-off chunk before it, from
// begin to end; nullopt when there is neither.
std::optional<RiffChunk> findRiffChunk(ByteSource& source, std::uint64_t begin, std::uint64_t end,
                                       std::uint32_t code);

} // namespace sbf
