#pragma once
// Holds SDL's audio thread off what it reads for as long as it lives.
#include <cstdint>

namespace sbf::audio {

class DeviceLock {
public:
    // Device 0 (none opened) locks nothing.
    explicit DeviceLock(std::uint32_t device);
    ~DeviceLock();
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    std::uint32_t device_;
};

} // namespace sbf::audio
