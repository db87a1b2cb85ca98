#include "play_command.h"

#include "archive_io.h"
#include "interruption.h"
#include "sample_row.h"
#include "sbffile.h"

#include <chrono>
#include <ostream>
#include <thread>

namespace sbftool {

int playArchiveSample(const std::string& archivePath, std::uint32_t index, ToolIo& io)
{
    // Starts the audio engine; if it cannot, the player itself says so and
    // ends the process, as the editor does.
    sbf::sbffile player;
    if (!loadArchive(player, archivePath, io.err) || !requireSampleIndex(player, index, archivePath, io.err))
        return kExitFailure;
    if (io.showProgress) {
        io.err << "sbftool: playing " << sbf::sampleLabel(index) << " ("
               << sbf::formatLength(player.getSampleLength(index)) << " secs)\n";
    }
    player.playSample(index, false);
    while (player.isSamplePlaying()) {
        if (interruption() != 0) {
            player.stopSample();
            return kExitFailure;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    return kExitSuccess;
}

} // namespace sbftool
