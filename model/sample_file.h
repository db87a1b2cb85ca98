#pragma once
// Writing whole files: one sample's WAV image, or any bytes, so that the
// target is replaced whole or not at all and no temporary file stays behind.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sbf {

class SbfArchive;

struct FileWriteResult {
    bool ok = false;
    // Why it failed, in plain words; may be empty when the system gave none.
    std::string reason;
};

FileWriteResult writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// The export image of the sample at index into path. scratch is reused
// across calls by callers that export many samples.
FileWriteResult exportSampleFile(const SbfArchive& archive, std::uint32_t index, const std::string& path,
                                 std::vector<std::uint8_t>& scratch);
FileWriteResult exportSampleFile(const SbfArchive& archive, std::uint32_t index, const std::string& path);

} // namespace sbf
