#pragma once
// A copy of an archive with unsaved edits, kept where the editor finds it
// after a crash, a power cut or the end of the session. Each copy is a
// folder of the recovery folder holding the archive and a record of what it
// is a copy of; the editor writing a copy holds its folder's lock, so that
// no other editor offers a copy that is still being written.
#include "file_stamp.h"
#include "folder_lock.h"
#include "recovery_folder.h"
#include "sbf_archive.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <map>
#include <utility>
#include <vector>

namespace sbf {

struct RecoveryRecord {
    // The archive the copy was made from; empty for one never saved.
    std::string original;
    // That file as it was on disk when it was opened or last saved.
    std::optional<FileStamp> openedStamp;
    // When the copy was written, in seconds since the epoch.
    std::int64_t writtenAt = 0;
    // Undo steps away from the saved state.
    std::uint32_t edits = 0;
    std::uint32_t samples = 0;
    // The rows' labels in list order, as the window showed them; empty when
    // they count by position.
    std::vector<std::uint32_t> labels;

    friend bool operator==(const RecoveryRecord&, const RecoveryRecord&) = default;
};

// Lines of key=value; any path survives, newlines and all.
std::string formatRecord(const RecoveryRecord& record);
// Nullopt for a record that is not one.
std::optional<RecoveryRecord> parseRecord(std::string_view text);

// $XDG_STATE_HOME/sbfmanager/recovery, or ~/.local/state/sbfmanager/recovery
// when that is unset or not an absolute path.
std::string recoveryFolder();

// What makes a block the same block between two copies: its bytes' address
// while they are held, or its place in the file it is left in (kept open).
using BlockIdentity = std::pair<const void*, std::uint64_t>;

class RecoveryCopy {
public:
    RecoveryCopy() = default;
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;

    // A new copy's folder in folder (made, with its parents, private to the
    // user), locked; false with errno set on failure, ELOOP, ENOTDIR, EPERM
    // or EACCES when folder is refused (see openPrivateFolder).
    bool create(const std::string& folder);
    // Carries on an existing copy whose lock (taken by findRecoveryCopies)
    // the caller already holds: the copy is written through that lock's
    // descriptor, wherever its name now leads.
    void adopt(const std::string& copyFolder, std::unique_ptr<FolderLock> lock);
    bool isOpen() const { return !folder_.empty(); }
    const std::string& folder() const { return folder_; }

    // The archive, then the record, each replaced whole (never half
    // written); false with errno set on failure, the last copy left as it
    // was. Blocks unchanged since the last write are copied from the copy
    // on disk rather than sent again.
    bool write(std::span<const HeldBlock> blocks, const RecoveryRecord& record);
    // Removes the copy (only the files the editor writes there, then the
    // folder if that leaves it empty); the lock goes with it.
    void remove();

private:
    bool writeArchive(std::span<const HeldBlock> blocks, bool reuse);
    int folderFd() const { return lock_ ? lock_->fd() : -1; }

    std::string folder_;
    std::unique_ptr<FolderLock> lock_;
    // The blocks of the last copy written, kept alive so that their
    // addresses stay theirs, and where each starts in that copy.
    std::vector<HeldBlock> lastBlocks_;
    std::map<BlockIdentity, std::uint64_t> lastOffsets_;
};

// The file names inside a copy's folder.
std::string recoveryArchivePath(const std::string& copyFolder);
std::string recoveryRecordPath(const std::string& copyFolder);

enum class OriginalState {
    Unchanged,
    Changed, // another program wrote it since it was opened
    Missing,
    None,    // the archive had never been saved
};

struct FoundCopy {
    std::string folder;
    RecoveryRecord record;
    OriginalState original = OriginalState::None;
    // Held while the caller decides: no other editor takes the copy meanwhile.
    std::unique_ptr<FolderLock> lock;
    // Whether the user may write the original (or make it again): else the
    // copy may only be saved elsewhere, never over the path its record names.
    bool originalWritable = false;
};

// The copies that no running editor holds, newest first, each locked; none
// when folder is refused (see openPrivateFolder). Only folders of the user's
// own holding a regular archive and record of theirs are copies: links,
// FIFOs, devices and what others own are passed over, never opened, written
// or removed. Folders the editor made ("copy-…", the user's) that a crash
// left before their first whole copy are removed.
std::vector<FoundCopy> findRecoveryCopies(const std::string& folder);
// The same, saying why folder was refused; user: whose the copies must be.
std::vector<FoundCopy> findRecoveryCopies(const std::string& folder, FolderRefusal& refusal, uid_t user);

} // namespace sbf
