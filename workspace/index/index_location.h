#pragma once
// Where a folder's index lives and the checks made before SQLite may open
// it: the cache folders made private and never through a link, and no link
// or other odd file at the database's own names.
#include <string>

namespace sbf::workspace {

struct IndexLocation {
    std::string file;
    bool ours = false; // in our cache folder: a damaged one may be rebuilt
};

// $XDG_CACHE_HOME (else ~/.cache) /sbfmanager/workspaces/NAME-HASH.sqlite:
// the folder's name for people, a digest of its whole path so that two
// folders never share one.
std::string defaultIndexFile(const std::string& canonicalFolder);

// Makes the cache folders (0700) when the file is the default one, and
// resolves a chosen one under the rule for links in shared folders.
// Throws IndexError.
IndexLocation prepareIndexLocation(const std::string& canonicalFolder, const std::string& chosenFile, bool create);

// Refuses a link, a folder, a FIFO or a device at the database's path or at
// its -wal, -shm or -journal companions. Throws IndexError.
void refuseOddFiles(const std::string& file);

// Removes a damaged database of ours and its companions (nothing else).
void removeIndexFiles(const std::string& file);

} // namespace sbf::workspace
