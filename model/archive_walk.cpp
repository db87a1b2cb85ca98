/*
 * Walks an SBF file block by block for a visitor: walkArchive reads each header through a
 * HeaderReader and jumps over the block its size gives; where no marker starts the header,
 * findMarker scans ahead in growing windows. Skipped bytes, blocks and a short tail go to the
 * visitor. A failed read, a bad size or offset, or a refusal ends the walk with the error and its
 * offset; a cut-off block ends it with success.
 */
#include "archive_walk.h"

#include "marker_search.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace sbf {
namespace {

// First position in [from, lastStart] where the marker stands. Junk is read in
// windows that grow to 1 MiB and searched at memory speed; the scratch buffer
// lives for the whole walk.
std::optional<std::uint64_t> findMarker(ByteSource& source, std::uint64_t from, std::uint64_t lastStart,
                                        std::vector<std::uint8_t>& scratch, WalkError& readError)
{
    constexpr std::size_t kLargestWindow = std::size_t{1} << 20;
    std::size_t window = 4096;
    std::uint64_t pos = from;
    while (pos <= lastStart) {
        // Windows overlap by three bytes so a marker across their seam is seen.
        const std::uint64_t starts = std::min<std::uint64_t>(window, lastStart - pos + 1);
        const std::size_t want = static_cast<std::size_t>(starts) + 3;
        if (scratch.size() < want)
            scratch.resize(want);
        const auto got = source.readAt(pos, std::span(scratch.data(), want));
        // Every window stays within the file's size taken at the start, so a read shorter than
        // asked means the file has shrunk since.
        if (!got || *got < want) {
            readError = got ? WalkError::FileChanged : WalkError::ReadError;
            return std::nullopt;
        }
        if (const auto hit = findMarkerIn(std::span(scratch.data(), want)))
            return pos + *hit;
        pos += starts;
        // Windows grow 4096, 8192 and so on up to 1 MiB: a little junk costs one small read, and a
        // long run only a few large ones.
        window = std::min(window * 2, kLargestWindow);
    }
    return std::nullopt;
}

// Header reads. Where blocks are small, one read takes in the headers of
// many blocks at once; where they are large, each header is read alone, as
// a window would then only copy audio that is never looked at.
class HeaderReader {
public:
    explicit HeaderReader(ByteSource& source) : source_(source) {}

    // A short read where the length said there were bytes means the file shrank.
    WalkError read(std::uint64_t pos, std::array<std::uint8_t, kSampleHeaderSize>& header)
    {
        // Served from the last window when the whole header lies within the bytes that read
        // actually returned.
        if (pos >= windowStart_ && pos - windowStart_ + header.size() <= windowLength_) {
            const auto at = static_cast<std::ptrdiff_t>(pos - windowStart_);
            std::copy(window_.begin() + at, window_.begin() + at + static_cast<std::ptrdiff_t>(header.size()),
                      header.begin());
            lastPos_ = pos;
            return WalkError::None;
        }
        // A header at most 2048 bytes past the previous one means small blocks: one at 1000 after
        // one at 0 fetches 32 KiB from 1000, which serves later headers inside it. The first read
        // (pos 0 after lastPos_ 0) and any backward step read alone.
        const bool smallBlocks = pos > lastPos_ && pos - lastPos_ <= kSmallBlock;
        lastPos_ = pos;
        if (!smallBlocks)
            return readAlone(pos, header);
        window_.resize(kWindow);
        const auto got = source_.readAt(pos, window_);
        if (!got)
            return WalkError::ReadError;
        windowStart_ = pos;
        windowLength_ = *got;
        // walkArchive only asks for a header where the file's starting size holds one, so fewer
        // bytes than that means the file shrank.
        if (*got < header.size())
            return WalkError::FileChanged;
        std::copy(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(header.size()), header.begin());
        return WalkError::None;
    }

private:
    static constexpr std::uint64_t kSmallBlock = 2048;
    static constexpr std::size_t kWindow = 32 * 1024;

    WalkError readAlone(std::uint64_t pos, std::array<std::uint8_t, kSampleHeaderSize>& header)
    {
        const auto got = source_.readAt(pos, header);
        if (!got)
            return WalkError::ReadError;
        return *got == header.size() ? WalkError::None : WalkError::FileChanged;
    }

    ByteSource& source_;
    std::vector<std::uint8_t> window_;
    std::uint64_t windowStart_ = 0;
    std::uint64_t windowLength_ = 0;
    std::uint64_t lastPos_ = 0;
};

} // namespace

WalkResult walkArchive(ByteSource& source, WalkVisitor& visitor)
{
    const std::uint64_t end = source.size();
    std::uint64_t pos = 0;
    BlockInfo info;
    std::vector<std::uint8_t> scratch;
    HeaderReader headers(source);
    for (;;) {
        // pos never passes end, since only a block held whole is jumped over; fewer bytes left
        // than a header end the walk with success.
        if (end - pos < kSampleHeaderSize) {
            if (end > pos)
                visitor.trailing(pos, end - pos);
            return {};
        }
        if (const WalkError e = headers.read(pos, info.header); e != WalkError::None)
            return {e, pos};
        if (!startsWithMarker(info.header)) {
            WalkError readError = WalkError::None;
            // The scan begins one byte on and stops at end - kSampleHeaderSize, the last position
            // where a whole header still fits.
            const auto found = findMarker(source, pos + 1, end - kSampleHeaderSize, scratch, readError);
            if (readError != WalkError::None)
                return {readError, pos};
            if (!found) {
                visitor.skipped(pos, end - pos);
                return {WalkError::NoMarker, pos};
            }
            visitor.skipped(pos, *found - pos);
            pos = *found;
            // The header at the marker is read again but not checked for the marker, since
            // findMarker has already seen it there.
            if (const WalkError e = headers.read(pos, info.header); e != WalkError::None)
                return {e, pos};
        }
        info.offset = pos;
        info.size = readU32(info.header, header_field::size);
        if (info.size == 0)
            return {WalkError::ZeroSize, pos};
        const auto length = blockLength(info.size);
        if (!length)
            return {WalkError::BlockTooLarge, pos};
        if (pos > std::numeric_limits<std::uint32_t>::max())
            return {WalkError::OffsetTooLarge, pos};
        info.blockLength = *length;
        info.available = std::min<std::uint64_t>(*length, end - pos);
        if (!visitor.block(info, source))
            return {visitor.refusal(), pos};
        // A cut-off block reaches the end of the file, so once the visitor has seen it there is
        // nothing left to walk.
        if (info.truncated())
            return {};
        pos += *length;
    }
}

const char* describe(WalkError error)
{
    switch (error) {
    case WalkError::None: return "no error";
    case WalkError::NoMarker: return "32 or more bytes without a sample header";
    case WalkError::ZeroSize: return "sample header with a data length of 0";
    case WalkError::BlockTooLarge: return "sample header whose block length does not fit 32 bits";
    case WalkError::OffsetTooLarge: return "sample header beyond a 32-bit offset";
    case WalkError::ReadError: return "the file could not be read";
    case WalkError::FileChanged: return "the file changed while it was read";
    case WalkError::Refused: return "not enough memory for a sample block";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown error";
}

} // namespace sbf
