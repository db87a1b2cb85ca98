/*
 * Keeps crash-recovery copies of an archive as folders inside a private recovery folder, each
 * holding the archive bytes and a small text record. create makes a hidden ".new-" folder, locks
 * it, then renames it to a "copy-" name. write stores the record and the archive through the
 * lock's descriptor, each file replaced through AtomicFile. writeArchive remembers where each
 * block landed, so the next write can copy unchanged blocks out of the previous archive.
 * findRecoveryCopies lists the folders no editor holds that have a whole archive and a readable
 * record, newest first, with their locks held; remove deletes only the user's regular files, then
 * the folder if that empties it.
 */
#include "recovery_copy.h"

#include "atomic_file.h"
#include "range_copy.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace sbf {
namespace {

constexpr std::string_view kArchiveName = "archive.sbf";
constexpr std::string_view kRecordName = "record";
// The record must start with exactly this line; parseRecord refuses any text that does not.
constexpr std::string_view kRecordFirstLine = "sbfmanager recovery 1";
// A folder still being made: never listed.
constexpr std::string_view kNewPrefix = ".new-";
// What the editor names the folders it makes; only these are copies.
constexpr std::string_view kCopyPrefix = "copy-";

// A backslash becomes two backslashes and a newline becomes backslash followed by n, so any path
// fits on one record line. For example, a path a<newline>b is written as the four characters a,
// backslash, n, b.
std::string escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Reverses escaped. A backslash before any character other than n or a backslash makes the whole
// value unreadable (nullopt), and parseRecord then refuses the record.
std::optional<std::string> unescaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash as the last character has nothing to escape.
        if (++i == text.size())
            return std::nullopt;
        if (text[i] == 'n')
            out += '\n';
        else if (text[i] == '\\')
            out += '\\';
        else
            return std::nullopt;
    }
    return out;
}

// True only when from_chars reads the whole text as a T. Empty text, a leading space or sign,
// trailing characters as in "12x", or a value out of T's range all fail.
template <typename T>
bool parseNumber(std::string_view text, T& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The result is open, then write, then commit through AtomicFile, stopping at the first step that
// fails.
bool writeWhole(int folderFd, std::string_view name, std::string_view text)
{
    AtomicFile file(folderFd, std::string(name));
    return file.isOpen() && file.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}) &&
           file.commit();
}

