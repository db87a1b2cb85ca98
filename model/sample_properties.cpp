/*
 * Gathers a sample's header values into SampleProperties and lists them as named columns. Each
 * column carries a function that turns the struct into text. Frames and duration are computed here
 * from size, block align and rate, with zero divisors giving 0.
 */
#include "sample_properties.h"

#include "sample_row.h"
#include "sbf_archive.h"

#include <charconv>

namespace sbf {
namespace {

// The order here is the order listings print; number marks the columns json leaves unquoted.
const PropertyColumn kPropertyColumns[] = {
    {"index", true, [](const SampleProperties& p) { return std::to_string(p.index); }},
    {"label", false, [](const SampleProperties& p) { return p.label; }},
    {"tag", false, [](const SampleProperties& p) { return p.tag; }},
    {"offset", true, [](const SampleProperties& p) { return std::to_string(p.offset); }},
    {"size", true, [](const SampleProperties& p) { return std::to_string(p.size); }},
    {"rate", true, [](const SampleProperties& p) { return std::to_string(p.rate); }},
    {"channels", true, [](const SampleProperties& p) { return std::to_string(p.channels); }},
    {"bits", true, [](const SampleProperties& p) { return std::to_string(p.bits); }},
    {"frames", true, [](const SampleProperties& p) { return std::to_string(p.frames); }},
    {"duration", true, [](const SampleProperties& p) { return fixedDecimals(p.duration, 3); }},
};

} // namespace

std::span<const PropertyColumn> propertyColumns()
{
    return kPropertyColumns;
}

std::string fixedDecimals(double value, int decimals)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // to_chars ignores the locale and writes no terminator, so the text ends at result.ptr.
    return std::string(text, result.ptr);
}

SampleProperties sampleProperties(const SbfArchive& archive, std::uint32_t index)
{
    SampleProperties p;
    const SampleEntry* entry = archive.sample(index);
    // An unknown index yields zeros and empty texts.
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
    // Integer division drops a partial last frame; for example, size 1001 with block align 4 gives
    // 250 frames.
    p.frames = entry->blockAlign == 0 ? 0 : entry->size / entry->blockAlign;
    p.duration = sampleDuration(archive, index);
    return p;
}

double sampleDuration(const SbfArchive& archive, std::uint32_t index)
{
    const SampleEntry* entry = archive.sample(index);
    if (!entry || entry->blockAlign == 0 || entry->sampleRate == 0)
        return 0.0;
    // Frames are counted as integers, then turned into seconds; for example, 88200 bytes at align
    // 4 and 44100 Hz gives 22050 frames, 0.5 s.
    return static_cast<double>(entry->size / entry->blockAlign) / entry->sampleRate;
}

} // namespace sbf
