/*
 * Shows a copied sample as one vertical peak line per pixel column, recomputing the peaks whenever
 * the audio or the width changes. While following playback, a 30 ms timer polls playingFrame to
 * move the cursor and report the position in seconds to assistive technology; once the callback
 * yields nothing, following stops and the cursor is cleared. A left click maps its x to a frame
 * and emits playFromRequested.
 */
#include "waveform_view.h"

#include "contrast.h"
#include "waveform_accessible.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace SBFManager {

WaveformView::WaveformView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("waveformPane"));
    // The pane's own interface, so that screen readers hear the playing position.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&waveformAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    // paintEvent fills the whole rectangle, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // About one refresh per two frames of a 60 Hz screen: smooth, yet cheap.
    poll_.setInterval(30);
    connect(&poll_, &QTimer::timeout, this, &WaveformView::pollPosition);
}

QSize WaveformView::sizeHint() const
{
    return {400, 96};
}

void WaveformView::setAudio(std::span<const std::uint8_t> audio, const sbf::PcmFormat& format)
{
    audio_.assign(audio.begin(), audio.end());
    format_ = format;
    frames_ = frameCount(format, audio_.size());
    // Drops the cursor left over from the previous sample.
    stopFollowing();
    recomputePeaks();
}

void WaveformView::clearAudio()
{
    audio_.clear();
    frames_ = 0;
    stopFollowing();
    recomputePeaks();
}

void WaveformView::followPlayback()
{
    poll_.start();
    pollPosition();
}

void WaveformView::stopFollowing()
{
    poll_.stop();
    // Only a cursor that was shown causes a repaint and an announcement, so repeated stops stay
    // quiet.
    if (cursor_) {
        cursor_.reset();
        update();
        announcePosition();
    }
}

void WaveformView::announcePosition()
{
    // Only while a screen reader listens: the event builds the pane's interface.
    if (!QAccessible::isActive())
        return;
    // The value is in seconds: frame 11025 at 22050 Hz gives 0.5; max guards a sample rate of 0,
    // and no cursor reports 0.
    QAccessibleValueChangeEvent event(this, cursor_ ? static_cast<double>(*cursor_) / std::max(1u, format_.sampleRate)
                                                    : 0.0);
    QAccessible::updateAccessibility(&event);
}

void WaveformView::pollPosition()
{
    // With no callback set, the sample counts as not playing.
    const std::optional<std::uint64_t> frame = playingFrame ? playingFrame() : std::nullopt;
    if (!frame) {
        // Played out or stopped: the cursor goes with the sound.
        stopFollowing();
        return;
    }
    if (frame != cursor_) {
        // The cursor is held to at most frames_.
        cursor_ = std::min(*frame, frames_);
        update();
        announcePosition();
    }
}

void WaveformView::recomputePeaks()
{
    // One column per pixel of the full width; a width of 0 gives no peaks.
    peaks_ = columnPeaks(audio_, format_, width());
    update();
}

void WaveformView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    recomputePeaks();
}

int WaveformView::columnOf(std::uint64_t frame) const
{
    if (frames_ == 0)
        return 0;
    // Scales the frame onto the width: frame 11025 of 22050 at a width of 400 gives column 200.
    return static_cast<int>(frame * static_cast<std::uint64_t>(width()) / frames_);
}

void WaveformView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const QColor background = colours.color(QPalette::Base);
    const QColor text = colours.color(QPalette::Text);
    // Palette roles only, each checked against the background, so that the
    // sound stays visible in any palette, high contrast ones included.
    const QColor lines = firstVisible(background, kLineContrast, {colours.color(QPalette::Mid), text});
    const QColor wave = firstVisible(background, kWaveContrast, {colours.color(QPalette::Highlight), text});
    painter.fillRect(rect(), background);
    const double middle = height() / 2.0;
    // Leaves a pixel above and below: at a height of 96 the scale is 47, so a peak of 1 reaches y
    // = 1.
    const double scale = (height() - 2) / 2.0;
    painter.setPen(lines);
    painter.drawLine(QPointF(0, middle), QPointF(width(), middle));
    painter.setPen(wave);
    for (std::size_t column = 0; column < peaks_.size(); ++column) {
        // The half pixel puts the line in the centre of its pixel column.
        const auto x = static_cast<double>(column) + 0.5;
        // Screen y grows downwards, so the high peak is subtracted and drawn above the centre
        // line.
        painter.drawLine(QPointF(x, middle - peaks_[column].high * scale),
                         QPointF(x, middle - peaks_[column].low * scale));
    }
    if (cursor_) {
        painter.setPen(text);
        const int x = columnOf(*cursor_);
        painter.drawLine(x, 0, x, height());
    }
    painter.setPen(lines);
    // Shrinking by one keeps the right and bottom edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void WaveformView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, an empty sample or a zero width fall through to QWidget.
    if (event->button() != Qt::LeftButton || frames_ == 0 || width() <= 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int x = std::clamp(static_cast<int>(event->position().x()), 0, width() - 1);
    // Same scaling as the peaks: x 200 at a width of 400 over 22050 frames asks for frame 11025.
    emit playFromRequested(static_cast<std::uint64_t>(x) * frames_ / static_cast<std::uint64_t>(width()));
}

} // namespace SBFManager
