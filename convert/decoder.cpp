#include "decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

namespace sbf::convert {
namespace {

// libsndfile quietly shortens a WAV or AIFF file whose audio chunk runs past
// the end of the file, and notes "data : claimed (should be actual)" in its
// log. Such a file lost its end; taking the rest would pass off a cut sound.
std::optional<std::string> cutShort(SNDFILE* file)
{
    std::string log(8192, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    log.resize(log.find('\0'));
    // The AIFF parser indents its chunks under FORM, the WAV one does not.
    std::string_view rest = log;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        if ((line.starts_with("data : ") || line.starts_with("SSND : ")) && line.find("should be") != std::string_view::npos)
            return "The file is cut short: its audio chunk runs past the end of the file (" + std::string(line) + ").";
    }
    return std::nullopt;
}

} // namespace

// libsndfile's virtual I/O over a ByteSource: the parser never touches a
// descriptor, so the same path serves memory (tests, fuzzing) and files.
struct Decoder::Reader {
    ByteSource& source;
    sf_count_t position = 0;
    bool ioError = false;

    static Reader& of(void* user) { return *static_cast<Reader*>(user); }

    static sf_count_t length(void* user)
    {
        return static_cast<sf_count_t>(std::min<std::uint64_t>(of(user).source.size(),
                                                                std::numeric_limits<sf_count_t>::max()));
    }

    static sf_count_t seek(sf_count_t offset, int whence, void* user)
    {
        Reader& reader = of(user);
        const sf_count_t end = length(user);
        sf_count_t base = 0;
        if (whence == SEEK_CUR)
            base = reader.position;
        else if (whence == SEEK_END)
            base = end;
        // Seeks before the start are refused; past the end reads give nothing.
        if ((offset < 0 && base < -offset) || (offset > 0 && base > std::numeric_limits<sf_count_t>::max() - offset))
            return -1;
        reader.position = base + offset;
        return reader.position;
    }

    static sf_count_t read(void* ptr, sf_count_t count, void* user)
    {
        Reader& reader = of(user);
        if (count <= 0 || reader.position < 0)
            return 0;
        const std::span<std::uint8_t> dst(static_cast<std::uint8_t*>(ptr), static_cast<std::size_t>(count));
        const auto got = reader.source.readAt(static_cast<std::uint64_t>(reader.position), dst);
        if (!got) {
            reader.ioError = true;
            return 0;
        }
        reader.position += static_cast<sf_count_t>(*got);
        return static_cast<sf_count_t>(*got);
    }

    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }

    static sf_count_t tell(void* user) { return of(user).position; }
};

Decoder::Decoder(ByteSource& source) : reader_(new Reader{source})
{
    SF_VIRTUAL_IO io{&Reader::length, &Reader::seek, &Reader::read, &Reader::write, &Reader::tell};
    SF_INFO info{};
    file_ = sf_open_virtual(&io, SFM_READ, &info, reader_.get());
    if (file_ == nullptr) {
        error_ = reader_->ioError ? "The file could not be read." : sf_strerror(nullptr);
        return;
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
        error_ = "The file names no channels or no sample rate.";
        sf_close(file_);
        file_ = nullptr;
        return;
    }
    if (const auto cut = cutShort(file_))
        truncation_ = *cut;
    format_.sampleRate = static_cast<std::uint32_t>(info.samplerate);
    format_.channels = static_cast<std::uint32_t>(info.channels);
    format_.frames = info.frames;
    format_.sndfileFormat = info.format;
    nameFormat(format_);
    // Float files louder than full scale keep their peaks; the clip guard,
    // not the decoder, decides what to do with them.
    sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
}

Decoder::~Decoder()
{
    if (file_ != nullptr)
        sf_close(file_);
}

Decoder::Result Decoder::readMono(std::vector<float>& out, std::uint64_t maxFrames, const ProgressFn& progress)
{
    try {
        // Trust the claimed length only as far as the bytes that exist could
        // hold it; the vector grows for the rest.
        const std::uint64_t claimed = format_.frames > 0 ? static_cast<std::uint64_t>(format_.frames) : 0;
        const std::uint64_t plausible = reader_->source.size() * 2;
        out.reserve(out.size() + static_cast<std::size_t>(std::min({claimed, plausible, maxFrames})));
    } catch (const std::bad_alloc&) {
        error_ = "Not enough memory to decode the file.";
        return Result::Failed;
    }
    return readMono(maxFrames, progress, [&](std::span<const float> chunk) {
        try {
            out.insert(out.end(), chunk.begin(), chunk.end());
            return true;
        } catch (const std::bad_alloc&) {
            error_ = "Not enough memory to decode the file.";
            return false;
        }
    });
}

Decoder::Result Decoder::readMono(std::uint64_t maxFrames, const ProgressFn& progress, const MonoSink& sink)
{
    if (file_ == nullptr)
        return Result::Failed;
    if (!truncation_.empty()) {
        error_ = truncation_;
        return Result::Failed;
    }
    constexpr sf_count_t kChunkFrames = 16384;
    const std::size_t channels = format_.channels;
    std::vector<float> chunk;
    std::vector<float> mono;
    try {
        chunk.resize(static_cast<std::size_t>(kChunkFrames) * channels);
        if (channels != 1)
            mono.resize(static_cast<std::size_t>(kChunkFrames));
    } catch (const std::bad_alloc&) {
        error_ = "Not enough memory to decode the file.";
        return Result::Failed;
    }
    const double expected = format_.frames > 0 ? static_cast<double>(format_.frames) : 0.0;
    std::uint64_t total = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(file_, chunk.data(), kChunkFrames);
        if (got <= 0)
            break;
        const auto frames = static_cast<std::size_t>(got);
        // NaN or infinity in a float file would spread through the filters.
        for (float& x : std::span(chunk.data(), frames * channels))
            if (!std::isfinite(x))
                x = 0.0f;
        total += frames;
        if (total > maxFrames) {
            error_ = "The sound is too long for an archive sample.";
            return Result::Failed;
        }
        std::span<const float> taken(chunk.data(), frames);
        if (channels != 1) {
            const float scale = 1.0f / static_cast<float>(channels);
            for (std::size_t f = 0; f < frames; ++f) {
                const float* frame = chunk.data() + f * channels;
                float sum = 0.0f;
                for (std::size_t c = 0; c < channels; ++c)
                    sum += frame[c];
                mono[f] = sum * scale;
            }
            taken = std::span<const float>(mono.data(), frames);
        }
        if (!sink(taken))
            return Result::Failed;
        if (progress && !progress(expected > 0 ? std::min(1.0, static_cast<double>(total) / expected) : 0.0))
            return Result::Cancelled;
    }
    if (reader_->ioError) {
        error_ = "The file could not be read.";
        return Result::Failed;
    }
    if (sf_error(file_) != SF_ERR_NO_ERROR) {
        error_ = sf_strerror(file_);
        return Result::Failed;
    }
    if (total == 0) {
        error_ = "The file holds no audio.";
        return Result::Failed;
    }
    // A cut-off file decodes short of what its header promised. Lossy
    // streams only estimate their length, so only exact formats are held to it.
    if (!format_.lossy && format_.frames > 0 && total < static_cast<std::uint64_t>(format_.frames)) {
        error_ = "The file ends before its audio does (" + std::to_string(total) + " of " +
                 std::to_string(format_.frames) + " frames).";
        return Result::Failed;
    }
    return Result::Done;
}

} // namespace sbf::convert
