#include "sample_file.h"

#include "atomic_file.h"
#include "error_text.h"
#include "sbf_archive.h"
#include "wav_image.h"

#include <cerrno>
#include <new>

namespace sbf {

FileWriteResult writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    errno = 0;
    AtomicFile file(path);
    if (!file.isOpen() || !file.write(bytes) || !file.commit())
        return {false, errnoText(errno)};
    return {true, {}};
}

FileWriteResult exportSampleFile(const SbfArchive& archive, std::uint32_t index, const std::string& path,
                                 std::vector<std::uint8_t>& scratch)
{
    const auto length = wavImageLength(archive.getSampleSize(index));
    if (!length)
        return {false, "sample too large for a WAV file"};
    try {
        // The image builder leaves the bytes after the data to the caller's zeros.
        scratch.assign(*length, 0);
    } catch (const std::bad_alloc&) {
        return {false, "not enough memory"};
    }
    const std::uint32_t built = archive.exportSample(index, scratch);
    if (built == 0)
        return {false, {}};
    return writeWholeFile(path, std::span(scratch.data(), built));
}

FileWriteResult exportSampleFile(const SbfArchive& archive, std::uint32_t index, const std::string& path)
{
    std::vector<std::uint8_t> scratch;
    return exportSampleFile(archive, index, path, scratch);
}

} // namespace sbf
