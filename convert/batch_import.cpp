/*
 * Inserts a list of files one after another from one position. With no conversion options each
 * file goes through the archive's own addSample; otherwise it goes through importAudioFile. A
 * refused file is recorded and the loop goes on, while a cancel stops it. Gain notes are collected
 * for converted files. With allOrNothing, whatever was taken is removed again when the run did not
 * take every file.
 */
#include "batch_import.h"

#include "archive_insert.h"
#include "messages.h"

#include <cerrno>

namespace sbf::convert {

BatchImportResult importBatch(SbfArchive& archive, std::uint32_t at, std::span<const std::string> paths,
                              const BatchImportOptions& options)
{
    BatchImportResult result;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (options.startingFile && !options.startingFile(i)) {
            result.cancelled = true;
            break;
        }
        // Only taken files advance the position, so a refused file leaves no gap: with at 5, if
        // the first file is refused and the second taken, the second lands at 5.
        const std::uint32_t position = at + result.taken;
        if (!options.conversion) {
            errno = 0;
            const std::int32_t added = archive.addSample(position, paths[i]);
            if (added > 0)
                ++result.taken;
            else
                result.refused.push_back({i, message::importRefusal(added),
                                          std::string(errno == ENOMEM ? message::kNotEnoughMemory : "")});
            continue;
        }
        ProgressFn step;
        if (options.converting)
            step = [&options, i](double done) { return options.converting(i, done); };
        const ImportOutcome outcome =
            importAudioFile(archive, position, Placement::Insert, paths[i], *options.conversion, step);
        if (outcome.cancelled()) {
            result.cancelled = true;
            break;
        }
        if (!outcome.ok()) {
            result.refused.push_back({i, message::kErrorImporting, outcome.error});
            continue;
        }
        ++result.taken;
        if (std::string note = gainNote(outcome.conversion.audio); !note.empty())
            result.noted.push_back({i, {}, std::move(note)});
    }
    // Removes from the last inserted back to the first: with at 5 and 3 taken, it removes 7, 6 and
    // 5, so each removal leaves the positions still to remove unchanged. taken ends at 0.
    if (options.allOrNothing && !result.allTaken()) {
        while (result.taken > 0)
            archive.removeSample(at + --result.taken);
    }
    return result;
}

} // namespace sbf::convert
