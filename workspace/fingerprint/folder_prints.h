#pragma once
// A folder's fingerprints kept up to date, and clips searched in them. An
// archive whose size, time and inode are unchanged keeps its prints; a
// changed one is printed again; a vanished one is dropped. The table is
// replaced whole, so a reader or an interrupted update sees the old one or
// the new one, never a mix.
#include "landmarks.h"
#include "posting_table.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace sbf::fingerprint {

// The landmarks a sound at the print rate is indexed under.
std::vector<Landmark> indexPrints(std::span<const float> audio);

struct FolderChanges {
    std::vector<std::string> added, changed, removed; // archives, relative to the folder
    std::vector<std::pair<std::string, std::string>> refused; // archive and why
    // Why an existing table was thrown away and rebuilt; empty if it was not.
    std::string rebuilt;
    bool any() const { return !added.empty() || !changed.empty() || !removed.empty() || !rebuilt.empty(); }
};

// Samples printed so far and in all; false stops the update, leaving the
// table as it was.
using PrintProgress = std::function<bool(std::size_t done, std::size_t total)>;

// False, with error set, when the folder cannot be read or the table not
// written (or progress stopped it); the old table then stays.
bool updateFolderPrints(const std::string& folder, const std::string& tablePath, FolderChanges& changes,
                        std::string& error, const PrintProgress& progress = {});

// $XDG_CACHE_HOME/sbfmanager/workspaces/NAME-DIGEST.prints, one per folder
// (the digest is of its real path); the folders are made, private to the
// user. Empty, with error set, when they cannot be.
std::string defaultTablePath(const std::string& folder, std::string& error);

struct FoundSample {
    std::string archive; // relative to the folder
    std::uint32_t index = 0;
    double offsetSeconds = 0.0;
    double score = 0.0;
};

// Best first; empty when the clip matches nothing. clip is at the print rate.
std::vector<FoundSample> findInFolder(const PostingTable& table, const std::string& folder,
                                      std::span<const float> clip, std::size_t top);

} // namespace sbf::fingerprint
