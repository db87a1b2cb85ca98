/*
 * Encodes, decodes, reads and writes archive patch files. A patch is a 76-byte header (magic,
 * version, flags, base digest, counts and the length of the stored blocks), then 72-byte
 * references to base samples, 16-byte operations, the stored blocks back to back, and a SHA-256 of
 * everything before it. decodePatch checks the declared sizes against the bytes present, then the
 * digest, then each table, and last runs checkOperations, which ties the operations to the
 * references and blocks. readPatchFile and writePatchFile wrap decoding and encoding in file
 * reading and an atomic write.
 */
#include "patch_format.h"

#include "atomic_file.h"
#include "byte_order.h"
#include "byte_source.h"
#include "error_text.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>

namespace sbf {
namespace {

// The first eight bytes of every patch; decodePatch refuses anything else before it reads further.
constexpr std::array<std::uint8_t, 8> kMagic = {'S', 'B', 'F', 'P', 'A', 'T', 'C', 'H'};

// Offsets in the fixed header.
namespace field {
// Every field is 32 bits except blockBytes, a 64-bit field at 68, which ends the header at 76.
constexpr std::size_t version = 8;
constexpr std::size_t flags = 12;
constexpr std::size_t baseDigest = 16;
constexpr std::size_t baseCount = 48;
constexpr std::size_t resultCount = 52;
constexpr std::size_t referenceCount = 56;
constexpr std::size_t operationCount = 60;
constexpr std::size_t blockCount = 64;
constexpr std::size_t blockBytes = 68;
} // namespace field

constexpr std::size_t kHeaderSize = 76;
// The base index at 0, a reserved word at 4 that must be zero, the sample header from 8, and the
// 32-byte digest from 40.
constexpr std::size_t kReferenceSize = 72; // index, reserved, header, digest
// Four 32-bit words, in this order.
constexpr std::size_t kOperationSize = 16; // action, reference, block, anchor
constexpr std::size_t kDigestSize = 32;

// A decoding with no patch, holding only the reason for the refusal.
PatchDecoding refuse(std::string reason)
{
    return {std::nullopt, std::move(reason)};
}

// Accepts the values from Change to Add inclusive; anything else is an unknown kind.
bool isAction(std::uint32_t value)
{
    return value >= static_cast<std::uint32_t>(PatchAction::Change) &&
           value <= static_cast<std::uint32_t>(PatchAction::Add);
}

// The header a reader would take as a block: the marker, a size other than 0
// and a block length within 32 bits.
std::optional<std::uint32_t> headerBlockLength(std::span<const std::uint8_t> header)
{
    // Used on each reference's header and at the start of each stored block.
    if (!startsWithMarker(header))
        return std::nullopt;
    const std::uint32_t size = readU32(header, header_field::size);
    if (size == 0)
        return std::nullopt;
    // blockLength can still give nothing, for a size whose block length does not fit in 32 bits.
    return blockLength(size);
}

// Empty when the operations are consistent; otherwise the first problem found, naming the
// operation by its index.
std::string checkOperations(const ArchivePatch& patch)
{
    const auto references = static_cast<std::uint32_t>(patch.references.size());
    const auto blocks = static_cast<std::uint32_t>(patch.blocks.size());
    std::vector<bool> actedOn(references, false);
    std::vector<bool> blockUsed(blocks, false);
    std::uint64_t removed = 0;
    std::uint64_t added = 0;
    for (std::size_t i = 0; i < patch.operations.size(); ++i) {
        const PatchOperation& op = patch.operations[i];
        const std::string where = "operation " + std::to_string(i) + " ";
        // Which fields an action uses: every action but Add names a reference, Change and Add name
        // a block, and Move and Add name an anchor. An unused field must be 0, so each operation
        // has only one encoding.
        const bool onReference = op.action != PatchAction::Add;
        const bool withBlock = op.action == PatchAction::Change || op.action == PatchAction::Add;
        const bool placed = op.action == PatchAction::Move || op.action == PatchAction::Add;
        if (onReference ? op.reference >= references : op.reference != 0)
            return where + "names no sample of the base";
        if (withBlock ? op.block >= blocks : op.block != 0)
            return where + "names no block of the patch";
        // kAtStart places the sample first; any other anchor must name a base reference.
        if (placed ? (op.anchor != kAtStart && op.anchor >= references) : op.anchor != 0)
            return where + "is placed after no sample of the base";
        if (onReference) {
            // Each base sample is acted on at most once.
            if (actedOn[op.reference])
                return where + "acts on a sample a second time";
            actedOn[op.reference] = true;
        }
        if (op.action == PatchAction::Move && op.anchor == op.reference)
            return where + "places a sample after itself";
        if (withBlock) {
            // Each stored block is used exactly once: a second use is refused here, and a block
            // never used is refused after the loop.
            if (blockUsed[op.block])
                return where + "uses a block a second time";
            blockUsed[op.block] = true;
        }
        removed += op.action == PatchAction::Remove;
        added += op.action == PatchAction::Add;
    }
    if (std::find(blockUsed.begin(), blockUsed.end(), false) != blockUsed.end())
        return "a block is stored that no operation uses";
    // A base of 10 with 2 adds and 3 removes must declare a result of 9; moves and changes leave
    // the count alone.
    if (std::uint64_t{patch.baseCount} + added - removed != patch.resultCount)
        return "its sample counts do not add up";
    return {};
}

} // namespace

// Blocks are packed back to back in blockBytes, in the order they are added, which is how
// decodePatch walks them; the return value is the new block's index.
std::uint32_t ArchivePatch::addBlock(std::span<const std::uint8_t> bytes)
{
    PatchBlock entry;
    entry.offset = blockBytes.size();
    entry.length = static_cast<std::uint32_t>(bytes.size());
    entry.digest = sha256(bytes);
    blockBytes.insert(blockBytes.end(), bytes.begin(), bytes.end());
    blocks.push_back(entry);
    return static_cast<std::uint32_t>(blocks.size() - 1);
}

std::vector<std::uint8_t> encodePatch(const ArchivePatch& patch)
{
    // Header, the two tables, the blocks and the trailing digest. The vector starts zeroed, which
    // also leaves each reference's reserved word at 0.
    const std::size_t length = kHeaderSize + patch.references.size() * kReferenceSize +
                               patch.operations.size() * kOperationSize + patch.blockBytes.size() + kDigestSize;
    std::vector<std::uint8_t> out(length, 0);
    std::span<std::uint8_t> bytes(out);
    std::copy(kMagic.begin(), kMagic.end(), out.begin());
    writeU32(bytes, field::version, kPatchVersion);
    writeU32(bytes, field::flags, 0);
    std::copy(patch.baseDigest.begin(), patch.baseDigest.end(), out.begin() + field::baseDigest);
    writeU32(bytes, field::baseCount, patch.baseCount);
    writeU32(bytes, field::resultCount, patch.resultCount);
    writeU32(bytes, field::referenceCount, static_cast<std::uint32_t>(patch.references.size()));
    writeU32(bytes, field::operationCount, static_cast<std::uint32_t>(patch.operations.size()));
    writeU32(bytes, field::blockCount, static_cast<std::uint32_t>(patch.blocks.size()));
    writeU64(bytes, field::blockBytes, patch.blockBytes.size());
    std::size_t at = kHeaderSize;
    for (const PatchReference& ref : patch.references) {
        writeU32(bytes, at, ref.baseIndex);
        std::copy(ref.header.begin(), ref.header.end(), out.begin() + static_cast<std::ptrdiff_t>(at + 8));
        std::copy(ref.digest.begin(), ref.digest.end(), out.begin() + static_cast<std::ptrdiff_t>(at + 40));
        at += kReferenceSize;
    }
    for (const PatchOperation& op : patch.operations) {
        writeU32(bytes, at, static_cast<std::uint32_t>(op.action));
        writeU32(bytes, at + 4, op.reference);
        writeU32(bytes, at + 8, op.block);
        writeU32(bytes, at + 12, op.anchor);
        at += kOperationSize;
    }
    std::copy(patch.blockBytes.begin(), patch.blockBytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    at += patch.blockBytes.size();
    // The digest covers every byte before it, the magic included.
    const Sha256Digest digest = sha256(bytes.first(at));
    std::copy(digest.begin(), digest.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    return out;
}

// Checks run cheapest first: magic, minimum length, version and flags, then the declared sizes
// against the length, then the digest, and only then the tables.
PatchDecoding decodePatch(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
        return refuse("not an SBF patch");
    if (bytes.size() < kHeaderSize + kDigestSize)
        return refuse("cut short: " + std::to_string(bytes.size()) + " bytes");
    const std::uint32_t version = readU32(bytes, field::version);
    if (version != kPatchVersion)
        return refuse("patch format version " + std::to_string(version) + ", this sbftool reads version " +
                      std::to_string(kPatchVersion));
    if (readU32(bytes, field::flags) != 0)
        return refuse("unknown flags in its header");

    // Counts are 32 bits, so these products fit; the block bytes are checked
    // against what is there before anything is added to them.
    const std::uint64_t references = readU32(bytes, field::referenceCount);
    const std::uint64_t operations = readU32(bytes, field::operationCount);
    const std::uint64_t blockCount = readU32(bytes, field::blockCount);
    const std::uint64_t blockBytes = readU64(bytes, field::blockBytes);
    const std::uint64_t tables = kHeaderSize + references * kReferenceSize + operations * kOperationSize + kDigestSize;
    const std::uint64_t length = bytes.size();
    // The first test keeps length - tables from wrapping; together the two tests make the blocks
    // end exactly where the digest begins. With 200 bytes, one reference and one operation, tables
    // is 196, so blockBytes must be 4.
    if (tables > length || blockBytes > length - tables)
        return refuse("cut short: its header promises more than the " + std::to_string(length) + " bytes there");
    if (blockBytes != length - tables)
        return refuse(std::to_string(length - tables - blockBytes) + " bytes after its end");
    // Limits blockCount to one block per 64 stored bytes, before the reserve below uses it.
    if (blockCount > blockBytes / 64)
        return refuse("more blocks than its block bytes can hold");
    const std::size_t body = bytes.size() - kDigestSize;
    const Sha256Digest digest = sha256(bytes.first(body));
    // Compared before any table is parsed, so a damaged file is refused with this reason.
    if (!std::equal(digest.begin(), digest.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body)))
        return refuse("damaged: its contents do not match their SHA-256");

    ArchivePatch patch;
    std::copy_n(bytes.begin() + field::baseDigest, kDigestSize, patch.baseDigest.begin());
    patch.baseCount = readU32(bytes, field::baseCount);
    patch.resultCount = readU32(bytes, field::resultCount);
    patch.references.resize(static_cast<std::size_t>(references));
    patch.operations.resize(static_cast<std::size_t>(operations));
    patch.blocks.reserve(static_cast<std::size_t>(blockCount));
    std::size_t at = kHeaderSize;
    for (std::size_t i = 0; i < patch.references.size(); ++i, at += kReferenceSize) {
        PatchReference& ref = patch.references[i];
        ref.baseIndex = readU32(bytes, at);
        if (readU32(bytes, at + 4) != 0)
            return refuse("reference " + std::to_string(i) + " has unknown contents");
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), kSampleHeaderSize, ref.header.begin());
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 40), kDigestSize, ref.digest.begin());
        // Base indices must rise strictly, so each base sample has at most one reference, and they
        // must stay below baseCount.
        if (ref.baseIndex >= patch.baseCount || (i > 0 && ref.baseIndex <= patch.references[i - 1].baseIndex))
            return refuse("reference " + std::to_string(i) + " is out of order or beyond the base's samples");
        if (!headerBlockLength(ref.header))
            return refuse("reference " + std::to_string(i) + " holds no sample header");
    }
    for (std::size_t i = 0; i < patch.operations.size(); ++i, at += kOperationSize) {
        const std::uint32_t action = readU32(bytes, at);
        // Only the kind is checked here; which fields an action may use is left to
        // checkOperations.
        if (!isAction(action))
            return refuse("operation " + std::to_string(i) + " is of unknown kind " + std::to_string(action));
        patch.operations[i] = {static_cast<PatchAction>(action), readU32(bytes, at + 4), readU32(bytes, at + 8),
                               readU32(bytes, at + 12)};
    }
    const std::span<const std::uint8_t> stored = bytes.subspan(at, static_cast<std::size_t>(blockBytes));
    std::uint64_t offset = 0;
    // Walks the stored bytes block by block, reading each length from the block's own header; a
    // header cut short or a block that runs past the end refuses the patch.
    while (offset < blockBytes) {
        const std::uint64_t left = blockBytes - offset;
        const auto block = stored.subspan(static_cast<std::size_t>(offset));
        const auto blockLength = left < kSampleHeaderSize ? std::nullopt : headerBlockLength(block);
        if (!blockLength || *blockLength > left)
            return refuse("stored block " + std::to_string(patch.blocks.size()) + " is not a whole sample block");
        // Checked before push_back, so no more than blockCount entries are ever stored.
        if (patch.blocks.size() == blockCount)
            return refuse("more stored blocks than its header counts");
        patch.blocks.push_back({offset, *blockLength, sha256(block.first(*blockLength))});
        offset += *blockLength;
    }
    if (patch.blocks.size() != blockCount)
        return refuse("fewer stored blocks than its header counts");
    patch.blockBytes.assign(stored.begin(), stored.end());
    // Runs last, once both references and blocks are known, since it checks indices into both.
    if (std::string problem = checkOperations(patch); !problem.empty())
        return refuse(std::move(problem));
    return {std::move(patch), {}};
}

