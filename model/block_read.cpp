/*
 * Gets a sample block's bytes from wherever the entry keeps them. readBlock hands out bytes held
 * in memory as they are, or reads the file's bytes into a new buffer it alone owns. holdBlock uses
 * readBlock, then switches the entry over to that buffer.
 */
#include "block_read.h"

#include "byte_source.h"
#include "sbf_archive.h"

#include <new>

namespace sbf {

BlockBytes readBlock(const SampleEntry& entry)
{
    // A zero sourceLength means the block is held in memory; with no stored pointer it reports
    // Unreadable.
    if (entry.sourceLength == 0)
        return {entry.stored ? BlockRead::Read : BlockRead::Unreadable, entry.block(), entry.holder};
    if (!entry.file)
        return {};
    std::shared_ptr<std::uint8_t[]> bytes;
    try {
        std::unique_ptr<std::uint8_t[]> raw(new std::uint8_t[entry.sourceLength]);
        bytes = std::shared_ptr<std::uint8_t[]>(std::move(raw));
    } catch (const std::bad_alloc&) {
        return {BlockRead::OutOfMemory, {}, nullptr};
    }
    const std::span<std::uint8_t> dst(bytes.get(), entry.sourceLength);
    const auto got = entry.file->readAt(entry.sourceOffset, dst);
    if (!got)
        return {};
    // A full read still fails when the file's size or modification time moved, since its bytes may
    // differ from those loaded.
    if (*got < dst.size() || entry.file->changedSinceOpen())
        return {BlockRead::FileChanged, {}, nullptr};
    return {BlockRead::Read, dst, std::move(bytes)};
}

BlockRead holdBlock(SampleEntry& entry)
{
    if (entry.sourceLength == 0)
        return entry.stored ? BlockRead::Read : BlockRead::Unreadable;
    BlockBytes read = readBlock(entry);
    if (!read.ok())
        return read.status;
    // The entry changes only after a good read, so failure leaves it intact; the zero sourceLength
    // sends later calls down the held branch.
    entry.stored = read.bytes.data();
    entry.storedLength = static_cast<std::uint32_t>(read.bytes.size());
    entry.holder = std::move(read.holder);
    entry.file.reset();
    entry.sourceOffset = 0;
    entry.sourceLength = 0;
    return BlockRead::Read;
}

} // namespace sbf
