#include "sample_properties.h"

#include "sample_row.h"
#include "sbf_archive.h"


namespace sbf {

SampleProperties sampleProperties(const SbfArchive& archive, std::uint32_t index)
{
    SampleProperties p;
    const SampleEntry* entry = archive.sample(index);
    if (!entry)
        return p;
    p.index = index;
    p.label = sampleLabel(index);
    p.tag = archive.getType(index);
    p.offset = archive.getSampleOffset(index);
    p.size = entry->size;
    p.rate = entry->sampleRate;
    p.channels = entry->channels;
    p.bits = entry->bitsPerSample;
    p.frames = entry->blockAlign == 0 ? 0 : entry->size / entry->blockAlign;
    p.duration = sampleDuration(archive, index);
    return p;
}

double sampleDuration(const SbfArchive& archive, std::uint32_t index)
{
    const SampleEntry* entry = archive.sample(index);
    if (!entry || entry->blockAlign == 0 || entry->sampleRate == 0)
        return 0.0;
    return static_cast<double>(entry->size / entry->blockAlign) / entry->sampleRate;
}

} // namespace sbf
