#pragma once
// What a file on disk looked like at one moment: enough to tell, later, that
// another program has replaced or rewritten it.
#include <cstdint>
#include <optional>
#include <string>

namespace sbf {

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Nullopt when there is no such file.
std::optional<FileStamp> stampFile(const std::string& path);

} // namespace sbf