PatchDecoding readPatchFile(const std::string& path)
{
    FileSource file(path);
    // Each open problem becomes a refusal reason; only a regular file goes on to be read.
    switch (file.openProblem()) {
    case OpenProblem::System: return refuse(errnoText(file.openError()));
    case OpenProblem::Folder: return refuse("is a folder");
    case OpenProblem::NotRegular: return refuse("not a regular file");
    case OpenProblem::None: break;
    }
    // Sizes above half the range of size_t are refused before any allocation is tried.
    if (file.size() > std::numeric_limits<std::size_t>::max() / 2)
        return refuse("not enough memory");
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(file.size()));
    } catch (const std::bad_alloc&) {
        return refuse("not enough memory");
    }
    const auto got = file.readAt(0, bytes);
    if (!got)
        return refuse(errnoText(errno));
    // A short read means the file shrank after its size was taken.
    if (*got < bytes.size())
        return refuse("the file changed while it was read");
    try {
        // decodePatch allocates for the tables and the block bytes, so running out of memory there
        // is also a refusal.
        return decodePatch(bytes);
    } catch (const std::bad_alloc&) {
        return refuse("not enough memory");
    }
}

// Returns false with error set on any failure, and leaves error alone on success.
bool writePatchFile(const std::string& path, const ArchivePatch& patch, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = encodePatch(patch);
    } catch (const std::bad_alloc&) {
        error = "not enough memory";
        return false;
    }
    // Cleared so that an errno left over from earlier is not reported for a failure that set none.
    errno = 0;
    AtomicFile file(path);
    // Stops at the first step that fails, whose errno then becomes the message.
    if (!file.isOpen() || !file.reserve(bytes.size()) || !file.write(bytes) || !file.commit()) {
        error = errnoText(errno);
        // When errnoText gives nothing, a plain reason is used instead.
        if (error.empty())
            error = "the file could not be written";
        return false;
    }
    return true;
}

} // namespace sbf
