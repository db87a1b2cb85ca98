// The WAV reader on arbitrary images. Any accepted image must give pointers
// that lie inside it; the sanitizers catch any read outside.
#include "wav_reader.h"

#include "pcm_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {

bool inside(const std::uint8_t* begin, const std::uint8_t* end, const std::uint8_t* p, std::size_t length)
{
    return p >= begin && p <= end && static_cast<std::size_t>(end - p) >= length;
}

// A well-formed image, so that mutations start deep inside the format: the
// first input byte picks where the fuzzer's bytes overwrite it.
std::vector<std::uint8_t> seeded(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kImage[] = {
        'R', 'I', 'F', 'F', 50, 0, 0, 0, 'W', 'A', 'V', 'E',                  //
        'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0,                     // odd chunk, padded
        'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x22, 0x56, 0, 0,        //
        0x44, 0xAC, 0, 0, 2, 0, 16, 0,                                        //
        'd', 'a', 't', 'a', 6, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    std::vector<std::uint8_t> image(std::begin(kImage), std::end(kImage));
    const std::size_t at = data[0] % image.size();
    const std::size_t length = size - 1;
    if (length > image.size() - at)
        image.resize(at + length);
    std::memcpy(image.data() + at, data + 1, length);
    return image;
}

void check(std::span<const std::uint8_t> image)
{
    sbf::audio::WAVData result;
    if (sbf::audio::LoadWAVAudioInMemoryEx(image, result) < 0)
        return;
    const std::uint8_t* begin = image.data();
    const std::uint8_t* end = begin + image.size();
    if (!inside(begin, end, result.wfx, sbf::PcmFormat::kSize) ||
        !inside(begin, end, result.startAudio, result.audioBytes) || result.audioBytes == 0)
        std::abort();
    // Touch every byte handed out.
    volatile std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < result.audioBytes; ++i)
        sum = sum + result.startAudio[i];
    for (std::size_t i = 0; i < sbf::PcmFormat::kSize; ++i)
        sum = sum + result.wfx[i];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Exact-size copies, so that any read past the end is out of bounds.
    const std::vector<std::uint8_t> raw(data, data + size);
    check(raw);
    if (size > 0)
        check(seeded(data, size));
    return 0;
}
