#pragma once
// Writes many files into one folder so that each is complete or absent, at
// the cost of one flush to disk for the lot instead of one per file: each
// goes to a hidden temporary file, then one syncfs, then the renames, then
// one flush of the folder.
#include "byte_run.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sbf {

class RangeCopier;

class FileBatch {
public:
    // Check isOpen(): the folder must exist.
    explicit FileBatch(const std::string& folder);
    // Removes the temporary files not yet renamed into place.
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    bool isOpen() const { return folderFd_ >= 0; }
    // The runs into a temporary file for name (a plain file name in the
    // folder), those in a file copied from source. False with errno set (or
    // source->sourceChanged()); nothing of it stays behind.
    bool write(const std::string& name, std::span<const ByteRun> runs, RangeCopier* source = nullptr);
    std::size_t pendingFiles() const { return pending_.size(); }
    std::uint64_t pendingBytes() const { return pendingBytes_; }
    // Puts every file written since the last commit in place, in the order
    // written. On failure failedName() says which file (empty when the flush
    // of the whole batch failed) and errno why; files not yet renamed are
    // removed.
    bool commit();
    const std::string& failedName() const { return failedName_; }

private:
    struct Pending {
        std::string temp;
        std::string name;
    };
    void discardPending(std::size_t from);

    std::string folder_;
    int folderFd_ = -1;
    std::vector<Pending> pending_;
    std::uint64_t pendingBytes_ = 0;
    std::string failedName_;
    std::uint64_t nameSeed_ = 0;
};

} // namespace sbf
