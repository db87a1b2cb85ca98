#pragma once
// What assistive technology learns of the waveform pane: its name, and the
// position as its value (seconds, from 0 to the sample's length): the playing
// one, else the cursor's, which setting the value moves.
#include <cstdint>
#include <optional>

class QAccessibleInterface;
class QWidget;

namespace SBFManager {

// What the interface reads of the pane, and the one thing it may do to it.
class WaveformPosition {
public:
    virtual std::uint64_t frames() const = 0;
    virtual std::uint32_t sampleRate() const = 0;
    virtual std::optional<std::uint64_t> cursorFrame() const = 0;
    virtual std::optional<std::uint64_t> seekFrame() const = 0;
    virtual std::uint64_t positionFrame() const = 0;
    virtual void seekTo(std::uint64_t frame) = 0;

protected:
    ~WaveformPosition() = default;
};

// The interface of pane, which is also its position.
QAccessibleInterface* waveformAccessible(QWidget* pane, WaveformPosition& position);

} // namespace SBFManager
