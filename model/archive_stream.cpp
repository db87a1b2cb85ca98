/*
 * Each block passes a size check, then goes to the AtomicFile as runs; addBlock and addImported
 * both end in addRuns, which counts only blocks written whole.
 */
#include "archive_stream.h"

#include "range_copy.h"
#include "sbf_archive.h"

#include <cerrno>

namespace sbf {

bool ArchiveStream::fits(std::uint64_t length)
{
    if (written() + length <= kLargestArchiveLength)
        return true;
    tooLarge_ = true;
    errno = EFBIG;
    return false;
}

bool ArchiveStream::addBlock(std::span<const std::uint8_t> held, std::uint64_t fullLength)
{
    // A run with no data stands for zeros that pad the held bytes out to fullLength: 100 held
    // bytes of a 4096-byte block add 3996 zeros.
    const ByteRun runs[] = {{held.data(), held.size()}, {nullptr, fullLength - held.size()}};
    return addRuns(runs, nullptr);
}

bool ArchiveStream::addRuns(std::span<const ByteRun> runs, RangeCopier* source)
{
    if (!fits(totalLength(runs)) || !file_.writeRuns(runs, source)) {
        sourceChanged_ = source && source->sourceChanged();
        return false;
    }
    ++count_;
    return true;
}

bool ArchiveStream::addImported(const ImportPlan& plan, FileSource& wav)
{
    // Cleared first, so that a failure which sets no errno is reported as EIO.
    errno = 0;
    const auto pieces = importedPieces(plan, wav);
    if (!pieces) {
        if (errno == 0)
            errno = EIO;
        return false;
    }
    RangeCopier copier(wav.fd());
    const auto runs = pieces->runs();
    return addRuns(runs, &copier);
}

bool ArchiveStream::commit(const std::function<bool()>& stillWanted)
{
    if (count_ == 0) {
        errno = EINVAL;
        return false;
    }
    return file_.commit(stillWanted);
}

} // namespace sbf
