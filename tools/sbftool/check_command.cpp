/*
 * Reports for each WAV path whether the archive model would import it, using an empty archive only
 * for its checkSample test; the exit status is failure as soon as any path is refused.
 */
#include "check_command.h"

#include "archive_io.h"
#include "messages.h"
#include "sbf_archive.h"

#include <ostream>

namespace sbftool {

int checkFiles(const std::vector<std::string>& wavPaths, ToolIo& io)
{
    const sbf::SbfArchive archive;
    bool allAccepted = true;
    for (const std::string& path : wavPaths) {
        const std::int32_t result = archive.checkSample(path);
        io.out << path << ": ";
        // A positive result means accepted; zero or negative is turned into the refusal text by
        // importRefusal.
        if (result > 0) {
            io.out << "ok\n";
        } else {
            io.out << sbf::message::importRefusal(result) << '\n';
            allAccepted = false;
        }
    }
    return allAccepted ? kExitSuccess : kExitFailure;
}

int runCheck(const CommandSpec&, const Invocation& invocation, ToolIo& io)
{
    return checkFiles(invocation.operands, io);
}

} // namespace sbftool
