#pragma once
// Packing a folder whose edited files need converting: the rate and loudness
// asked, each either a value or a match for the sample the file replaces
// (what the manifest recorded of it). sbftool's pack --convert and the
// editor's Rebuild from Folder both pack through this.
#include "archive_folder.h"
#include "conversion.h"

#include <cstdint>
#include <functional>
#include <string>

namespace sbf::convert {

// What --rate and --loudness ask, before the replaced sample is known.
struct ConversionTarget {
    enum class Rate { Keep, Match, Value } rate = Rate::Keep;
    std::uint32_t hz = 0;
    enum class Loudness { Off, Match, Value } loudness = Loudness::Off;
    double lufs = 0.0;
};

// The options of a target's values; a match is the caller's to fill in.
ConvertOptions optionsFor(const ConversionTarget& target);

// Told what the user should know of one file's conversion (its gain, a
// match that could not be measured).
using ConversionNote = std::function<void(const std::string& path, const std::string& note)>;

// Converts a file that changed since unpack, a match referring to what the
// manifest recorded for the sample it replaces. progress returning false
// refuses the file as "interrupted". target is copied.
ChangedFileImport changedFileConversion(const ConversionTarget& target, ConversionNote note,
                                        ProgressFn progress = {});

} // namespace sbf::convert
