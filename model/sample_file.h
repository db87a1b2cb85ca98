#pragma once
// Writing whole files: one sample's WAV image, or any bytes, so that the
// target is replaced whole or not at all and no temporary file stays behind.
#include <cstdint>
#include <span>
#include <string>

namespace sbf {

class SbfArchive;

struct FileWriteResult {
    bool ok = false;
    // Why it failed, in plain words; may be empty when the system gave none.
    std::string reason;
};

FileWriteResult writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// The export image of the sample at index into path. Zeros the sample only
// implies (a block cut off with its file) are written, never held.
FileWriteResult exportSampleFile(const SbfArchive& archive, std::uint32_t index, const std::string& path);

} // namespace sbf
