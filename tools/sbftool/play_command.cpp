#include "play_command.h"

#include <ostream>

#ifdef SBFTOOL_HAVE_AUDIO
#include "archive_io.h"
#include "interruption.h"
#include "sample_row.h"
#include "sbffile.h"

#include <chrono>
#include <thread>
#endif

namespace sbftool {

#ifdef SBFTOOL_HAVE_AUDIO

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
    // Until the last frame has been heard, not merely mixed: the device still
    // holds its latency's worth of sound when the voice runs dry.
    while (player.playingPosition()) {
        if (interruption() != 0) {
            player.stopSample();
            return kExitFailure;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return kExitSuccess;
}

#endif

int runPlay(const CommandSpec& spec, const Invocation& invocation, ToolIo& io)
{
    const auto index = indexOperand(spec, invocation, 1, io);
    if (!index)
        return kExitUsage;
#ifdef SBFTOOL_HAVE_AUDIO
    return playArchiveSample(invocation.operands[0], *index, io);
#else
    io.err << "sbftool: this build has no audio; play is not available\n";
    return kExitFailure;
#endif
}

} // namespace sbftool
