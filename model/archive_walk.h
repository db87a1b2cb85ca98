#pragma once
// The reader's walk over an SBF file: find each header by its marker, jump
// over its block, resynchronise byte by byte over anything else.
#include "byte_source.h"
#include "sample_header.h"

#include <array>
#include <cstdint>

namespace sbf {

struct BlockInfo {
    std::uint64_t offset = 0;
    std::array<std::uint8_t, kSampleHeaderSize> header{};
    std::uint32_t size = 0;
    std::uint32_t blockLength = 0;
    // Bytes of the block the source holds; less than blockLength only for a
    // block cut off by the end of the file, which then ends the walk.
    std::uint64_t available = 0;

    bool truncated() const { return available < blockLength; }
};

enum class WalkError {
    None,
    NoMarker,       // 32 or more bytes left and no header in them
    ZeroSize,       // a header whose data length is 0
    BlockTooLarge,  // a data length whose block length does not fit 32 bits
    OffsetTooLarge, // a header beyond what a 32-bit offset can address
    ReadError,
    FileChanged,    // the source ended before the length it had when opened
    Refused,        // the visitor stopped the walk (out of memory)
};

struct WalkResult {
    WalkError error = WalkError::None;
    std::uint64_t errorOffset = 0;

    bool ok() const { return error == WalkError::None; }
};

class WalkVisitor {
public:
    virtual ~WalkVisitor() = default;
    // Bytes passed over by the resynchronising scan.
    virtual void skipped(std::uint64_t /*offset*/, std::uint64_t /*length*/) {}
    // A header was found; false stops the walk with refusal(), which is
    // WalkError::Refused unless the visitor says otherwise.
    virtual bool block(const BlockInfo& info, ByteSource& source) = 0;
    virtual WalkError refusal() const { return WalkError::Refused; }
    // Fewer than 32 bytes after the last block, ignored.
    virtual void trailing(std::uint64_t /*offset*/, std::uint64_t /*length*/) {}
};

WalkResult walkArchive(ByteSource& source, WalkVisitor& visitor);

// Plain-English reason, for tools that explain a failed read.
const char* describe(WalkError error);

} // namespace sbf
