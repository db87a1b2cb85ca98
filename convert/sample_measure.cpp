#include "sample_measure.h"

#include "loudness.h"
#include "sample_audio.h"
#include "sample_levels.h"
#include "sha256.h"

namespace sbf::convert {

SampleMeasure measureSample(const SampleEntry& entry, ByteSource* file, MeasureWants wants, MeasureScratch& scratch)
{
    SampleMeasure measure;
    measure.result = buildSampleImage(entry, file, scratch.block, scratch.image);
    if (measure.result != SampleImageResult::Built)
        return measure;
    if (wants.sha256)
        measure.sha256 = sha256Hex(scratch.image);
    if (!wants.loudness && !wants.peak && !wants.frames)
        return measure;
    const auto format = imageFrames(scratch.image, scratch.frames);
    if (!format)
        return measure;
    const std::span<const std::int16_t> frames(scratch.frames);
    measure.rate = format->sampleRate;
    measure.channels = format->channels;
    if (wants.loudness && format->sampleRate != 0)
        measure.loudness = integratedLoudness(frames, format->sampleRate);
    if (wants.peak)
        measure.peak = peakDbfs(frames);
    if (wants.frames)
        measure.frames = frames;
    return measure;
}

} // namespace sbf::convert
