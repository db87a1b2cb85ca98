#include "export_commands.h"

#include "archive_io.h"
#include "interruption.h"
#include "progress.h"
#include "sample_row.h"

#include <filesystem>
#include <ostream>
#include <sstream>
#include <vector>

namespace sbftool {

std::string exportFileName(std::uint32_t index)
{
    return sbf::sampleLabel(index) + ".wav";
}

int exportOne(const std::string& archivePath, std::uint32_t index, const std::string& wavPath, ToolIo& io)
{
    sbf::SbfArchive archive;
    if (!loadArchive(archive, archivePath, io.err) || !requireSampleIndex(archive, index, archivePath, io.err))
        return kExitFailure;
    std::vector<std::uint8_t> buffer;
    return exportSampleFile(archive, index, wavPath, buffer, io.err) ? kExitSuccess : kExitFailure;
}

int exportAll(const std::string& archivePath, const std::string& folder, ToolIo& io)
{
    sbf::SbfArchive archive;
    if (!loadArchive(archive, archivePath, io.err))
        return kExitFailure;

    std::error_code ec;
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    if (folder.empty() || ec || !std::filesystem::is_directory(folder, ec)) {
        io.err << "sbftool: cannot create folder: " << folder;
        if (ec)
            io.err << ": " << ec.message();
        io.err << '\n';
        return kExitFailure;
    }

    const std::uint32_t count = archive.getSampleCount();
    Progress progress(io.showProgress ? &io.err : nullptr, "exporting", count);
    std::vector<std::uint8_t> buffer;
    const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
    // Held back so that it does not land in the middle of the progress line.
    std::ostringstream message;
    for (std::uint32_t i = 0; i < count; ++i) {
        progress.update(i);
        if (interruption() != 0) {
            progress.endLine();
            io.err << "sbftool: interrupted after " << i << " of " << count << " files; those stay complete\n";
            return kExitFailure;
        }
        if (!exportSampleFile(archive, i, prefix + exportFileName(i), buffer, message)) {
            progress.endLine();
            io.err << message.str();
            return kExitFailure;
        }
    }
    progress.update(count);
    return kExitSuccess;
}

} // namespace sbftool
