#pragma once
// A folder's fingerprints as queries read them, and clips searched in them.
// The landmarks live in the workspace index (FingerprintPass); the posting
// table beside it (INDEX.prints) is built from them, and built again
// whenever they have changed since, so it is never older than the index.
#include "landmarks.h"
#include "posting_table.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace sbf::fingerprint {

// The landmarks a sound at the print rate is indexed under.
std::vector<Landmark> indexPrints(std::span<const float> audio);

std::string postingTablePath(const std::string& indexFile);

struct PostingsOpened {
    std::unique_ptr<PostingTable> table;
    // Why the table on disk was not used and was built again (missing, stale,
    // damaged); empty when it was current.
    std::string rebuilt;
};

// The current posting table for the index at indexFile. Null table, with
// error set, when the index holds no fingerprints or cannot be read, or the
// table cannot be written.
PostingsOpened openPostings(const std::string& indexFile, std::string& error);

struct FoundSample {
    std::string archive; // relative to the folder
    std::uint32_t index = 0;
    double offsetSeconds = 0.0;
    double score = 0.0;
};

// Best first; empty when the clip matches nothing. clip is at the print
// rate; folder is the one the index is of, where the samples are re-read.
std::vector<FoundSample> findInFolder(const PostingTable& table, const std::string& folder,
                                      std::span<const float> clip, std::size_t top);

} // namespace sbf::fingerprint
