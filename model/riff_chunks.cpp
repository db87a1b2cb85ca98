/*
 * Walks chunk headers from a start position: each next() reads 8 bytes at pos_, then moves past
 * the body and its pad byte. findRiffChunk drives a walker until the code matches.
 */
#include "riff_chunks.h"

#include "byte_order.h"

#include <algorithm>
#include <array>

namespace sbf {

RiffChunkWalker::RiffChunkWalker(ByteSource& source, std::uint64_t begin, std::uint64_t end)
    : source_(source), pos_(begin), end_(std::min(end, source.size()))
{
    // A begin past the clamped end makes the walk empty; otherwise end_ - pos_ would wrap.
    done_ = pos_ > end_;
}

std::optional<RiffChunk> RiffChunkWalker::next()
{
    if (done_ || end_ - pos_ < riff::kChunkHeaderSize) {
        done_ = true;
        return std::nullopt;
    }
    std::array<std::uint8_t, riff::kChunkHeaderSize> header{};
    const auto got = source_.readAt(pos_, header);
    if (!got || *got != header.size()) {
        done_ = true;
        readFailed_ = true;
        return std::nullopt;
    }
    RiffChunk chunk;
    chunk.code = readU32(header, riff::kChunkCodeAt);
    chunk.length = readU32(header, riff::kChunkLengthAt);
    chunk.bodyAt = pos_ + riff::kChunkHeaderSize;
    const std::uint64_t left = end_ - chunk.bodyAt;
    // Example: end 100, header at 80, length 40: bodyAt 88, left 12, present 12, so the chunk is
    // cut off and the walk stops.
    chunk.present = std::min<std::uint64_t>(chunk.length, left);
    if (chunk.cutOff()) {
        done_ = true;
        return chunk;
    }
    pos_ = chunk.bodyAt + chunk.length;
    // pos_ is at most end_ here; the pad is skipped only when it lies before end_.
    if (chunk.length % 2 != 0 && pos_ < end_)
        ++pos_;
    return chunk;
}

std::optional<RiffChunk> findRiffChunk(ByteSource& source, std::uint64_t begin, std::uint64_t end,
                                       std::uint32_t code)
{
    RiffChunkWalker walker(source, begin, end);
    while (const auto chunk = walker.next()) {
        // A cut-off chunk ends the search too, since the walk goes no further past it.
        if (chunk->code == code || chunk->cutOff())
            return chunk;
    }
    return std::nullopt;
}

} // namespace sbf
