/*
 * Builds the five texts of a sample list row from the archive's getters, formatting numbers with
 * to_chars so the locale never changes them.
 */
#include "sample_row.h"

#include "sbf_archive.h"

#include <charconv>

namespace sbf {

std::string formatLength(float seconds)
{
    char text[32];
    // The float is widened first; general format drops trailing zeros, so 2.5 shows as 2.5.
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(seconds),
                                      std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

std::string sampleLabel(std::uint32_t index)
{
    return "Sample " + std::to_string(index);
}

std::string offsetText(const SbfArchive& archive, std::uint32_t index)
{
    return std::to_string(archive.getSampleOffset(index));
}

std::array<std::string, 5> sampleRowTexts(const SbfArchive& archive, std::uint32_t index)
{
    return {sampleLabel(index), archive.getType(index), offsetText(archive, index),
            std::to_string(archive.getSampleSize(index)) + " bytes",
            formatLength(archive.getSampleLength(index)) + " secs"};
}

} // namespace sbf
