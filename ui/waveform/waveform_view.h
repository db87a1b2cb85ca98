#pragma once
// The waveform of one sample under a time ruler, with a play cursor, a
// position readout, a selection and a level meter beside it. The cursor
// follows the position the audio engine reports while the sample plays; a
// click asks to play from the frame under the pointer, a drag selects.
// Zoom with Ctrl+wheel or + and -, back to the whole sample with 0; scroll
// with the wheel or the scroll bar; seek with Left, Right, Home and End;
// Space plays, Escape drops the selection, then stops.
#include "pcm_format.h"
#include "waveform_accessible.h"
#include "waveform_peaks.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QScrollBar;

namespace SBFManager {

// Frames from first up to end, end past first.
struct FrameRange {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    bool operator==(const FrameRange&) const = default;
};

class WaveformView : public QWidget, public WaveformPosition {
    Q_OBJECT

public:
    explicit WaveformView(QWidget* parent = nullptr);

    // Copies the audio so that later edits of the archive cannot reach it.
    // Shows the whole sample, with no selection and the cursor at its start.
    void setAudio(std::span<const std::uint8_t> audio, const sbf::PcmFormat& format);
    void clearAudio();
    std::uint64_t frames() const override { return frames_; }
    std::uint32_t sampleRate() const override { return format_.sampleRate; }

    // The frame of this pane's sample that is sounding now, nullopt when it
    // does not play. Polled while playing.
    std::function<std::optional<std::uint64_t>()> playingFrame;
    // Starts following the playing position (after a Play).
    void followPlayback();
    void stopFollowing();
    // The playing position's frame, nullopt when the sample does not play.
    std::optional<std::uint64_t> cursorFrame() const override { return cursor_; }
    // Where a Play without a selection starts: the frame last clicked or
    // sought to, nullopt until then.
    std::optional<std::uint64_t> seekFrame() const override { return seek_; }
    // The playing position, else the sought one, else the start.
    std::uint64_t positionFrame() const override { return cursor_.value_or(seek_.value_or(0)); }
    std::optional<FrameRange> selection() const { return selection_; }
    // Moves the cursor (clamped to the last frame); while the sample plays,
    // asks to play on from there.
    void seekTo(std::uint64_t frame) override;

    // The visible columns' peaks, one per pixel of waveArea().
    const std::vector<ColumnPeak>& peaks() const { return peaks_; }
    QRect waveArea() const;
    // The view: the frame at the wave area's left edge, and the frames each
    // pixel column spans (under 1 when columns share a frame).
    double viewStart() const { return start_; }
    double framesPerPixel() const { return framesPerPixel_; }
    bool showsWholeSample() const { return fitted_; }
    // The frame under an x of this widget, within the sample.
    std::uint64_t frameAt(double x) const;
    // Zooms by factor (over 1 in) keeping the frame under x where it is.
    void zoomAbout(double x, double factor);
    void showWholeSample();
    QScrollBar* scrollBar() const { return scroll_; }
    // "0:01.250 / 0:03.000, frame 11025": the position against the length.
    QString positionText() const;
    // The meter's level in dBFS, kMeterFloorDb when silent.
    double levelDb() const { return levelDb_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The least contrast with the background: the sound itself as any
    // graphic that carries meaning, the centre line and frame a little less.
    static constexpr double kWaveContrast = 3.0;
    static constexpr double kLineContrast = 1.5;
    // Pixels per frame at the closest zoom.
    static constexpr double kMaxPixelsPerFrame = 16.0;
    // The meter's range, and how fast it falls back (dB per second).
    static constexpr double kMeterFloorDb = -48.0;
    static constexpr double kMeterFallDbPerSecond = 24.0;
    // Pixel columns a keyboard step crosses, and a Shift step.
    static constexpr int kStepPixels = 10;
    static constexpr int kBigStepPixels = 100;

signals:
    void playFromRequested(std::uint64_t frame);
    // Space: play as the Play button does; Escape with no selection: stop.
    void playRequested();
    void stopRequested();
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void recomputePeaks();
    void pollPosition();
    void announcePosition();
    void setView(double start, double framesPerPixel);
    void syncScrollBar();
    void keepVisible(std::uint64_t frame);
    void updateLevel(double seconds);
    double xOf(double frame) const;
    double fittedFramesPerPixel() const;
    int rulerHeight() const;
    int meterWidth() const;
    QRect meterArea() const;
    void paintRuler(QPainter& painter, const QColor& background, const QColor& lines, const QColor& text);
    void paintMeter(QPainter& painter, const QColor& background, const QColor& lines, const QColor& bar);

    std::vector<std::uint8_t> audio_;
    sbf::PcmFormat format_;
    std::uint64_t frames_ = 0;
    PeakCache cache_;
    std::vector<ColumnPeak> peaks_;
    double start_ = 0;
    double framesPerPixel_ = 1;
    bool fitted_ = true;
    std::optional<std::uint64_t> cursor_;
    std::optional<std::uint64_t> seek_;
    std::optional<FrameRange> selection_;
    std::optional<std::uint64_t> dragAnchor_;
    double pressX_ = 0;
    bool dragging_ = false;
    bool following_ = false;
    double levelDb_ = kMeterFloorDb;
    QScrollBar* scroll_ = nullptr;
    // The scroll bar counts frames in units of this many.
    std::uint64_t scrollUnit_ = 1;
    bool syncingScroll_ = false;
    QTimer poll_;
};

} // namespace SBFManager
