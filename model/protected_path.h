#pragma once
// The kernel's protected_symlinks rule, applied whether or not the system
// enables it: anyone may plant a link in a sticky world-writable folder
// (/tmp), so a link there is followed only when it belongs to the folder's
// owner or to us.
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace sbf {

// The folder holding path ("." for a bare name, "/" for the root's entries).
std::string folderOf(const std::string& path);

// The text of the link at path; nullopt when it is no link or cannot be read.
std::optional<std::string> readLink(const std::string& path);

// Whether a link with these attributes, found in folder, may be followed.
bool mayFollow(const struct stat& link, const std::string& folder);

// path with every link along it followed where the rule allows: an absolute
// path of real folders, ending in the part that does not exist yet (if any).
// Nullopt with errno set: EACCES for a link that may not be followed, ELOOP
// for a chain that does not end.
std::optional<std::string> resolveProtected(const std::string& path);

// The same for a plain name inside folder, a path resolveProtected gave:
// one lstat where the name is no link, rather than one per folder above.
// found, when given, gets the file's lstat when it was no link (and is left
// alone otherwise).
std::optional<std::string> resolveProtectedIn(const std::string& folder, std::string_view name,
                                              struct stat* found = nullptr);

} // namespace sbf
