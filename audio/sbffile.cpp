// Placeholder until the SDL2 engine lands: archive only, no sound.
#include "sbffile.h"

namespace sbf {

sbffile::sbffile() = default;
sbffile::~sbffile() = default;

void sbffile::playSample(std::uint32_t, bool) {}
void sbffile::stopSample() {}
bool sbffile::isSamplePlaying() const { return false; }
void sbffile::PlayWave(audio::AudioEngine*, const std::uint8_t*, std::uint32_t, bool) {}

const std::uint8_t* sbffile::getSamplePlayBuffer(std::uint32_t index) const
{
    const SampleEntry* entry = sample(index);
    return entry ? entry->data.get() : nullptr;
}

} // namespace sbf
