#pragma once
// The recovery folder kept as private as ~/.ssh: it holds copies of the
// user's archives, and anyone else who could write into it could have the
// editor delete, overwrite or hang on what they put there. So the folder and
// the one above it (sbfmanager/) are used only when each is a real folder of
// the user's own that no one else may write, and everything in them is
// reached by descriptor, never through a link.
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace sbf {

struct FolderRefusal {
    enum class Reason {
        None,
        Link,          // a symbolic link
        NotFolder,     // a file, a FIFO, a device…
        NotOwned,      // another user's
        OpenToOthers,  // group or others may write into it
        Unusable,      // missing (when not to be made) or failing: see error
    };
    Reason reason = Reason::None;
    std::string path; // the folder refused
    int error = 0;
    explicit operator bool() const { return reason != Reason::None; }
};

// Descriptor of the folder at path, checked with the folder above it, or -1
// with refusal saying why. create makes what is missing: the folders above
// as any, these two private to the user (0700). user: whose they must be.
int openPrivateFolder(const std::string& path, bool create, uid_t user, FolderRefusal& refusal);
// The same refusal as errno, for callers that report errno: ELOOP, ENOTDIR,
// EPERM or EACCES.
int refusalErrno(const FolderRefusal& refusal);

// A folder or file inside that the user owns and no one else may write.
bool isPrivateEntry(const struct stat& st, uid_t user);

// Whether the user may write the file at path, or create it when it is not
// there; judged by its owner and mode for user rather than this process.
bool userMayWrite(const std::string& path, uid_t user);

} // namespace sbf
