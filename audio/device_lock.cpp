/*
 * Scopes SDL's per-device audio lock; device 0 skips both the lock and the unlock.
 */
#include "device_lock.h"

#include <SDL.h>

namespace sbf::audio {

DeviceLock::DeviceLock(std::uint32_t device) : device_(device)
{
    if (device_ != 0)
        SDL_LockAudioDevice(device_);
}

DeviceLock::~DeviceLock()
{
    if (device_ != 0)
        SDL_UnlockAudioDevice(device_);
}

} // namespace sbf::audio
