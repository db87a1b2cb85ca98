#pragma once
// One way to a block's bytes wherever they are: held in memory, or left in
// the file the archive was opened from and read when they are needed, so
// that memory follows what is touched, not the archive's size.
#include <cstdint>
#include <memory>
#include <span>

namespace sbf {

struct SampleEntry;

enum class BlockRead {
    Read,
    Unreadable,  // a read error, or a block left in a file the entry does not share
    FileChanged, // the file holds fewer bytes than when it was loaded
    OutOfMemory,
};

// The bytes present (a prefix of the whole block: the rest are zeros that
// exist only where they are written out), alive while holder is.
struct BlockBytes {
    BlockRead status = BlockRead::Unreadable;
    std::span<const std::uint8_t> bytes;
    std::shared_ptr<const void> holder;

    bool ok() const { return status == BlockRead::Read; }
};

// Held bytes are shared as they are; bytes in the file are read into a buffer
// the result alone owns, dropped with it. Safe from several threads at once.
BlockBytes readBlock(const SampleEntry& entry);

// Makes entry hold its block, read from its file if need be, so that it no
// longer depends on that file; entry stays as it was on failure.
BlockRead holdBlock(SampleEntry& entry);

} // namespace sbf
