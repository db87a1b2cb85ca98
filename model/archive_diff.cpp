/*
 * Compares the sample blocks of two archives and sorts what differs into changed, moved, only-in-A
 * and only-in-B lines. BlockReader gives a block's bytes a window at a time, from memory, from the
 * block's own file or from the given file, with zeros past what either holds. compareBlocks uses
 * it to compare two blocks field by field. hashBlock uses it with BlockHash to get a hash that
 * ignores how much of a trailing run of zeros is written out. diffArchives compares blocks at
 * equal indexes first, then hashes the unmatched ones to find moves, and returns only the failure
 * as soon as any read fails.
 */
#include "archive_diff.h"

#include "range_copy.h"
#include "sample_header.h"
#include "sbf_archive.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>

namespace sbf {
namespace {

// 1 MiB: the largest piece read at once, and the size of each of the two Buffers.
constexpr std::size_t kWindow = std::size_t{1} << 20;

struct ReadFailure {
    bool inB = false;
    bool changed = false;
    std::uint64_t at = 0;
    int error = 0;
};

// One archive's blocks, read a piece at a time: held bytes from memory,
// the others from the file, and past what either holds the block's zeros.
class BlockReader {
public:
    BlockReader(const SbfArchive& archive, RangeCopier* file, bool isB) : archive_(archive), file_(file), isB_(isB) {}

    const SampleEntry& entry(std::uint32_t index) const { return *archive_.sample(index); }
    std::uint64_t length(std::uint32_t index) const { return entry(index).fullLength(); }

    // Fills dst with the block's bytes from offset on (dst must fit in the block).
    bool read(std::uint32_t index, std::uint64_t offset, std::span<std::uint8_t> dst, ReadFailure& failure) const
    {
        const SampleEntry& e = entry(index);
        std::size_t done = 0;
        // A block held in memory is copied from stored; past storedLength nothing is copied, and
        // the fill below supplies zeros.
        if (e.sourceLength == 0) {
            if (offset < e.storedLength) {
                done = static_cast<std::size_t>(std::min<std::uint64_t>(dst.size(), e.storedLength - offset));
                std::memcpy(dst.data(), e.stored + offset, done);
            }
        } else if (offset < e.sourceLength) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(dst.size(), e.sourceLength - offset));
            // A block's own file is the truth for it, whatever file was given.
            const auto got = e.file       ? e.file->readAt(e.sourceOffset + offset, dst.first(want))
                             : file_      ? file_->readAt(e.sourceOffset + offset, dst.first(want))
                                          : std::nullopt;
            if (!got || *got < want) {
                // A short read marks the file changed, with no errno; a failed read keeps errno,
                // or EINVAL when there is no file at all. The offset reported is the block's start
                // in its file, not the start of the failing piece.
                failure = {isB_, got.has_value(), e.sourceOffset, got ? 0 : (file_ || e.file ? errno : EINVAL)};
                return false;
            }
            done = want;
        }
        // For example, a 100-byte window at offset 0 of a block holding 60 bytes gets the 60 bytes
        // read and then 40 zeros.
        std::fill(dst.begin() + static_cast<std::ptrdiff_t>(done), dst.end(), std::uint8_t{0});
        return true;
    }

private:
    const SbfArchive& archive_;
    RangeCopier* file_;
    bool isB_;
};

// A 64-bit hash of a block that is the same whether its zeros at the end are
// written out or only implied: trailing zeros are held back until a non-zero
// byte follows them, and the length is mixed in at the end. Only candidates
// for a move are hashed; a match is confirmed byte by byte.
class BlockHash {
public:
    void feed(std::span<const std::uint8_t> bytes)
    {
        // Feeding A B 0 0 and then 0 0 C D absorbs A B, then the two held zeros, then 0 0 C D.
        // Feeding A B 0 0 and then 0 0 0 0 leaves four zeros held that are never absorbed.
        std::size_t last = bytes.size();
        while (last > 0 && bytes[last - 1] == 0)
            --last;
        if (last == 0) {
            pendingZeros_ += bytes.size();
            return;
        }
        static const std::array<std::uint8_t, 4096> kZeros{};
        // Held zeros are absorbed from a fixed table of zeros, in pieces, so any count is hashed
        // without allocating.
        for (; pendingZeros_ > 0;) {
            const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(kZeros.size(), pendingZeros_));
            absorb(std::span(kZeros.data(), take));
            pendingZeros_ -= take;
        }
        absorb(bytes.first(last));
        pendingZeros_ = bytes.size() - last;
    }

    std::uint64_t finish(std::uint64_t length)
    {
        // The last partial word is zero-padded and tagged with its byte count in the top byte, so
        // three held bytes differ from the same bytes followed by a zero. The length is mixed in
        // because held trailing zeros were never absorbed, and the final shifts and multiply
        // spread the bits.
        std::uint64_t word = 0;
        std::memcpy(&word, partial_.data(), partialLength_);
        mix(word ^ (std::uint64_t{partialLength_} << 56));
        mix(length);
        std::uint64_t h = state_;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return h;
    }

