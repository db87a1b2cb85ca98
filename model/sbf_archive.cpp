#include "sbf_archive.h"

#include "archive_walk.h"
#include "atomic_file.h"
#include "error_text.h"
#include "wav_import.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace sbf {
namespace {

// Reads each block straight into its own allocation.
class LoadingVisitor final : public WalkVisitor {
public:
    LoadingVisitor(std::vector<SampleEntry>& samples, LoadFailure& failure) : samples_(samples), failure_(failure) {}

    bool block(const BlockInfo& info, ByteSource& source) override
    {
        SampleEntry entry;
        entry.data.reset(new (std::nothrow) std::uint8_t[info.blockLength]);
        if (!entry.data) {
            failure_.outOfMemory = true;
            return false;
        }
        const std::span<std::uint8_t> bytes(entry.data.get(), info.blockLength);
        const auto got = source.readAt(info.offset, bytes.first(static_cast<std::size_t>(info.available)));
        if (!got || *got < kSampleHeaderSize) {
            failure_.readError = true;
            return false;
        }
        // Past the end of a cut-off file the block holds zeros.
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(*got), bytes.end(), std::uint8_t{0});

        const auto header = SampleHeader::parse(std::span<const std::uint8_t, kSampleHeaderSize>(info.header));
        entry.sampleRate = header.format.sampleRate;
        entry.byteRate = header.format.byteRate;
        entry.size = header.size;
        entry.offset = static_cast<std::uint32_t>(info.offset);
        entry.tag = scanTag(info.header);
        try {
            samples_.push_back(std::move(entry));
        } catch (const std::bad_alloc&) {
            failure_.outOfMemory = true;
            return false;
        }
        return true;
    }

private:
    std::vector<SampleEntry>& samples_;
    LoadFailure& failure_;
};

std::int32_t importResult(ImportStatus status)
{
    return status == ImportStatus::Unsupported ? -1 : 0;
}

} // namespace

std::string describe(const LoadFailure& failure)
{
    switch (failure.open) {
    case OpenProblem::System: return errnoText(failure.openError);
    case OpenProblem::Folder: return "is a folder";
    case OpenProblem::NotRegular: return "not a regular file";
    case OpenProblem::None: break;
    }
    if (failure.walk.ok())
        return {};
    if (failure.walk.error == WalkError::Refused)
        return failure.readError ? describe(WalkError::ReadError) : "not enough memory";
    return std::string(describe(failure.walk.error)) + " at offset " + std::to_string(failure.walk.errorOffset);
}

std::span<const std::uint8_t> SampleEntry::block() const
{
    if (!data)
        return {};
    return {data.get(), blockLength(size).value_or(0)};
}

SbfArchive::SbfArchive() : wavHeader(WavHeader::withCodes()) {}

SbfArchive::~SbfArchive()
{
    clearSamples();
}

std::int32_t SbfArchive::loadFile(const std::string& filename)
{
    clearSamples();
    FileSource source(filename);
    if (!source.isOpen()) {
        loadFailure_ = {};
        loadFailure_.open = source.openProblem();
        loadFailure_.openError = source.openError();
        return 0;
    }
    return loadFrom(source);
}

std::int32_t SbfArchive::loadFrom(ByteSource& source)
{
    clearSamples();
    loadFailure_ = {};
    LoadingVisitor visitor(samples, loadFailure_);
    loadFailure_.walk = walkArchive(source, visitor);
    return loadFailure_.walk.ok() ? -1 : 0;
}

std::int32_t SbfArchive::saveFile(const std::string& filename) const
{
    AtomicFile file(filename);
    if (!file.isOpen())
        return 0;
    for (const SampleEntry& entry : samples) {
        if (!file.write(entry.block()))
            return 0;
    }
    if (!file.commit())
        return 0;
    // Archives past 2 GiB still report success with a positive count.
    return static_cast<std::int32_t>(
        std::min<std::uint64_t>(file.written(), std::numeric_limits<std::int32_t>::max()));
}

void SbfArchive::clearSamples()
{
    samples.clear();
}

std::uint32_t SbfArchive::getSampleCount() const
{
    return static_cast<std::uint32_t>(samples.size());
}

const SampleEntry* SbfArchive::sample(std::uint32_t index) const
{
    return index < samples.size() ? &samples[index] : nullptr;
}

std::uint32_t SbfArchive::getSampleSize(std::uint32_t index) const
{
    const SampleEntry* entry = sample(index);
    return entry ? entry->size : 0;
}

std::uint32_t SbfArchive::getSampleOffset(std::uint32_t index) const
{
    const SampleEntry* entry = sample(index);
    return entry ? entry->offset : 0;
}

float SbfArchive::getSampleLength(std::uint32_t index) const
{
    const SampleEntry* entry = sample(index);
    if (!entry || entry->byteRate == 0)
        return 0.0f;
    // Each operand as a float, the quotient in double, truncated to hundredths.
    const double hundredths =
        static_cast<double>(static_cast<float>(entry->size)) / static_cast<double>(static_cast<float>(entry->byteRate)) *
        100.0;
    // Only a damaged header gets here; clamp rather than overflow the conversion.
    const std::int32_t whole = hundredths >= 2147483647.0 ? std::numeric_limits<std::int32_t>::max()
                                                          : static_cast<std::int32_t>(hundredths);
    return static_cast<float>(static_cast<double>(static_cast<float>(whole)) / 100.0);
}

