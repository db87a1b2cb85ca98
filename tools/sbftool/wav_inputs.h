#pragma once
// The WAV files named on a command line: a file stands for itself, a folder
// for the .wav files directly in it (not hidden ones), in natural order of
// their names, so a folder that export-all wrote is read back in order.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace sbftool {

bool expandWavInputs(const std::vector<std::string>& operands, std::vector<std::string>& wavPaths,
                     std::ostream& err);
// The same, a folder standing for the files whose names pass takeName.
bool expandInputs(const std::vector<std::string>& operands, std::vector<std::string>& paths, std::ostream& err,
                  bool (*takeName)(std::string_view name));

} // namespace sbftool
