#pragma once
// The folder's index as every program that updates it opens it: with the
// fingerprint pass, so that no update (sbftool's, or the editor's after a
// save) leaves the fingerprints behind the samples they were taken from.
#include "workspace_index.h"

#include <memory>
#include <string>

namespace sbf::fingerprint {

// Throws workspace::IndexError, as WorkspaceIndex does. A read-only index
// gets no pass: it is never updated.
std::unique_ptr<workspace::WorkspaceIndex> openFingerprintedIndex(const std::string& folder,
                                                                  const workspace::OpenOptions& options = {});

} // namespace sbf::fingerprint
