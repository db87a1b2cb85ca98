/*
 * Turns libsndfile's format word into the words a user sees, and builds the sentence describe
 * gives. nameFormat splits the word into its major type and its subtype. It names the container
 * from the major type, and the encoding and lossiness from the subtype. pcm16MonoWav fills a
 * format for plain 16-bit mono WAV from a rate and a frame count alone.
 */
#include "source_format.h"

#include <sndfile.h>

namespace sbf::convert {
namespace {

std::string containerName(int major, int subtype)
{
    switch (major) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
        return "WAV";
    case SF_FORMAT_RF64:
        return "RF64";
    case SF_FORMAT_W64:
        return "Wave64";
    case SF_FORMAT_AIFF:
        return "AIFF";
    case SF_FORMAT_AU:
        return "AU";
    case SF_FORMAT_CAF:
        return "CAF";
    case SF_FORMAT_FLAC:
        return "FLAC";
    case SF_FORMAT_OGG:
        // Ogg is named by its codec: Opus and Vorbis get their own names, and any other subtype
        // gives plain Ogg.
        return subtype == SF_FORMAT_OPUS ? "Ogg Opus" : subtype == SF_FORMAT_VORBIS ? "Ogg Vorbis" : "Ogg";
    case SF_FORMAT_MPEG:
        return subtype == SF_FORMAT_MPEG_LAYER_I ? "MP1" : subtype == SF_FORMAT_MPEG_LAYER_II ? "MP2" : "MP3";
    default:
        break;
    }
    // Any other major type is named by libsndfile through SFC_GET_FORMAT_INFO, which needs no open
    // file; when that fails or gives no name, the word is audio.
    SF_FORMAT_INFO info{};
    info.format = major;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr)
        return info.name;
    return "audio";
}

// Empty for codecs that have no sample width of their own.
std::string encodingName(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return "8-bit";
    case SF_FORMAT_PCM_16:
        return "16-bit";
    case SF_FORMAT_PCM_24:
        return "24-bit";
    case SF_FORMAT_PCM_32:
        return "32-bit";
    case SF_FORMAT_FLOAT:
        return "32-bit float";
    case SF_FORMAT_DOUBLE:
        return "64-bit float";
    case SF_FORMAT_ULAW:
        return "u-law";
    case SF_FORMAT_ALAW:
        return "A-law";
    case SF_FORMAT_IMA_ADPCM:
        return "IMA ADPCM";
    case SF_FORMAT_MS_ADPCM:
        return "MS ADPCM";
    case SF_FORMAT_GSM610:
        return "GSM 6.10";
    case SF_FORMAT_ALAC_16:
        return "16-bit ALAC";
    case SF_FORMAT_ALAC_20:
        return "20-bit ALAC";
    case SF_FORMAT_ALAC_24:
        return "24-bit ALAC";
    case SF_FORMAT_ALAC_32:
        return "32-bit ALAC";
    default:
        // Subtypes not listed, among them Vorbis, Opus and the MPEG layers, give an empty string,
        // and describe then leaves the encoding out.
        return {};
    }
}

bool isLossy(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
    // GSM 6.10 and both ADPCM codecs count as lossy here, alongside the perceptual codecs.
    case SF_FORMAT_GSM610:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
        return true;
    default:
        return false;
    }
}

std::string channelWord(std::uint32_t channels)
{
    if (channels == 1)
        return "mono";
    if (channels == 2)
        return "stereo";
    // Beyond two channels the count is spelled out: 6 gives 6-channel.
    return std::to_string(channels) + "-channel";
}

} // namespace

void nameFormat(SourceFormat& format)
{
    const int major = format.sndfileFormat & SF_FORMAT_TYPEMASK;
    const int subtype = format.sndfileFormat & SF_FORMAT_SUBMASK;
    format.container = containerName(major, subtype);
    format.encoding = encodingName(subtype);
    format.lossy = isLossy(subtype);
}

SourceFormat pcm16MonoWav(std::uint32_t sampleRate, std::int64_t frames)
{
    SourceFormat format;
    format.sampleRate = sampleRate;
    format.channels = 1;
    format.frames = frames;
    format.sndfileFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    nameFormat(format);
    return format;
}

std::string describe(const SourceFormat& format)
{
    std::string text = std::to_string(format.sampleRate) + " Hz " + channelWord(format.channels);
    if (!format.encoding.empty())
        text += ' ' + format.encoding;
    // For example, 48000 Hz, 2 channels, 24-bit, FLAC gives "48000 Hz stereo 24-bit FLAC"; with no
    // encoding the container follows the channel word directly.
    return text + ' ' + format.container;
}

std::string describeTarget(std::uint32_t sampleRate)
{
    return std::to_string(sampleRate) + " Hz mono 16-bit";
}

} // namespace sbf::convert