private:
    void mix(std::uint64_t word)
    {
        state_ = std::rotl(state_ ^ (word * 0x87c37b91114253d5ULL), 31) * 0x4cf5ad432745937fULL + 0x52dce729;
    }

    // Bytes are taken as 8-byte words in the machine's byte order: first to complete a word left
    // partial by an earlier call, then whole words straight from the span. Any rest is kept in
    // partial_ for the next call or for finish.
    void absorb(std::span<const std::uint8_t> bytes)
    {
        while (!bytes.empty() && partialLength_ != 0) {
            partial_[partialLength_++] = bytes.front();
            bytes = bytes.subspan(1);
            if (partialLength_ == 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, partial_.data(), 8);
                mix(word);
                partialLength_ = 0;
            }
        }
        while (bytes.size() >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data(), 8);
            mix(word);
            bytes = bytes.subspan(8);
        }
        for (const std::uint8_t byte : bytes)
            partial_[partialLength_++] = byte;
    }

    std::uint64_t state_ = 0x9e3779b97f4a7c15ULL;
    std::uint64_t pendingZeros_ = 0;
    std::array<std::uint8_t, 8> partial_{};
    std::size_t partialLength_ = 0;
};

// One window per archive, allocated once per diff and reused for every comparison and every hash.
struct Buffers {
    std::vector<std::uint8_t> a = std::vector<std::uint8_t>(kWindow);
    std::vector<std::uint8_t> b = std::vector<std::uint8_t>(kWindow);
};

bool hashBlock(const BlockReader& reader, std::uint32_t index, std::vector<std::uint8_t>& buffer, std::uint64_t& hash,
               ReadFailure& failure)
{
    BlockHash hasher;
    const std::uint64_t length = reader.length(index);
    for (std::uint64_t at = 0; at < length;) {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - at));
        // Past the bytes that exist the rest is zeros: nothing to read or hash.
        const SampleEntry& e = reader.entry(index);
        const std::uint64_t held = e.sourceLength != 0 ? e.sourceLength : e.storedLength;
        // A window that straddles the end of the held bytes is still read, and its missing part is
        // filled with zeros that feed holds back. The hash is therefore the same whether or not
        // those zeros exist in the file.
        if (at >= held)
            break;
        const std::span window(buffer.data(), take);
        if (!reader.read(index, at, window, failure))
            return false;
        hasher.feed(window);
        at += take;
    }
    hash = hasher.finish(length);
    return true;
}

// Compares block i of a with block j of b, a window at a time; when hashes
// are wanted (the blocks differ) they are taken in the same pass.
struct Comparison {
    bool same = true;
    unsigned fields = 0;
};

