/*
 * Holds the lower-case extensions that conversion takes, and matches the text after a name's last
 * dot against them in any case.
 */
#include "audio_names.h"

#include <algorithm>
#include <array>
#include <string>

namespace sbf::convert {
namespace {

constexpr std::array<std::string_view, 16> kExtensions = {
    "wav", "wave", "flac", "ogg", "oga", "opus", "mp3", "mp2", "aif", "aiff", "aifc", "au", "snd", "caf", "w64", "rf64"};

} // namespace

std::span<const std::string_view> audioExtensions()
{
    return kExtensions;
}

bool hasAudioExtension(std::string_view name)
{
    // Only the last dot counts, so "take.old.WAV" gives "WAV". A name with no dot is refused, and
    // a trailing dot gives an empty extension that matches nothing.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string extension(name.substr(dot + 1));
    // Lowers only A to Z, so the result does not depend on the locale.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

} // namespace sbf::convert
