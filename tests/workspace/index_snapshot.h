#pragma once
// Everything an index holds about a folder, as one text to compare.
#include "workspace_index.h"

#include <sstream>
#include <string>

namespace wstest {

inline std::string snapshot(const sbf::workspace::WorkspaceIndex& index)
{
    std::ostringstream out;
    out.precision(17);
    for (const auto& a : index.archives())
        out << "archive " << a.path << ' ' << a.size << ' ' << a.sampleCount << ' ' << a.headerDigest << " ["
            << a.failure << "]\n";
    for (const auto& s : index.search({}))
        out << s.archive << ' ' << s.index << ' ' << s.label << ' ' << s.tag << ' ' << s.offset << ' ' << s.size
            << ' ' << s.rate << ' ' << s.channels << ' ' << s.bits << ' ' << s.frames << ' ' << s.duration << ' '
            << (s.peak ? std::to_string(*s.peak) : "-") << ' ' << (s.loudness ? std::to_string(*s.loudness) : "-")
            << ' ' << s.sha256 << '\n';
    return out.str();
}

// What a fresh index of the folder, in a file of its own, holds.
inline std::string freshSnapshot(const std::string& folder, const std::string& indexFile)
{
    sbf::workspace::WorkspaceIndex fresh(folder, {indexFile, false});
    fresh.update();
    return snapshot(fresh);
}

} // namespace wstest