bool compareBlocks(const BlockReader& ra, std::uint32_t i, const BlockReader& rb, std::uint32_t j, Buffers& buffers,
                   Comparison& result, ReadFailure& failure)
{
    const SampleEntry& a = ra.entry(i);
    const SampleEntry& b = rb.entry(j);
    const std::uint64_t lengthA = ra.length(i);
    const std::uint64_t lengthB = rb.length(j);
    std::array<std::uint8_t, kSampleHeaderSize> headA{};
    std::array<std::uint8_t, kSampleHeaderSize> headB{};
    // Both headers are read whole first. Bytes 0..15 make up the format, and the 12 bytes from
    // header_field::chunkCode make up the header fields.
    if (!ra.read(i, 0, headA, failure) || !rb.read(j, 0, headB, failure))
        return false;
    unsigned fields = 0;
    if (!std::equal(headA.begin(), headA.begin() + 16, headB.begin()))
        fields |= changed_field::format;
    if (a.size != b.size)
        fields |= changed_field::size;
    if (!std::equal(headA.begin() + header_field::chunkCode, headA.begin() + header_field::chunkCode + 12,
                    headB.begin() + header_field::chunkCode))
        fields |= changed_field::header;
    const std::uint64_t fillAtA = kSampleHeaderSize + std::uint64_t{a.size};
    const std::uint64_t fillAtB = kSampleHeaderSize + std::uint64_t{b.size};
    if (a.size != b.size) {
        // Audio of different lengths differs; the fills are a few bytes each.
        fields |= changed_field::audio;
        const std::uint64_t fillA = lengthA - fillAtA;
        const std::uint64_t fillB = lengthB - fillAtB;
        if (fillA != fillB) {
            fields |= changed_field::fill;
        } else if (fillA > 0) {
            // Fills of equal length are compared on their first 64 bytes at most.
            std::array<std::uint8_t, 64> x{};
            std::array<std::uint8_t, 64> y{};
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(fillA, x.size()));
            if (!ra.read(i, fillAtA, std::span(x).first(n), failure) || !rb.read(j, fillAtB, std::span(y).first(n), failure))
                return false;
            if (!std::equal(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), y.begin()))
                fields |= changed_field::fill;
        }
    } else {
        // Same layout: audio and fill side by side, a window at a time; the
        // zeros past what both files hold are equal without being read.
        const std::uint64_t heldA = a.sourceLength != 0 ? a.sourceLength : a.storedLength;
        const std::uint64_t heldB = b.sourceLength != 0 ? b.sourceLength : b.storedLength;
        // With lengthA 10000 and files holding 3000 and 6000 bytes, windows stop at 6000. Beyond
        // that point both blocks read as zeros.
        const std::uint64_t readEnd = std::min(lengthA, std::max(heldA, heldB));
        for (std::uint64_t at = kSampleHeaderSize; at < readEnd;) {
            // Windows end where the audio does, so each lies in one field.
            const std::uint64_t fieldEnd = at < fillAtA ? std::min(fillAtA, readEnd) : readEnd;
            const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, fieldEnd - at));
            const std::span x(buffers.a.data(), take);
            const std::span y(buffers.b.data(), take);
            if (!ra.read(i, at, x, failure) || !rb.read(j, at, y, failure))
                return false;
            if (!std::equal(x.begin(), x.end(), y.begin()))
                fields |= at < fillAtA ? changed_field::audio : changed_field::fill;
            at += take;
            // Once the audio differs the rest of it need not be read.
            if (at < fillAtA && (fields & changed_field::audio))
                at = std::min(fillAtA, readEnd);
        }
    }
    result.same = fields == 0;
    result.fields = fields;
    return true;
}

DiffResult failed(const ReadFailure& failure)
{
    DiffResult result;
    result.ok = false;
    result.inB = failure.inB;
    result.changed = failure.changed;
    result.failedAt = failure.at;
    result.error = failure.error;
    return result;
}

} // namespace

std::vector<SampleDifference> diffArchives(const SbfArchive& a, const SbfArchive& b)
{
    // On a read failure the list is empty, because failed() builds its result without differences.
    return diffArchives(a, nullptr, b, nullptr).differences;
}

