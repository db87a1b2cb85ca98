/*
 * Reads one found archive for the index: it opens the file, restamps size, time and inode from the
 * open descriptor, loads only the headers, then measures each sample in order and runs every pass
 * over its decoded frames. Header fields feed a running SHA-256 that becomes headerDigest only
 * once all samples are read. A file that changes during the read, a load failure or an exception
 * leaves failure set and samples empty; cancellation stops between samples with cancelled set.
 */
#include "archive_scan.h"

#include "byte_order.h"
#include "byte_source.h"
#include "sbf_archive.h"
#include "sha256.h"

#include <array>
#include <new>
#include <sys/stat.h>

namespace sbf::workspace {
namespace {

std::string loadFailureText(const LoadFailure& failure)
{
    return describe(failure);
}

// The fields every header declares, so an archive whose headers change under
// the same size and time still tells apart from its old digest.
void addHeader(Sha256& digest, const SampleEntry& entry)
{
    // Nine fields at fixed offsets, 4+4+2+2+2+4+4+4+4 = 30 bytes; sourceOffset is cut to its low
    // 32 bits.
    std::array<std::uint8_t, 30> fields{};
    writeU32(fields, 0, entry.sampleRate);
    writeU32(fields, 4, entry.byteRate);
    writeU16(fields, 8, entry.channels);
    writeU16(fields, 10, entry.bitsPerSample);
    writeU16(fields, 12, entry.blockAlign);
    writeU32(fields, 14, entry.offset);
    writeU32(fields, 18, entry.size);
    writeU32(fields, 22, entry.tag);
    writeU32(fields, 26, static_cast<std::uint32_t>(entry.sourceOffset));
    digest.update(fields);
}

// Stamping from the open descriptor ties the stored size, time and inode to the file actually
// read, not to the earlier walk; if fstat fails the walk's values stay.
void stampFrom(const FileSource& file, FoundArchive& stamp)
{
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0)
        return;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.inode = info.st_ino;
}

void scanSamples(const SbfArchive& archive, FileSource& file, std::span<SamplePass* const> passes,
                 const std::atomic<bool>& cancel, convert::MeasureScratch& scratch, ArchiveScan& scan)
{
    // Decoded frames are asked for only when some pass will use them.
    const convert::MeasureWants wants{.sha256 = true, .loudness = true, .peak = true, .frames = !passes.empty()};
    Sha256 digest;
    scan.samples.reserve(archive.getSampleCount());
    for (std::uint32_t i = 0; i < archive.getSampleCount(); ++i) {
        // A cancelled scan returns before headerDigest is set, keeping the samples read so far.
        if (cancel.load(std::memory_order_relaxed)) {
            scan.cancelled = true;
            return;
        }
        const SampleEntry& entry = *archive.sample(i);
        addHeader(digest, entry);
        ScannedSample sample;
        sample.properties = sampleProperties(archive, i);
        const convert::SampleMeasure measure = convert::measureSample(entry, &file, wants, scratch);
        // A change seen mid-read discards every sample so nothing partly stale is stored; the
        // failure names this sample's source offset.
        if (measure.result == SampleImageResult::FileChanged) {
            LoadFailure failure;
            failure.walk = {WalkError::FileChanged, entry.sourceOffset};
            scan.failure = loadFailureText(failure);
            scan.samples.clear();
            return;
        }
        sample.sha256 = measure.sha256;
        sample.loudness = measure.loudness;
        sample.peak = measure.peak;
        sample.findings.reserve(passes.size());
        for (SamplePass* pass : passes) {
            // With no frames and an image that was not built, the pass is not run and a null
            // finding is pushed, keeping one finding per pass in order.
            sample.findings.push_back(measure.frames.empty() && measure.result != SampleImageResult::Built
                                          ? nullptr
                                          : pass->measure({measure.frames, measure.rate, measure.channels}));
        }
        scan.samples.push_back(std::move(sample));
    }
    scan.headerDigest = hexText(digest.finish());
}

} // namespace

ArchiveScan scanArchive(const std::string& folder, const FoundArchive& found, std::span<SamplePass* const> passes,
                        const std::atomic<bool>& cancel, convert::MeasureScratch& scratch)
{
    ArchiveScan scan;
    scan.file = found;
    if (!found.refusal.empty()) {
        scan.failure = found.refusal;
        return scan;
    }
    try {
        FileSource file(folder + '/' + found.path);
        if (!file.isOpen()) {
            LoadFailure failure;
            failure.open = file.openProblem();
            failure.openError = file.openError();
            scan.failure = loadFailureText(failure);
            return scan;
        }
        stampFrom(file, scan.file);
        SbfArchive archive;
        if (archive.loadFile(file, LoadScope::headersOnly()) == 0) {
            scan.failure = loadFailureText(archive.loadFailure());
            return scan;
        }
        scanSamples(archive, file, passes, cancel, scratch, scan);
        // Catches a change that lands after the last sample was read; checked only when the scan
        // otherwise succeeded.
        if (scan.failure.empty() && !scan.cancelled && file.changedSinceOpen()) {
            LoadFailure failure;
            failure.walk = {WalkError::FileChanged, 0};
            scan.failure = loadFailureText(failure);
            scan.samples.clear();
        }
    } catch (const std::bad_alloc&) {
        scan.samples.clear();
        scan.failure = "not enough memory";
    } catch (const std::exception& error) {
        scan.samples.clear();
        scan.failure = error.what();
    }
    return scan;
}

} // namespace sbf::workspace
