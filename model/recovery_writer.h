#pragma once
// Writes an editor's recovery copy on a thread of its own, so that a copy of
// a large archive never holds up the window. Requests are coalesced: one
// asked for while another is being written replaces any still waiting, and
// only the newest is written.
#include "recovery_copy.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sbf {

class RecoveryWriter {
public:
    // Copies go into a folder of their own in folder, made at the first write.
    explicit RecoveryWriter(std::string folder);
    // Does what is still asked, then stops.
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    // Writes into an existing copy (one recovered) rather than a new one.
    void adopt(const std::string& copyFolder, std::unique_ptr<FolderLock> lock);
    void write(std::vector<HeldBlock> blocks, RecoveryRecord record);
    // The copy goes: the edits were saved, discarded or undone.
    void remove();
    // Waits up to timeout for what was asked to be done; true when it is and
    // the copy on disk matches the last request.
    bool finish(std::chrono::milliseconds timeout);
    // The copy's folder, empty while there is none.
    std::string copyFolder() const;
    // errno of the last failed write, 0 after a success.
    int lastError() const;

private:
    struct Job {
        bool remove = false;
        std::vector<HeldBlock> blocks;
        RecoveryRecord record;
    };
    void run();

    const std::string folder_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Job> pending_;
    bool busy_ = false;
    bool stopping_ = false;
    bool matches_ = true;
    int lastError_ = 0;
    std::string copyFolder_;
    // Touched by the worker only, or under the mutex while it is idle.
    RecoveryCopy copy_;
    std::thread worker_;
};

} // namespace sbf
