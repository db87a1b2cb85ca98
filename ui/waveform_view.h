#pragma once
// The waveform of one sample with a play cursor. The cursor follows the
// position the audio engine reports while the sample plays; a click asks to
// play from the frame under the pointer.
#include "pcm_format.h"
#include "waveform_peaks.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace SBFManager {

class WaveformView : public QWidget {
    Q_OBJECT

public:
    explicit WaveformView(QWidget* parent = nullptr);

    // Copies the audio so that later edits of the archive cannot reach it.
    void setAudio(std::span<const std::uint8_t> audio, const sbf::PcmFormat& format);
    void clearAudio();
    std::uint64_t frames() const { return frames_; }
    std::uint32_t sampleRate() const { return format_.sampleRate; }

    // The frame of this pane's sample that is sounding now, nullopt when it
    // does not play. Polled while playing.
    std::function<std::optional<std::uint64_t>()> playingFrame;
    // Starts following the playing position (after a Play).
    void followPlayback();
    void stopFollowing();
    // The cursor's frame, nullopt when hidden.
    std::optional<std::uint64_t> cursorFrame() const { return cursor_; }
    const std::vector<ColumnPeak>& peaks() const { return peaks_; }

    QSize sizeHint() const override;

    // The least contrast with the background: the sound itself as any
    // graphic that carries meaning, the centre line and frame a little less.
    static constexpr double kWaveContrast = 3.0;
    static constexpr double kLineContrast = 1.5;

signals:
    void playFromRequested(std::uint64_t frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void recomputePeaks();
    void pollPosition();
    int columnOf(std::uint64_t frame) const;
    void announcePosition();

    std::vector<std::uint8_t> audio_;
    sbf::PcmFormat format_;
    std::uint64_t frames_ = 0;
    std::vector<ColumnPeak> peaks_;
    std::optional<std::uint64_t> cursor_;
    QTimer poll_;
};

} // namespace SBFManager
