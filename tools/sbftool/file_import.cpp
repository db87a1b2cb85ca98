/*
 * Inserts files into an in-memory archive through sbf::convert::importBatch, with a progress line
 * that advances as each file starts and a signal check both between files and during conversion.
 * Refusals are gathered into a buffer and printed only after the progress line ends, so they do
 * not interleave with it. A caught signal makes the call return false, which tells the caller not
 * to save.
 */
#include "file_import.h"

#include "archive_io.h"
#include "batch_import.h"
#include "interruption.h"
#include "progress.h"

#include <ostream>
#include <sstream>

namespace sbftool {

bool importFiles(sbf::SbfArchive& archive, const std::vector<std::string>& paths, std::uint32_t at,
                 const std::optional<sbf::convert::ConvertOptions>& conversion, ToolIo& io)
{
    Progress progress(io.showProgress ? &io.err : nullptr, "importing", paths.size());
    sbf::convert::BatchImportOptions options;
    options.conversion = conversion;
    options.startingFile = [&progress](std::size_t file) {
        progress.update(file);
        return interruption() == 0;
    };
    // Ctrl+C stops a long conversion; the command then saves nothing.
    options.converting = [](std::size_t, double) { return interruption() == 0; };
    const sbf::convert::BatchImportResult result = sbf::convert::importBatch(archive, at, paths, options);

    std::ostringstream refusals;
    for (const auto& refused : result.refused)
        reportError(refusals, refused.text, paths[refused.file], refused.reason);
    if (result.cancelled || interruption() != 0) {
        progress.endLine();
        io.err << refusals.str() << "sbftool: interrupted; nothing saved\n";
        return false;
    }
    // startingFile reports files only as they begin, so the bar is moved to the full count before
    // it ends.
    progress.update(paths.size());
    progress.endLine();
    for (const auto& noted : result.noted)
        io.err << "sbftool: " << paths[noted.file] << ": " << noted.reason << '\n';
    io.err << refusals.str();
    return result.refused.empty();
}

} // namespace sbftool
