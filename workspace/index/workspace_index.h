#pragma once
// The index of a folder of archives: one row per archive, one per sample, in
// an SQLite database that is only a cache (deleting it loses nothing). What
// the editor and sbftool call; no Qt.
#include "sample_pass.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sbf::workspace {

// Why the index cannot be opened, read or written, worded for a person:
// "TEXT: PATH[: REASON]".
class IndexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OpenOptions {
    // Empty: the folder's own database under
    // $XDG_CACHE_HOME/sbfmanager/workspaces/ (rebuilt when it is damaged).
    // Given: that file, refused rather than rebuilt when it is damaged.
    std::string indexFile;
    // No update will be asked for: a database that cannot be written is fine.
    bool readOnly = false;
};

struct ArchiveRecord {
    std::string path; // relative to the folder
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
    std::uint32_t sampleCount = 0;
    std::string headerDigest; // SHA-256 over the samples' headers, hex
    std::string failure;      // why the archive could not be read; empty when it was
};

struct SampleRecord {
    std::string archive; // relative to the folder
    std::uint32_t index = 0;
    std::string label;
    std::string tag;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
    std::uint64_t frames = 0;
    double duration = 0.0;
    std::optional<double> peak;     // dBFS; minus infinity for silence
    std::optional<double> loudness; // LUFS
    std::string sha256;             // of the sample's WAV image, as list --hash; empty when unreadable
};

struct UpdateProgress {
    std::uint32_t archivesDone = 0;
    std::uint32_t archivesToRead = 0; // archives new or changed since the last update
};

struct UpdateOptions {
    // Called on the calling thread after each archive; false cancels. A
    // cancelled update leaves each archive as it was or as it is now.
    std::function<bool(const UpdateProgress&)> progress;
    unsigned threads = 0; // 0: one per core, two at least
};

struct Refusal {
    std::string path;
    std::string reason;
};

struct UpdateReport {
    std::vector<std::string> added, changed, removed; // relative paths, in path order
    std::vector<Refusal> refused;                     // archives read this time that failed to load
    bool cancelled = false;
};

// Ranges are inclusive; a bound left out is open.
struct Range {
    std::optional<double> low, high;
};

struct SearchQuery {
    std::optional<std::string> label; // part of the label, case-insensitive (ASCII)
    std::optional<std::string> tag;   // the whole tag, case-insensitive (ASCII)
    Range duration;                   // seconds
    std::optional<std::uint32_t> rate;
    Range loudness; // LUFS; samples without one never match a loudness range
    Range peak;     // dBFS; likewise
    std::optional<std::string> sha256; // 64 hex digits, either case
};

struct SampleRef {
    std::string archive;
    std::uint32_t index = 0;
};

struct DuplicateGroup {
    std::string sha256;
    std::uint64_t size = 0; // audio bytes of one copy (list's size)
    std::vector<SampleRef> samples; // two or more, by archive then index
};

class WorkspaceIndex {
public:
    // Opens the folder's index, creating or upgrading it, or rebuilding a
    // damaged one of our own. Throws IndexError.
    WorkspaceIndex(const std::string& folder, const OpenOptions& options = {});
    ~WorkspaceIndex();
    WorkspaceIndex(const WorkspaceIndex&) = delete;
    WorkspaceIndex& operator=(const WorkspaceIndex&) = delete;

    const std::string& folder() const; // canonical
    const std::string& indexFile() const;

    // Passes run by the next update; they are not owned. Must be added before
    // update(); their tables are created here.
    void addPass(SamplePass& pass);

    // Brings the index up to date with the folder: archives whose size,
    // modification time and inode are unchanged are not read again; each
    // changed one is replaced in one transaction; vanished ones are dropped.
    // Throws IndexError.
    UpdateReport update(const UpdateOptions& options = {});

    std::vector<ArchiveRecord> archives() const; // by path
    std::vector<SampleRecord> search(const SearchQuery& query) const; // by archive, then index
    std::vector<DuplicateGroup> duplicates() const; // by bytes the copies cost, most first

    // Where the folder's index lives by default (nothing is created).
    static std::string defaultIndexFile(const std::string& canonicalFolder);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace sbf::workspace
