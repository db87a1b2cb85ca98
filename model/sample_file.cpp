#include "sample_file.h"

#include "atomic_file.h"
#include "error_text.h"
#include "sbf_archive.h"
#include "wav_image.h"

#include <cerrno>

namespace sbf {

FileWriteResult writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    errno = 0;
    AtomicFile file(path);
    if (!file.isOpen() || !file.write(bytes) || !file.commit())
        return {false, file.refusal().empty() ? errnoText(errno) : file.refusal()};
    return {true, {}};
}

FileWriteResult exportSampleFile(const SbfArchive& archive, std::uint32_t index, const std::string& path)
{
    const SampleEntry* entry = archive.sample(index);
    if (!entry || !wavImageLength(entry->size))
        return {false, "sample too large for a WAV file"};
    const auto parts = wavImageParts(entry->block());
    if (!parts)
        return {false, {}};
    const auto runs = parts->runs();
    errno = 0;
    AtomicFile file(path);
    if (!file.isOpen() || !file.reserve(parts->length()) || !file.writeRuns(runs) || !file.commit())
        return {false, file.refusal().empty() ? errnoText(errno) : file.refusal()};
    return {true, {}};
}

} // namespace sbf
