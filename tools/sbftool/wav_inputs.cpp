/*
 * Expands command-line operands into a list of file paths. A folder contributes the regular,
 * non-hidden files directly inside it whose names pass a filter, sorted in natural order. Anything
 * else is passed through as given. expandWavInputs uses a case-insensitive .wav test as that
 * filter.
 */
#include "wav_inputs.h"

#include "natural_order.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace sbftool {
namespace {

bool hasWavExtension(std::string_view name)
{
    // Compares only the last four characters, lowered by hand for ASCII so the locale cannot
    // change the result; TAKE.WAV passes, and a three-character name does not.
    if (name.size() < 4)
        return false;
    std::string extension(name.substr(name.size() - 4));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension == ".wav";
}

bool listFolder(const std::string& folder, std::vector<std::string>& wavPaths, std::ostream& err,
                bool (*takeName)(std::string_view))
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // An entry whose type cannot be read makes is_regular_file return false, so it is skipped
        // without stopping the listing.
        if (name.starts_with('.') || !takeName(name) || !it->is_regular_file(typeError))
            continue;
        names.push_back(name);
    }
    // A folder that cannot be opened, or read to its end, fails the whole expansion; paths added
    // for earlier operands stay in wavPaths.
    if (ec) {
        err << "sbftool: cannot read folder: " << folder << ": " << ec.message() << '\n';
        return false;
    }
    std::sort(names.begin(), names.end(), naturalLess);
    // A slash is added only when missing, so out and out/ both give out/NAME.
    const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
    for (const std::string& name : names)
        wavPaths.push_back(prefix + name);
    return true;
}

} // namespace

bool expandWavInputs(const std::vector<std::string>& operands, std::vector<std::string>& wavPaths,
                     std::ostream& err)
{
    return expandInputs(operands, wavPaths, err, &hasWavExtension);
}

bool expandInputs(const std::vector<std::string>& operands, std::vector<std::string>& wavPaths, std::ostream& err,
                  bool (*takeName)(std::string_view name))
{
    for (const std::string& operand : operands) {
        std::error_code ec;
        if (std::filesystem::is_directory(operand, ec)) {
            if (!listFolder(operand, wavPaths, err, takeName))
                return false;
        } else {
            // Anything else is a WAV file; import says if it is not one.
            wavPaths.push_back(operand);
        }
    }
    return true;
}

} // namespace sbftool