// The file name in folderFd when it is a regular file of user's, opened so
// that a link is not followed and a FIFO does not wait for a writer; -1
// otherwise.
int openOwnFile(int folderFd, std::string_view name, uid_t user)
{
    const int fd = ::openat(folderFd, std::string(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    // The checks run on the opened descriptor, so a name swapped after the open cannot pass them.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Nullopt when the file is not the user's regular file or a read fails.
std::optional<std::string> readRecord(int folderFd, uid_t user)
{
    const int fd = openOwnFile(folderFd, kRecordName, user);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    // A few lines and a label for each row; anything far longer is not one.
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < (64u << 20))
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    // got < 0 means read failed. A loop stopped by the size cap leaves got positive, and what was
    // read so far is returned for parseRecord to judge.
    if (got < 0)
        return std::nullopt;
    return text;
}

// Returns every name except . and .. as a list. The descriptor is duplicated because closedir
// closes the one fdopendir takes, and folderFd stays open for the caller. An empty list means
// either an empty folder or a failure to open it.
std::vector<std::string> namesIn(int folderFd)
{
    std::vector<std::string> names;
    const int fd = ::dup(folderFd);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// Removes the copy folder name in parentFd, open as folderFd: the regular
// files of the user's in it, then the folder when that empties it. Anything
// else (a link, a FIFO, what another user put there) stays, and so does the
// folder.
void removeCopyFolder(int parentFd, const std::string& name, int folderFd, uid_t user)
{
    // Each entry is judged by lstat, not by what it points to, and is unlinked only when it is the
    // user's regular file.
    for (const std::string& entry : namesIn(folderFd)) {
        struct stat st {};
        if (::fstatat(folderFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == user)
            ::unlinkat(folderFd, entry.c_str(), 0);
    }
    // Without the parent there is nothing to check the name against, so the folder itself stays.
    if (parentFd < 0)
        return;
    // Only when the name still leads to the folder emptied.
    struct stat emptied {};
    struct stat there {};
    // The name must still lead to the same device and inode. AT_REMOVEDIR fails on its own if
    // anything is left inside.
    if (::fstat(folderFd, &emptied) == 0 && ::fstatat(parentFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        emptied.st_dev == there.st_dev && emptied.st_ino == there.st_ino)
        ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

// Six hex digits from the low 24 bits of one 64-bit draw, lowest nibble first. For example, bits
// ending in 0x3a7 give "7a3000". The generator is seeded once per thread.
std::string randomName()
{
    static thread_local std::mt19937_64 rng(std::random_device{}());
    static constexpr char kDigits[] = "0123456789abcdef";
    std::uint64_t bits = rng();
    std::string name(6, '0');
    for (char& c : name) {
        c = kDigits[bits & 15];
        bits >>= 4;
    }
    return name;
}

} // namespace

// Writes the fixed first line, then one key=value line per field. stamp appears only when
// openedStamp is set, as five numbers separated by spaces. For example, edits 3, samples 2 and
// labels {5,9} give the lines edits=3, samples=2 and labels=5,9, and every line ends in a newline.
std::string formatRecord(const RecoveryRecord& record)
{
    std::string text(kRecordFirstLine);
    text += "\noriginal=" + escaped(record.original);
    if (const auto& stamp = record.openedStamp) {
        text += "\nstamp=" + std::to_string(stamp->device) + ' ' + std::to_string(stamp->inode) + ' ' +
                std::to_string(stamp->size) + ' ' + std::to_string(stamp->modifiedSeconds) + ' ' +
                std::to_string(stamp->modifiedNanoseconds);
    }
    text += "\nwritten=" + std::to_string(record.writtenAt);
    text += "\nedits=" + std::to_string(record.edits);
    text += "\nsamples=" + std::to_string(record.samples);
    // Last, being the longest: a record cut short loses only the labels.
    if (!record.labels.empty()) {
        text += "\nlabels=";
        for (std::size_t k = 0; k < record.labels.size(); ++k) {
            if (k != 0)
                text += ',';
            text += std::to_string(record.labels[k]);
        }
    }
    text += '\n';
    return text;
}

// Splits the text on newlines. Lines without '=' and unknown keys are skipped, while a known key
// with an unreadable value refuses the whole record. A repeated key overwrites the earlier value.
// labels is checked against the samples value read so far, which formatRecord writes before it.
std::optional<RecoveryRecord> parseRecord(std::string_view text)
{
    RecoveryRecord record;
    bool first = true;
    bool hasOriginal = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without its newline is still read.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (first) {
            if (line != kRecordFirstLine)
                return std::nullopt;
            first = false;
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        bool ok = true;
        if (key == "original") {
            const auto path = unescaped(value);
            ok = path.has_value();
            if (ok)
                record.original = *path;
            // An empty original= line still counts; it stands for an archive never saved.
            hasOriginal = ok;
        } else if (key == "stamp") {
            FileStamp stamp;
            std::string_view rest = value;
            // Takes the text up to the next space and drops it, with the space, from rest. Once
            // rest is empty it yields empty fields, which parseNumber rejects, so fewer than five
            // fields fail.
            const auto next = [&rest]() {
                const auto space = rest.find(' ');
                const std::string_view field = rest.substr(0, space);
                rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
                return field;
            };
            ok = parseNumber(next(), stamp.device) && parseNumber(next(), stamp.inode) &&
                 parseNumber(next(), stamp.size) && parseNumber(next(), stamp.modifiedSeconds) &&
                 parseNumber(next(), stamp.modifiedNanoseconds) && rest.empty();
            if (ok)
                record.openedStamp = stamp;
        } else if (key == "written") {
            ok = parseNumber(value, record.writtenAt);
        } else if (key == "edits") {
            ok = parseNumber(value, record.edits);
        } else if (key == "samples") {
            ok = parseNumber(value, record.samples);
        } else if (key == "labels") {
            // Labels that do not read whole are left out: the rows count by position.
            std::vector<std::uint32_t> labels;
            std::string_view rest = value;
            bool whole = true;
            // For example, with samples 2, "4,7" reads 4 and 7 and is kept. "4,x" stops at x, and
            // "4,7" with samples 3 fails the count. In both of those cases labels stay empty and
            // the record is still accepted.
            while (whole && !rest.empty()) {
                const auto comma = rest.find(',');
                std::uint32_t label = 0;
                whole = parseNumber(rest.substr(0, comma), label);
                labels.push_back(label);
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
            if (whole && labels.size() == record.samples)
                record.labels = std::move(labels);
        }
        // Keys this version does not know are skipped: a later one may add some.
        if (!ok)
            return std::nullopt;
    }
    // Empty text never clears first, so it is refused like a wrong first line.
    if (first || !hasOriginal)
        return std::nullopt;
    return record;
}

// A relative XDG_STATE_HOME is ignored in favour of HOME. With HOME unset, the base becomes
// "/.local/state".
std::string recoveryFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.local/state";
    }
    return base + "/sbfmanager/recovery";
}

std::string recoveryArchivePath(const std::string& copyFolder)
{
    return copyFolder + '/' + std::string(kArchiveName);
}

std::string recoveryRecordPath(const std::string& copyFolder)
{
    return copyFolder + '/' + std::string(kRecordName);
}

// Opens the recovery folder, making it if needed. It then makes a uniquely named folder inside,
// locks it, renames it to a copy- name and adopts it; on failure the made folder is removed if
// empty.
bool RecoveryCopy::create(const std::string& folder)
{
    FolderRefusal refusal;
    const int dirFd = openPrivateFolder(folder, true, ::geteuid(), refusal);
    if (dirFd < 0) {
        errno = refusalErrno(refusal);
        return false;
    }
    // Keeps errno from the failing step across the cleanup calls. The made folder is removed only
    // while still empty, since AT_REMOVEDIR will not remove anything else.
    const auto fail = [dirFd](const std::string& made) {
        const int saved = errno;
        if (!made.empty())
            ::unlinkat(dirFd, made.c_str(), AT_REMOVEDIR);
        ::close(dirFd);
        errno = saved;
        return false;
    };
    // Made under a name no editor lists, then renamed once locked.
    std::string unique;
    std::string made;
    // Up to 64 random names are tried. EEXIST only means the name is taken; any other mkdir error
    // ends the attempt.
    for (int attempt = 0; attempt < 64 && made.empty(); ++attempt) {
        unique = randomName();
        const std::string name = std::string(kNewPrefix) + unique;
        if (::mkdirat(dirFd, name.c_str(), 0700) == 0)
            made = name;
        else if (errno != EEXIST)
            return fail({});
    }
    if (made.empty())
        return fail({});
    auto lock = std::make_unique<FolderLock>();
    // Locking before the rename means findRecoveryCopies cannot lock and take the folder between
    // the rename and adopt.
    if (!lock->tryLockAt(dirFd, made, true))
        return fail(made);
    // The lock is on the folder itself, so it stays across the rename that
    // lets other editors see the folder.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // For example, copy-T-P-7a3000, then copy-T-P-7a30001 on the second try, where T is the
        // seconds and P the process id.
        const std::string named = std::string(kCopyPrefix) + std::to_string(::time(nullptr)) + '-' +
                                  std::to_string(::getpid()) + '-' + unique +
                                  (attempt ? std::to_string(attempt) : "");
        if (::renameat(dirFd, made.c_str(), dirFd, named.c_str()) == 0) {
            ::close(dirFd);
            adopt(folder + '/' + named, std::move(lock));
            return true;
        }
        // Only a name clash is retried; any other error gives up and removes the made folder.
        if (errno != EEXIST && errno != ENOTEMPTY)
            break;
    }
    return fail(made);
}

// Clears the reuse state: offsets from an earlier copy do not describe the archive in this folder,
// so the next write builds every block in full.
void RecoveryCopy::adopt(const std::string& copyFolder, std::unique_ptr<FolderLock> lock)
{
    folder_ = copyFolder;
    lock_ = std::move(lock);
    lastBlocks_.clear();
    lastOffsets_.clear();
}

// Everything goes through the lock's descriptor, not folder_, so a renamed or replaced path does
// not redirect the write.
bool RecoveryCopy::write(std::span<const HeldBlock> blocks, const RecoveryRecord& record)
{
    if (!isOpen()) {
        errno = EINVAL;
        return false;
    }
    const int fd = folderFd();
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    const std::string text = formatRecord(record);
    // The first time the record goes first: a folder is listed only once it
    // has both, so a whole archive is never left without its record.
    struct stat st {};
    // A missing record marks a copy that has not yet been written.
    const bool firstTime = ::fstatat(fd, std::string(kRecordName).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0;
    if (firstTime && !writeWhole(fd, kRecordName, text))
        return false;
    // The first attempt reuses bytes from the previous archive. If it fails, it has cleared the
    // reuse state, and the second attempt copies nothing from the old file.
    if (!writeArchive(blocks, true) && !writeArchive(blocks, false))
        return false;
    // After the first time, the record is rewritten only once the archive has committed.
    return firstTime || writeWhole(fd, kRecordName, text);
}

namespace {

// A block held in memory is identified by its bytes' address, and one still in its source file by
// the file object and its offset. A null first member marks a block writeArchive cannot identify.
BlockIdentity identityOf(const HeldBlock& block)
{
    if (block.stored)
        return {block.stored, 0};
    return {block.file.get(), block.sourceOffset};
}

} // namespace

// Builds a list of runs: held bytes, ranges of a source file, ranges of the previous archive, and
// runs without bytes. It writes them through AtomicFile, then records where each identified block
// begins for the next call.
bool RecoveryCopy::writeArchive(std::span<const HeldBlock> blocks, bool reuse)
{
    const int folderFd = this->folderFd();
    int lastFd = -1;
    // Reuse needs offsets from a write that succeeded. The old archive is reopened with the same
    // owner and regular-file checks as the record.
    if (reuse && !lastOffsets_.empty())
        lastFd = openOwnFile(folderFd, kArchiveName, ::geteuid());
    // When lastFd is -1 this copier is never chosen, because the lookups below are skipped.
    RangeCopier fromLast(lastFd);
    // Blocks left in the archive's file are copied from it (in practice one file).
    std::vector<std::pair<const FileSource*, std::unique_ptr<RangeCopier>>> files;
    std::vector<ByteRun> runs;
    std::vector<RangeCopier*> sources;
    std::vector<HeldBlock> kept;
    std::map<BlockIdentity, std::uint64_t> offsets;
    try {
        // Appends a run, joining it to the previous run when they are contiguous: two file runs
        // from one copier where the first ends at the second's offset, or two runs of held bytes
        // that adjoin in memory. For example, file runs at 0 of length 100 and at 100 of length 50
        // become one run at 0 of length 150.
        const auto add = [&](ByteRun run, RangeCopier* source) {
            if (run.length == 0)
                return;
            ByteRun* last = runs.empty() ? nullptr : &runs.back();
            const bool joins = last && (run.inFile() ? last->inFile() && sources.back() == source &&
                                                           last->sourceOffset + last->length == run.sourceOffset
                                                     : run.bytes && last->bytes && last->bytes + last->length == run.bytes);
            if (joins) {
                last->length += run.length;
                return;
            }
            runs.push_back(run);
            sources.push_back(source);
        };
        // One RangeCopier per distinct FileSource, found by linear search and made on first use.
        // The files list also feeds the unchanged check below.
        const auto copierOf = [&](const FileSource* file) {
            auto known = std::find_if(files.begin(), files.end(), [file](const auto& f) { return f.first == file; });
            if (known == files.end())
                known = files.emplace(files.end(), file, std::make_unique<RangeCopier>(file->fd()));
            return known->second.get();
        };
        // Copied before the loop so the addresses used as identities stay held until the next
        // write replaces lastBlocks_.
        kept.assign(blocks.begin(), blocks.end());
        std::uint64_t position = 0;
        for (const HeldBlock& block : blocks) {
            const BlockIdentity identity = identityOf(block);
            const bool known = identity.first != nullptr;
            // A block is read back from the old archive only when its identity is in the offsets
            // of the last write, taking its full length from the recorded offset.
            const auto last = lastFd >= 0 && known ? lastOffsets_.find(identity) : lastOffsets_.end();
            if (last != lastOffsets_.end()) {
                add(ByteRun::fromFile(last->second, block.fullLength), &fromLast);
            } else {
                // Otherwise the block is its stored bytes, then its source range, then a run
                // without bytes for any full length left. For example, stored 10, source 20 and
                // full 40 give runs of 10, 20 and 10.
                add({block.stored, block.storedLength}, nullptr);
                if (block.sourceLength != 0)
                    add(ByteRun::fromFile(block.sourceOffset, block.sourceLength), copierOf(block.file.get()));
                // Summed in 64 bits, so two large lengths cannot wrap.
                const std::uint64_t present = std::uint64_t{block.storedLength} + block.sourceLength;
                if (block.fullLength > present)
                    add({nullptr, block.fullLength - present}, nullptr);
            }
            // emplace does not overwrite, so a repeated identity keeps its first offset.
            if (known)
                offsets.emplace(identity, position);
            position += block.fullLength;
        }
    } catch (const std::bad_alloc&) {
        if (lastFd >= 0)
            ::close(lastFd);
        errno = ENOMEM;
        return false;
    }
    bool ok = false;
    {
        AtomicFile file(folderFd, std::string(kArchiveName));
        // A copy of bytes another program wrote over would restore the wrong blocks.
        const auto unchanged = [&files] {
            return std::none_of(files.begin(), files.end(), [](const auto& f) { return f.first->changedSinceOpen(); });
        };
        // reserve sizes the file to the runs' total before any bytes are written. commit is given
        // the same check.
        ok = unchanged() && file.isOpen() && file.reserve(totalLength(runs)) && file.writeRuns(runs, sources) &&
             file.commit(unchanged);
    }
    // errno from the failing step is saved before close can change it.
    const int saved = errno;
    if (lastFd >= 0)
        ::close(lastFd);
    if (ok) {
        // Only a committed archive replaces the reuse state.
        lastBlocks_ = std::move(kept);
        lastOffsets_ = std::move(offsets);
    } else {
        // Whatever stands on disk now, it is not known to match what was kept.
        lastBlocks_.clear();
        lastOffsets_.clear();
    }
    errno = saved;
    return ok;
}

// Splits folder_ at the last slash, opens the parent with the same checks as the recovery folder,
// and empties the copy through the lock's descriptor. The state is cleared even when the folder
// cannot be reached. The lock is released only after removal, so no other editor takes the folder
// while it is being emptied.
void RecoveryCopy::remove()
{
    if (!isOpen())
        return;
    if (folderFd() >= 0) {
        const auto slash = folder_.find_last_of('/');
        const std::string parent = slash == std::string::npos ? std::string(".") : folder_.substr(0, slash);
        const std::string name = folder_.substr(slash == std::string::npos ? 0 : slash + 1);
        FolderRefusal refusal;
        // If the parent is refused, removeCopyFolder still deletes the files but leaves the folder
        // itself.
        const int parentFd = openPrivateFolder(parent, false, ::geteuid(), refusal);
        removeCopyFolder(parentFd, name, folderFd(), ::geteuid());
        if (parentFd >= 0)
            ::close(parentFd);
    }
    folder_.clear();
    lock_.reset();
    lastBlocks_.clear();
    lastOffsets_.clear();
}

// Checks against the effective user and drops the refusal reason.
std::vector<FoundCopy> findRecoveryCopies(const std::string& folder)
{
    FolderRefusal refusal;
    return findRecoveryCopies(folder, refusal, ::geteuid());
}

std::vector<FoundCopy> findRecoveryCopies(const std::string& folder, FolderRefusal& refusal, uid_t user)
{
    std::vector<FoundCopy> found;
    const int dirFd = openPrivateFolder(folder, false, user, refusal);
    if (dirFd < 0) {
        // Not made yet: nothing to offer, and nothing wrong.
        if (refusal.reason == FolderRefusal::Reason::Unusable && refusal.error == ENOENT)
            refusal = {};
        return found;
    }
    for (const std::string& name : namesIn(dirFd)) {
        if (!name.starts_with(kCopyPrefix))
            continue;
        struct stat listed {};
        // A link named copy-… is judged as a link, not as its target, and is passed over.
        if (::fstatat(dirFd, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(listed.st_mode) ||
            !isPrivateEntry(listed, user))
            continue;
        auto lock = std::make_unique<FolderLock>();
        // Held by a running editor, which may be writing it right now.
        if (!lock->tryLockAt(dirFd, name, true))
            continue;
        // The lock's descriptor is the folder actually opened. It must match what was stat'ed by
        // name, so a swap between the two steps is skipped.
        const int copyFd = lock->fd();
        struct stat opened {};
        if (::fstat(copyFd, &opened) != 0 || opened.st_dev != listed.st_dev || opened.st_ino != listed.st_ino ||
            !isPrivateEntry(opened, user))
            continue;
        struct stat archive {};
        if (::fstatat(copyFd, std::string(kArchiveName).c_str(), &archive, AT_SYMLINK_NOFOLLOW) != 0) {
            // Its editor ended before the first copy was whole: nothing to offer.
            if (errno == ENOENT)
                removeCopyFolder(dirFd, name, copyFd, user);
            continue;
        }
        if (!S_ISREG(archive.st_mode) || archive.st_uid != user)
            continue;
        const auto text = readRecord(copyFd, user);
        const auto record = text ? parseRecord(*text) : std::nullopt;
        if (!record)
            continue;
        // Starts as None, which stays for a record with an empty original.
        FoundCopy copy{folder + '/' + name, *record, OriginalState::None, std::move(lock)};
        if (!record->original.empty()) {
            const auto now = stampFile(record->original);
            // Missing when the file cannot be stamped now, Changed when both stamps exist and
            // differ, otherwise Unchanged. This includes a record that has no stamp.
            copy.original = !now                                                 ? OriginalState::Missing
                            : record->openedStamp && *now != *record->openedStamp ? OriginalState::Changed
                                                                                  : OriginalState::Unchanged;
            copy.originalWritable = userMayWrite(record->original, user);
        }
        try {
            found.push_back(std::move(copy));
        } catch (const std::bad_alloc&) {
            // If the list cannot grow, the copies found so far are returned.
            break;
        }
    }
    ::close(dirFd);
    // stable_sort keeps directory order among copies with equal writtenAt.
    std::stable_sort(found.begin(), found.end(), [](const FoundCopy& a, const FoundCopy& b) {
        return a.record.writtenAt > b.record.writtenAt;
    });
    return found;
}

} // namespace sbf
