/*
 * Builds the import step for files changed since unpack. optionsFor turns fixed rate and loudness
 * values into ConvertOptions. changedFileConversion returns a callable that fills in any match
 * from what the manifest recorded of the replaced sample, then imports the audio in its place. The
 * callable returns the stored data length, or 0 with reason set when a match cannot be made, the
 * import is cancelled or it fails. Gain notes go to note when one is given.
 */
#include "folder_conversion.h"

#include "archive_insert.h"

#include <utility>

namespace sbf::convert {
namespace {

// What a manifest line of a new file lacks for match, as add refuses it.
std::string newFileProblem(std::string_view option)
{
    return std::string(option) + " match needs the sample a file replaces, and this line names a new file";
}

} // namespace

ConvertOptions optionsFor(const ConversionTarget& target)
{
    ConvertOptions options;
    if (target.rate == ConversionTarget::Rate::Value)
        options.sampleRate = target.hz;
    if (target.loudness == ConversionTarget::Loudness::Value)
        options.loudness = target.lufs;
    return options;
}

ChangedFileImport changedFileConversion(const ConversionTarget& target, ConversionNote note, ProgressFn progress)
{
    using Target = ConversionTarget;
    // Everything is captured by value, so the callable stays usable after the caller's target,
    // note and progress are gone.
    return [target, note = std::move(note), progress = std::move(progress)](
               SbfArchive& archive, std::uint32_t index, const std::string& path, ByteSource& source,
               const ManifestEntry& entry, std::string& reason) -> std::int32_t {
        ConvertOptions options = optionsFor(target);
        const auto& original = entry.original;
        if (target.rate == Target::Rate::Match) {
            if (!original) {
                reason = newFileProblem("--rate");
                return 0;
            }
            // A rate of 0 is out of range, and refused as such as 1 Hz is.
            options.sampleRate = original->sampleRate;
        }
        if (target.loudness == Target::Loudness::Match) {
            if (!original) {
                reason = newFileProblem("--loudness");
                return 0;
            }
            // The recorded loudness has two levels: absent means the manifest line never held one
            // and the file is refused; present but empty means the original was too quiet.
            if (!original->loudness) {
                reason = "--loudness match needs the original sample's loudness, which this manifest line does not "
                         "record (written by an older sbftool); unpack the archive again";
                return 0;
            }
            options.loudness = *original->loudness;
            // An empty value copied here leaves options asking for no loudness change.
            if (!options.loudness && note)
                note(path, "the original sample was too quiet to measure its loudness; no gain applied");
        }
        // The file goes in at index as an insert, converted with the options settled above.
        const auto outcome = importAudio(archive, index, Placement::Insert, source, options, progress);
        if (outcome.cancelled()) {
            reason = "interrupted";
            return 0;
        }
        if (!outcome.ok()) {
            reason = outcome.error;
            return 0;
        }
        if (const std::string gain = gainNote(outcome.conversion.audio); !gain.empty() && note)
            note(path, gain);
        // A non-zero length tells the caller the file was stored; every refusal above returns 0.
        return outcome.dataLength;
    };
}

} // namespace sbf::convert
