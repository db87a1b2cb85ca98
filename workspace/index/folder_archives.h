#pragma once
// The archives a folder tree holds: every *.sbf file (any case), found
// without following links to folders, so a loop of links cannot trap the walk.
#include <cstdint>
#include <string>
#include <vector>

namespace sbf::workspace {

struct FoundArchive {
    std::string path; // relative to the folder
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
    std::string refusal; // set for a name that is no regular file (a FIFO, a device)
};

// By path. Folders that cannot be read are passed over.
std::vector<FoundArchive> findArchives(const std::string& folder);

} // namespace sbf::workspace