DiffResult diffArchives(const SbfArchive& a, RangeCopier* fileA, const SbfArchive& b, RangeCopier* fileB)
{
    const BlockReader ra(a, fileA, false);
    const BlockReader rb(b, fileB, true);
    const std::uint32_t countA = a.getSampleCount();
    const std::uint32_t countB = b.getSampleCount();
    Buffers buffers;
    ReadFailure failure;
    // Blocks marked here are accounted for, as the same or as moved, and later passes skip them.
    std::vector<bool> matchedA(countA, false);
    std::vector<bool> matchedB(countB, false);
    // What the same index holds in the other archive, for the changed lines.
    std::vector<unsigned> fieldsAt(std::min(countA, countB), 0);
    for (std::uint32_t i = 0; i < std::min(countA, countB); ++i) {
        Comparison comparison;
        if (!compareBlocks(ra, i, rb, i, buffers, comparison, failure))
            return failed(failure);
        if (comparison.same)
            matchedA[i] = matchedB[i] = true;
        fieldsAt[i] = comparison.fields;
    }

    // Only unmatched blocks of b are hashed. Duplicate hashes are kept, so equal blocks at several
    // b indexes all remain candidates.
    std::unordered_multimap<std::uint64_t, std::uint32_t> unmatchedB;
    for (std::uint32_t j = 0; j < countB; ++j) {
        if (matchedB[j])
            continue;
        std::uint64_t hash = 0;
        if (!hashBlock(rb, j, buffers.b, hash, failure))
            return failed(failure);
        unmatchedB.emplace(hash, j);
    }

    DiffResult result;
    auto& differences = result.differences;
    for (std::uint32_t i = 0; i < countA; ++i) {
        if (matchedA[i] || unmatchedB.empty())
            continue;
        std::uint64_t hash = 0;
        if (!hashBlock(ra, i, buffers.a, hash, failure))
            return failed(failure);
        // The lowest free index in b holding the same block.
        const auto [first, last] = unmatchedB.equal_range(hash);
        // The map orders candidates by b index, so the lowest index that truly matches wins.
        // Candidates whose hash matched but whose bytes differ stay available for other blocks of
        // a.
        std::map<std::uint32_t, decltype(unmatchedB)::iterator> candidates;
        for (auto it = first; it != last; ++it)
            if (!matchedB[it->second])
                candidates.emplace(it->second, it);
        for (const auto& [j, it] : candidates) {
            Comparison comparison;
            // A length check is cheap and spares a full byte comparison when two hashes collide.
            if (ra.length(i) != rb.length(j))
                continue;
            if (!compareBlocks(ra, i, rb, j, buffers, comparison, failure))
                return failed(failure);
            if (comparison.same) {
                matchedA[i] = matchedB[j] = true;
                differences.push_back({SampleDifference::Kind::Moved, i, j, 0});
                unmatchedB.erase(it);
                break;
            }
        }
    }
    for (std::uint32_t i = 0; i < countA; ++i) {
        if (matchedA[i])
            continue;
        // A block of a becomes Changed only when b's block at its index is also unmatched. For
        // example, with a = [X, Y] and b = [Y, Z], block Y moves from 1 to 0. X is then only in A,
        // because b's 0 is taken, and Z is only in B.
        if (i < countB && !matchedB[i]) {
            matchedB[i] = true;
            differences.push_back({SampleDifference::Kind::Changed, i, i, fieldsAt[i]});
        } else {
            differences.push_back({SampleDifference::Kind::OnlyInA, i, 0, 0});
        }
    }
    // Moved lines were added during the search and the others after it; sorting by indexA puts
    // them in a's order. Only-in-B lines come last, in b's order.
    std::stable_sort(differences.begin(), differences.end(),
                     [](const SampleDifference& x, const SampleDifference& y) { return x.indexA < y.indexA; });
    for (std::uint32_t j = 0; j < countB; ++j)
        if (!matchedB[j])
            differences.push_back({SampleDifference::Kind::OnlyInB, 0, j, 0});
    return result;
}

std::string differenceText(const SampleDifference& difference)
{
    switch (difference.kind) {
    case SampleDifference::Kind::Changed: {
        // Names come in this fixed order, not in bit order: fields 4|16 at index 3 give "changed
        // 3: audio, fill".
        static constexpr std::pair<unsigned, std::string_view> kNames[] = {
            {changed_field::format, "format"}, {changed_field::size, "size"}, {changed_field::audio, "audio"},
            {changed_field::header, "header"}, {changed_field::fill, "fill"}};
        std::string text = "changed " + std::to_string(difference.indexA) + ":";
        const char* separator = " ";
        for (const auto& [bit, name] : kNames) {
            if (difference.fields & bit) {
                text += separator;
                text += name;
                separator = ", ";
            }
        }
        return text;
    }
    case SampleDifference::Kind::Moved:
        return "moved " + std::to_string(difference.indexA) + " to " + std::to_string(difference.indexB);
    case SampleDifference::Kind::OnlyInA:
        return "only in A: " + std::to_string(difference.indexA);
    case SampleDifference::Kind::OnlyInB:
        return "only in B: " + std::to_string(difference.indexB);
    }
    return {};
}

} // namespace sbf
