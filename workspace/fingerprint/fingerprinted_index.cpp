#include "fingerprinted_index.h"

#include "fingerprint_pass.h"

namespace sbf::fingerprint {

std::unique_ptr<workspace::WorkspaceIndex> openFingerprintedIndex(const std::string& folder,
                                                                  const workspace::OpenOptions& options)
{
    auto index = std::make_unique<workspace::WorkspaceIndex>(folder, options);
    // The pass holds no state, so every index can share one.
    static FingerprintPass fingerprints;
    if (!options.readOnly)
        index->addPass(fingerprints);
    return index;
}

} // namespace sbf::fingerprint