std::string SbfArchive::getType(std::uint32_t index) const
{
    const SampleEntry* entry = sample(index);
    return entry ? std::string(tagText(entry->tag)) : std::string("OUT OF RANGE");
}

void SbfArchive::getOffsets()
{
    std::uint32_t position = 0;
    for (SampleEntry& entry : samples) {
        entry.offset = position;
        position += blockLength(entry.size).value_or(0);
    }
}

std::uint32_t SbfArchive::getSize(std::span<const std::uint8_t, kSampleHeaderSize> in)
{
    return readU32(in, header_field::size);
}

std::uint32_t SbfArchive::getType(std::span<const std::uint8_t, kSampleHeaderSize> in)
{
    return scanTag(in);
}

std::uint32_t SbfArchive::exportSample(std::uint32_t index, std::span<std::uint8_t> exportSampleBuf) const
{
    const SampleEntry* entry = sample(index);
    if (!entry)
        return 0;
    return buildWavImage(entry->block(), exportSampleBuf);
}

std::int32_t SbfArchive::checkSample(const std::string& filename) const
{
    FileSource source(filename);
    if (!source.isOpen())
        return 0;
    return checkSample(source);
}

std::int32_t SbfArchive::checkSample(ByteSource& source) const
{
    const ImportPlan plan = planImport(source);
    if (plan.status != ImportStatus::Accepted)
        return importResult(plan.status);
    return static_cast<std::int32_t>(plan.dataLength + 8);
}

std::int32_t SbfArchive::addSample(std::uint32_t index, const std::string& filename)
{
    FileSource source(filename);
    if (!source.isOpen())
        return 0;
    return addSample(index, source);
}

std::int32_t SbfArchive::addSample(std::uint32_t index, ByteSource& source)
{
    if (index > samples.size())
        return 0;
    const ImportPlan plan = planImport(source);
    if (plan.status != ImportStatus::Accepted)
        return importResult(plan.status);
    return takeSample(index, false, plan, buildImportedBlock(plan, source));
}

std::int32_t SbfArchive::addDecodedSample(std::uint32_t index, std::span<const std::int16_t> monoFrames,
                                          std::uint32_t sampleRate)
{
    if (index > samples.size())
        return 0;
    const ImportPlan plan = planDecoded(monoFrames.size(), sampleRate);
    return takeSample(index, false, plan, buildDecodedBlock(plan, monoFrames));
}

std::int32_t SbfArchive::replaceSample(std::uint32_t index, const std::string& filename)
{
    if (index >= samples.size())
        return 0;
    FileSource source(filename);
    if (!source.isOpen())
        return 0;
    return replaceSample(index, source);
}

std::int32_t SbfArchive::replaceSample(std::uint32_t index, ByteSource& source)
{
    if (index >= samples.size())
        return 0;
    const ImportPlan plan = planImport(source);
    if (plan.status != ImportStatus::Accepted)
        return importResult(plan.status);
    return takeSample(index, true, plan, buildImportedBlock(plan, source));
}

std::int32_t SbfArchive::replaceDecodedSample(std::uint32_t index, std::span<const std::int16_t> monoFrames,
                                              std::uint32_t sampleRate)
{
    if (index >= samples.size())
        return 0;
    const ImportPlan plan = planDecoded(monoFrames.size(), sampleRate);
    return takeSample(index, true, plan, buildDecodedBlock(plan, monoFrames));
}

std::int32_t SbfArchive::takeSample(std::uint32_t index, bool replace, const ImportPlan& plan,
                                    std::unique_ptr<std::uint8_t[]> block)
{
    if (plan.status != ImportStatus::Accepted || !block)
        return 0;
    SampleEntry entry;
    entry.data = std::move(block);
    entry.sampleRate = plan.sampleRate;
    entry.byteRate = plan.byteRate;
    entry.size = plan.dataLength;
    entry.tag = kCodeData;
    if (replace) {
        samples[index] = std::move(entry);
    } else {
        try {
            samples.insert(samples.begin() + index, std::move(entry));
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    getOffsets();
    return static_cast<std::int32_t>(plan.dataLength);
}

void SbfArchive::removeSample(std::uint32_t index)
{
    if (index < samples.size())
        samples.erase(samples.begin() + index);
    getOffsets();
}

SampleEntry SbfArchive::takeSample(std::uint32_t index)
{
    if (index >= samples.size())
        return {};
    SampleEntry taken = std::move(samples[index]);
    samples.erase(samples.begin() + index);
    getOffsets();
    return taken;
}

bool SbfArchive::insertSample(std::uint32_t index, SampleEntry&& entry)
{
    if (index > samples.size() || !entry.data)
        return false;
    try {
        samples.insert(samples.begin() + index, std::move(entry));
    } catch (const std::bad_alloc&) {
        return false;
    }
    getOffsets();
    return true;
}

void SbfArchive::moveSampleUp(std::uint32_t index)
{
    if (index > 0 && index < samples.size())
        std::swap(samples[index - 1], samples[index]);
    getOffsets();
}

void SbfArchive::moveSampleDown(std::uint32_t index)
{
    if (std::size_t{index} + 1 < samples.size())
        std::swap(samples[index], samples[index + 1]);
    getOffsets();
}

} // namespace sbf
