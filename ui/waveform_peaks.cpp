/*
 * Reduces integer PCM audio to a low and high value per pixel column. frameStride picks the bytes
 * per frame from the bit depth, channel count and block alignment; frameCount divides the byte
 * size by it, and columnPeaks splits those frames evenly over the columns, reading every channel
 * of each frame through readSample. A format with an unsupported bit depth or no channels gets a
 * stride of 0, hence no frames and no peaks.
 */
#include "waveform_peaks.h"

#include "byte_order.h"

#include <algorithm>

namespace SBFManager {
namespace {

std::uint32_t bytesPerSample(const sbf::PcmFormat& format)
{
    switch (format.bitsPerSample) {
    case 8: return 1;
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

// One channel's value scaled to -1 .. 1.
float readSample(std::span<const std::uint8_t> audio, std::size_t at, std::uint32_t width)
{
    switch (width) {
    // Unsigned 8-bit has silence at 128: 0 maps to -1 and 255 to about 0.992.
    case 1: return (static_cast<float>(audio[at]) - 128.0F) / 128.0F;
    case 2: return static_cast<float>(static_cast<std::int16_t>(sbf::readU16(audio, at))) / 32768.0F;
    case 3: {
        // The low two bytes come from readU16 and the third byte supplies bits 16 to 23.
        const std::uint32_t raw = sbf::readU16(audio, at) | (static_cast<std::uint32_t>(audio[at + 2]) << 16);
        // Sign-extend from bit 23.
        const auto value = static_cast<std::int32_t>(raw << 8) >> 8;
        return static_cast<float>(value) / 8388608.0F;
    }
    case 4: return static_cast<float>(static_cast<std::int32_t>(sbf::readU32(audio, at))) / 2147483648.0F;
    default: return 0.0F;
    }
}

// The frame stride: the format's block alignment when it holds every
// channel, else the packed size.
std::uint32_t frameStride(const sbf::PcmFormat& format)
{
    const std::uint32_t width = bytesPerSample(format);
    if (width == 0 || format.channels == 0)
        return 0;
    const std::uint32_t packed = width * format.channels;
    // A padded block wins: 24-bit stereo packs 6 bytes, so a blockAlign of 8 gives a stride of 8,
    // while a blockAlign under 6 is ignored.
    return format.blockAlign >= packed ? format.blockAlign : packed;
}

} // namespace

std::uint64_t frameCount(const sbf::PcmFormat& format, std::size_t audioBytes)
{
    const std::uint32_t stride = frameStride(format);
    // Trailing bytes short of a frame are dropped: 10 bytes of 16-bit stereo (stride 4) give 2
    // frames.
    return stride == 0 ? 0 : audioBytes / stride;
}

std::vector<ColumnPeak> columnPeaks(std::span<const std::uint8_t> audio, const sbf::PcmFormat& format, int columns)
{
    const std::uint64_t frames = frameCount(format, audio.size());
    if (frames == 0 || columns <= 0)
        return {};
    const std::uint32_t stride = frameStride(format);
    const std::uint32_t width = bytesPerSample(format);
    const auto count = static_cast<std::uint64_t>(columns);
    std::vector<ColumnPeak> peaks(static_cast<std::size_t>(columns));
    for (std::uint64_t column = 0; column < count; ++column) {
        // Integer division spreads the frames evenly: 10 frames over 4 columns gives 0-2, 2-5, 5-7
        // and 7-10.
        std::uint64_t first = column * frames / count;
        std::uint64_t last = (column + 1) * frames / count;
        // With fewer frames than columns a span can be empty; it then takes one frame, so 3 frames
        // over 4 columns read frames 0, 0, 1 and 2.
        if (last <= first)
            last = std::min(first + 1, frames);
        first = std::min(first, frames - 1);
        // The bounds start inverted so the first value read sets both; every column reads at least
        // one frame.
        float low = 1.0F;
        float high = -1.0F;
        for (std::uint64_t frame = first; frame < last; ++frame) {
            const std::size_t at = static_cast<std::size_t>(frame) * stride;
            for (std::uint32_t channel = 0; channel < format.channels; ++channel) {
                const float value = readSample(audio, at + channel * width, width);
                low = std::min(low, value);
                high = std::max(high, value);
            }
        }
        peaks[static_cast<std::size_t>(column)] = {low, high};
    }
    return peaks;
}

} // namespace SBFManager
