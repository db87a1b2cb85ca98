/*
 * A widget that draws a sample's waveform above its own scroll bar, with a time ruler and a level
 * meter, from a PeakCache over its own copy of the audio. The view state (start_, framesPerPixel_
 * and fitted_) changes only through setView, which clamps it, syncs the scroll bar and recomputes
 * the column peaks. While following playback, a timer polls the playingFrame callback to move the
 * cursor and feed the meter. Mouse and keys seek, select and zoom, and emit signals for playing
 * and stopping. The view is also its own WaveformPosition for the accessibility interface.
 */
#include "waveform_view.h"

#include "contrast.h"
#include "time_ruler.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace SBFManager {
namespace {

// About one refresh per two frames of a 60 Hz screen: smooth, yet cheap.
constexpr int kPollMs = 30;
// The meter shows the loudest of the sound this near the playing position.
constexpr double kMeterWindowSeconds = 0.025;
// Ctrl+wheel: each notch zooms by this much; + and - by twice as much.
constexpr double kWheelZoom = 1.5;
constexpr double kKeyZoom = 2.0;

QColor blend(const QColor& from, const QColor& to, double share)
{
    // share 0 gives from and 1 gives to, channel by channel. For example, at 0.3 a channel going
    // from 255 to 0 becomes 255 - 76.5 = 178.5, which rounds to 179. Alpha is not carried over.
    const auto mixed = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return QColor(mixed(from.red(), to.red()), mixed(from.green(), to.green()), mixed(from.blue(), to.blue()));
}

// For QAccessible::installFactory: the pane's interface, null for any other object.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    auto* view = qobject_cast<WaveformView*>(object);
    // qobject_cast accepts any WaveformView, but the name test answers only when Qt asks under
    // this exact class name. The view serves as both the pane and its position.
    if (view == nullptr || className != QLatin1String(WaveformView::staticMetaObject.className()))
        return nullptr;
    return waveformAccessible(view, *view);
}

} // namespace

WaveformView::WaveformView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("waveformPane"));
    // The pane's own interface, so that screen readers hear the playing position.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&accessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    // paintEvent fills the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tab or a click gives it the keys that seek and zoom.
    setFocusPolicy(Qt::StrongFocus);
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    scroll_->setObjectName(QStringLiteral("waveformScrollBar"));
    // Clicking the bar leaves the keyboard focus on the pane.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->hide();
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
        // The bar's value counts scrollUnit_ frames per step. syncingScroll_ keeps the bar's own
        // updates from syncScrollBar from calling setView back.
        if (!syncingScroll_)
            setView(static_cast<double>(static_cast<std::uint64_t>(value) * scrollUnit_), framesPerPixel_);
    });
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &WaveformView::pollPosition);
}

QSize WaveformView::sizeHint() const
{
    return {400, 96};
}

QSize WaveformView::minimumSizeHint() const
{
    // The ruler, the scroll bar and some sound between them.
    return {meterWidth() + 60, rulerHeight() + scroll_->sizeHint().height() + 24};
}

int WaveformView::rulerHeight() const
{
    return fontMetrics().height() + 4;
}

int WaveformView::meterWidth() const
{
    return std::max(8, fontMetrics().height() / 2 + 2);
}

QRect WaveformView::waveArea() const
{
    // The wave sits below the ruler, left of the meter, and above the scroll bar only while the
    // bar is shown. Sizes are clamped at 0 for a tiny widget.
    const int bottom = height() - (scroll_->isHidden() ? 0 : scroll_->sizeHint().height());
    return {0, rulerHeight(), std::max(0, width() - meterWidth()), std::max(0, bottom - rulerHeight())};
}

QRect WaveformView::meterArea() const
{
    const QRect wave = waveArea();
    // The meter runs to the bottom edge, beside the scroll bar, which is only as wide as the wave.
    return {wave.right() + 1, wave.top(), meterWidth(), height() - wave.top()};
}

void WaveformView::setAudio(std::span<const std::uint8_t> audio, const sbf::PcmFormat& format)
{
    // The view keeps its own copy, and the cache is built from that copy rather than from the
    // argument, so the cache's span stays valid for as long as the view holds the audio.
    audio_.assign(audio.begin(), audio.end());
    format_ = format;
    frames_ = frameCount(format, audio_.size());
    cache_ = PeakCache(audio_, format_);
    seek_.reset();
    selection_.reset();
    dragAnchor_.reset();
    // Clears the playing cursor, so a new sample starts fitted, with nothing sought or selected.
    stopFollowing();
    showWholeSample();
}

void WaveformView::clearAudio()
{
    // The cache is dropped before the buffer it reads is cleared.
    cache_ = PeakCache();
    audio_.clear();
    frames_ = 0;
    seek_.reset();
    selection_.reset();
    dragAnchor_.reset();
    stopFollowing();
    showWholeSample();
}

void WaveformView::followPlayback()
{
    following_ = true;
    poll_.start();
    // Polls at once, so the cursor shows up without waiting a timer interval.
    pollPosition();
}

void WaveformView::stopFollowing()
{
    following_ = false;
    // Repaints and announces only if there was a cursor. The timer keeps running so the meter can
    // fall; pollPosition stops it later.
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
    // The position is given in seconds; a rate of 0 counts as 1 to avoid dividing by zero.
    QAccessibleValueChangeEvent event(this, static_cast<double>(positionFrame()) / std::max(1u, format_.sampleRate));
    QAccessible::updateAccessibility(&event);
}

void WaveformView::pollPosition()
{
    if (following_) {
        // With no playingFrame callback set, playback counts as stopped.
        const std::optional<std::uint64_t> frame = playingFrame ? playingFrame() : std::nullopt;
        if (!frame) {
            // Played out or stopped: the cursor goes with the sound.
            stopFollowing();
        } else if (frame != cursor_) {
            // The cursor is clamped to frames_, which lets it sit just past the last frame.
            cursor_ = std::min(*frame, frames_);
            keepVisible(*cursor_);
            update();
            announcePosition();
        }
    }
    const double before = levelDb_;
    // Each tick counts as one timer interval of elapsed time for the meter's fall.
    updateLevel(kPollMs / 1000.0);
    if (levelDb_ != before)
        update(meterArea());
    // The timer stops only once playback is no longer followed and the meter has fallen to its
    // floor.
    if (!following_ && levelDb_ <= kMeterFloorDb)
        poll_.stop();
}

void WaveformView::updateLevel(double seconds)
{
    double level = kMeterFloorDb;
    if (cursor_ && frames_ > 0) {
        // The window extends reach frames on each side: 0.025 s at 48000 Hz is 1200 frames, plus
        // 1.
        const auto reach = static_cast<std::uint64_t>(kMeterWindowSeconds * format_.sampleRate) + 1;
        // Clamped because the cursor may equal frames_.
        const std::uint64_t at = std::min(*cursor_, frames_ - 1);
        const ColumnPeak peak = cache_.rangePeak(at > reach ? at - reach : 0, std::min(frames_, at + reach));
        const double amplitude = std::max(std::abs(peak.low), std::abs(peak.high));
        if (amplitude > 0)
            level = std::max(kMeterFloorDb, 20.0 * std::log10(amplitude));
    }
    // Rises at once, falls back slowly: the eye can follow a peak.
    levelDb_ = std::max(level, std::max(kMeterFloorDb, levelDb_ - kMeterFallDbPerSecond * seconds));
}

double WaveformView::fittedFramesPerPixel() const
{
    const int columns = waveArea().width();
    // A zero-width pane counts as 1 frame per pixel.
    return columns > 0 ? static_cast<double>(frames_) / columns : 1.0;
}

void WaveformView::showWholeSample()
{
    setView(0, fittedFramesPerPixel());
}

void WaveformView::setView(double start, double framesPerPixel)
{
    const int columns = waveArea().width();
    const double fitted = fittedFramesPerPixel();
    // The zoom is kept between the kMaxPixelsPerFrame limit and the fit to the whole sample. A fit
    // within a relative 1e-9 counts as fitted.
    framesPerPixel_ = std::min(std::max(framesPerPixel, 1.0 / kMaxPixelsPerFrame), fitted);
    fitted_ = frames_ == 0 || columns <= 0 || framesPerPixel_ >= fitted * (1 - 1e-9);
    if (fitted_) {
        // A fitted view always starts at frame 0.
        framesPerPixel_ = fitted;
        start_ = 0;
    } else {
        // last is the furthest start that still fills the pane: 10000 frames over 500 columns at
        // 10 frames per pixel gives 5000.
        const double last = static_cast<double>(frames_) - columns * framesPerPixel_;
        start_ = std::clamp(start, 0.0, std::max(0.0, last));
    }
    syncScrollBar();
    recomputePeaks();
}

void WaveformView::zoomAbout(double x, double factor)
{
    // A factor of 0, a negative factor or NaN is ignored.
    if (frames_ == 0 || !(factor > 0))
        return;
    const double offset = x - waveArea().left();
    // anchor is the frame under x, and the new start keeps it there. For example, start 1000, 10
    // frames per pixel and offset 50 give anchor 1500; a factor of 2 gives 5 frames per pixel and
    // start 1250, and 1250 + 50 × 5 is 1500 again. A factor above 1 zooms in.
    const double anchor = start_ + offset * framesPerPixel_;
    const double zoomed = std::min(std::max(framesPerPixel_ / factor, 1.0 / kMaxPixelsPerFrame), fittedFramesPerPixel());
    setView(anchor - offset * zoomed, zoomed);
}

void WaveformView::syncScrollBar()
{
    const bool wasHidden = scroll_->isHidden();
    syncingScroll_ = true;
    if (fitted_) {
        scroll_->hide();
    } else {
        // QScrollBar counts in int: a long sample scrolls in steps of frames.
        scrollUnit_ = std::max<std::uint64_t>(1, frames_ / (INT_MAX / 2));
        const double visible = waveArea().width() * framesPerPixel_;
        const auto unit = static_cast<double>(scrollUnit_);
        scroll_->setRange(0, static_cast<int>(std::max(0.0, (static_cast<double>(frames_) - visible) / unit)));
        // A page is one screen of frames, and a single step is a tenth of one.
        scroll_->setPageStep(std::max(1, static_cast<int>(visible / unit)));
        scroll_->setSingleStep(std::max(1, static_cast<int>(visible / unit / 10)));
        scroll_->setValue(static_cast<int>(std::lround(start_ / unit)));
        scroll_->show();
    }
    const int barHeight = scroll_->sizeHint().height();
    // The bar is placed at the bottom, as wide as the wave, on every call.
    scroll_->setGeometry(0, height() - barHeight, waveArea().width(), barHeight);
    syncingScroll_ = false;
    // Showing or hiding the bar changes the wave's height, so the whole pane is repainted.
    if (wasHidden != scroll_->isHidden())
        update();
}

void WaveformView::keepVisible(std::uint64_t frame)
{
    // A fitted view already shows every frame.
    if (fitted_)
        return;
    const double visible = waveArea().width() * framesPerPixel_;
    const auto at = static_cast<double>(frame);
    if (at < start_)
        setView(at, framesPerPixel_);
    else if (at >= start_ + visible)
        setView(at - visible * 0.9, framesPerPixel_);
}

void WaveformView::recomputePeaks()
{
    const int columns = waveArea().width();
    ColumnBounds bounds;
    if (fitted_) {
        // The same bounds that frameAt inverts when the view is fitted.
        bounds = fittedBounds(frames_, columns);
    } else if (frames_ > 0 && columns > 0) {
        // The visible columns only: the cache makes each cost the same at any zoom.
        bounds.resize(static_cast<std::size_t>(columns) + 1);
        for (int column = 0; column <= columns; ++column) {
            // When zoomed in to under a frame per pixel, neighbouring columns get equal bounds,
            // and columnSpan then shows one frame each.
            const double frame = std::floor(start_ + column * framesPerPixel_);
            bounds[static_cast<std::size_t>(column)] =
                std::min(frames_, static_cast<std::uint64_t>(std::max(0.0, frame)));
        }
    }
    peaks_ = cache_.peaks(bounds);
    update();
}

void WaveformView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A fitted view refits to the new width; a zoomed one keeps its zoom and has its start clamped
    // again.
    setView(start_, fitted_ ? fittedFramesPerPixel() : framesPerPixel_);
}

double WaveformView::xOf(double frame) const
{
    // Converts a frame to a widget x when zoomed; it inverts the zoomed branch of frameAt.
    return waveArea().left() + (frame - start_) / framesPerPixel_;
}

std::uint64_t WaveformView::frameAt(double x) const
{
    const QRect wave = waveArea();
    if (frames_ == 0 || wave.width() <= 0)
        return 0;
    // Clamping to the wave lets a pointer outside it pick the frame at the nearer edge.
    const double offset = std::clamp(x - wave.left(), 0.0, wave.width() - 1.0);
    if (fitted_) {
        // As the columns' own bounds count: column c starts at c * frames / width.
        return static_cast<std::uint64_t>(offset) * frames_ / static_cast<std::uint64_t>(wave.width());
    }
    const double frame = std::floor(start_ + offset * framesPerPixel_);
    return std::min(frames_ - 1, static_cast<std::uint64_t>(std::max(0.0, frame)));
}

void WaveformView::seekTo(std::uint64_t frame)
{
    if (frames_ == 0)
        return;
    // Clamped to the last frame, so a seek past the end lands on it.
    seek_ = std::min(frame, frames_ - 1);
    keepVisible(*seek_);
    update();
    if (cursor_) {
        emit playFromRequested(*seek_);
        // Announcing is left to pollPosition, which reports the cursor as it moves.
        return; // the cursor follows the sound from there
    }
    announcePosition();
}

QString WaveformView::positionText() const
{
    const double rate = std::max(1u, format_.sampleRate);
    const std::uint64_t at = positionFrame();
    // For example, frame 72000 at 48000 Hz reads "0:01.500 / …, frame 72000".
    return tr("%1 / %2, frame %3")
        .arg(clockText(static_cast<double>(at) / rate, 3), clockText(static_cast<double>(frames_) / rate, 3))
        .arg(at);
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

    const QRect area = waveArea();
    // The selection as a tint of the sound's colour, so that it shows
    // wherever the sound does; the sound on it keeps its contrast, taking
    // another role where the tint would swallow it.
    const QColor tint = blend(background, wave, 0.3);
    const QColor waveOnTint = firstVisible(tint, kWaveContrast, {wave, text, colours.color(QPalette::HighlightedText)});
    double selectionLeft = 0;
    // A right edge left of the left edge means no selection, so nothing is tinted and no column
    // counts as selected.
    double selectionRight = -1;
    if (selection_ && frames_ > 0) {
        selectionLeft = std::max<double>(area.left(), xOf(static_cast<double>(selection_->first)));
        selectionRight = std::min<double>(area.right() + 1, xOf(static_cast<double>(selection_->end)));
        if (selectionRight > selectionLeft)
            painter.fillRect(QRectF(selectionLeft, area.top(), selectionRight - selectionLeft, area.height()), tint);
    }

    const double middle = area.top() + area.height() / 2.0;
    // Keeps a full-scale peak one pixel inside the area. Positive values are drawn upwards.
    const double scale = (area.height() - 2) / 2.0;
    painter.setPen(lines);
    painter.drawLine(QPointF(area.left(), middle), QPointF(area.right() + 1, middle));
    for (std::size_t column = 0; column < peaks_.size(); ++column) {
        // The half-pixel offset centres each one-pixel line on its column.
        const double x = area.left() + static_cast<double>(column) + 0.5;
        painter.setPen(x >= selectionLeft && x < selectionRight ? waveOnTint : wave);
        painter.drawLine(QPointF(x, middle - peaks_[column].high * scale),
                         QPointF(x, middle - peaks_[column].low * scale));
    }
    if (selectionRight > selectionLeft) {
        painter.setPen(lines);
        painter.drawLine(QPointF(selectionLeft, area.top()), QPointF(selectionLeft, area.bottom()));
        painter.drawLine(QPointF(selectionRight, area.top()), QPointF(selectionRight, area.bottom()));
    }
    // The sought frame dashed, the playing one solid.
    if (seek_ && frames_ > 0) {
        const double x = std::floor(xOf(static_cast<double>(*seek_)));
        if (x >= area.left() && x <= area.right()) {
            painter.setPen(QPen(text, 1, Qt::DashLine));
            painter.drawLine(QPointF(x + 0.5, area.top()), QPointF(x + 0.5, area.bottom()));
        }
    }
    if (cursor_ && frames_ > 0) {
        const double x = std::floor(xOf(static_cast<double>(*cursor_)));
        // The cursor may stand one pixel past the last column, so a cursor at the very end still
        // shows.
        if (x >= area.left() && x <= area.right() + 1) {
            painter.setPen(text);
            painter.drawLine(QPointF(x + 0.5, area.top()), QPointF(x + 0.5, area.bottom()));
        }
    }
    // The ruler and meter are drawn after the wave so they cover anything painted into their
    // areas.
    paintRuler(painter, background, lines, text);
    paintMeter(painter, background, lines, wave);

    painter.setPen(lines);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        painter.setPen(QPen(text, 1, Qt::DotLine));
        painter.drawRect(area.adjusted(1, 1, -2, -2));
    }
}

void WaveformView::paintRuler(QPainter& painter, const QColor& background, const QColor& lines, const QColor& text)
{
    const int ruler = rulerHeight();
    const QRect area = waveArea();
    const QFontMetrics metrics = fontMetrics();
    painter.setPen(lines);
    // The ruler's bottom line is drawn even with no sample.
    painter.drawLine(0, ruler - 1, width(), ruler - 1);
    if (frames_ == 0)
        return;
    // The readout sits at the ruler's right end; labels stop short of it.
    const QString readout = positionText();
    const int readoutWidth = metrics.horizontalAdvance(readout) + 8;
    const QRect readoutBox(area.right() + 1 - readoutWidth, 0, readoutWidth, ruler - 1);
    RulerScale scale;
    scale.startFrame = start_;
    scale.framesPerPixel = framesPerPixel_;
    scale.sampleRate = format_.sampleRate;
    scale.width = area.width();
    // The spacing comes from the width of the widest label text, plus a gap.
    scale.minLabelSpacing = metrics.horizontalAdvance(QStringLiteral("00:00.000")) + 12;
    for (const RulerTick& tick : rulerTicks(scale)) {
        const double x = std::floor(area.left() + tick.x) + 0.5;
        painter.setPen(lines);
        if (tick.label.isEmpty()) {
            painter.drawLine(QPointF(x, ruler - 5), QPointF(x, ruler - 1));
            continue;
        }
        painter.drawLine(QPointF(x, 2), QPointF(x, ruler - 1));
        const QRect label(static_cast<int>(x) + 3, 0, metrics.horizontalAdvance(tick.label) + 2, ruler - 1);
        // A label that would run into the readout or past the wave is not drawn, but its tick line
        // already is.
        if (label.intersects(readoutBox) || label.right() > area.right())
            continue;
        painter.setPen(text);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, tick.label);
    }
    // Covers the tick lines that run under the readout.
    painter.fillRect(readoutBox, background);
    painter.setPen(text);
    painter.drawText(readoutBox.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, readout);
}

void WaveformView::paintMeter(QPainter& painter, const QColor& background, const QColor& lines, const QColor& bar)
{
    const QRect meter = meterArea().adjusted(2, 2, -2, -3);
    if (meter.width() <= 0 || meter.height() <= 0)
        return;
    painter.fillRect(meter, background);
    painter.setPen(lines);
    painter.drawRect(meter.adjusted(0, 0, -1, -1));
    // share is 0 at the floor and 1 at 0 dB, so a level halfway between them fills half the meter,
    // from the bottom up.
    const double share = (levelDb_ - kMeterFloorDb) / -kMeterFloorDb;
    const int filled = static_cast<int>(std::lround(share * (meter.height() - 2)));
    if (filled > 0)
        painter.fillRect(QRect(meter.left() + 1, meter.bottom() - filled, meter.width() - 2, filled), bar);
}

void WaveformView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || frames_ == 0 || width() <= 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press only notes where it happened; whether it is a click or a drag is decided on the move
    // or the release.
    pressX_ = event->position().x();
    dragAnchor_ = frameAt(pressX_);
    dragging_ = false;
}

void WaveformView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragAnchor_ || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const double x = event->position().x();
    // Until the pointer has moved the system's drag distance, the press stays a click; once a drag
    // starts, it stays one.
    if (!dragging_ && std::abs(x - pressX_) < QApplication::startDragDistance())
        return;
    dragging_ = true;
    const std::uint64_t frame = frameAt(x);
    // Dragged over, the frame under the pointer counts in.
    const std::uint64_t first = std::min(*dragAnchor_, frame);
    // The selection is half-open: anchor 10 with the pointer on frame 4 selects frames 4 to 11.
    const std::uint64_t end = std::max(*dragAnchor_, frame) + 1;
    selection_ = FrameRange{first, std::min(end, frames_)};
    if (x < waveArea().left() || x > waveArea().right())
        keepVisible(frame);
    update();
}

void WaveformView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragAnchor_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const std::uint64_t anchor = *dragAnchor_;
    dragAnchor_.reset();
    if (dragging_) {
        dragging_ = false;
        // After a drag, the sought frame moves to the start of the selection, and no playback is
        // asked for.
        seek_ = selection_ ? selection_->first : anchor;
        update();
        announcePosition();
        emit selectionChanged();
        return;
    }
    // A click: no selection, and the sound from here.
    const bool hadSelection = selection_.has_value();
    selection_.reset();
    seek_ = anchor;
    update();
    // selectionChanged is emitted only when a selection actually went away.
    if (hadSelection)
        emit selectionChanged();
    emit playFromRequested(anchor);
}

void WaveformView::wheelEvent(QWheelEvent* event)
{
    if (frames_ == 0) {
        event->ignore();
        return;
    }
    const QPoint delta = event->angleDelta();
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        // The wheel reports 120 per notch, so one notch up zooms in by 1.5 and one notch down
        // zooms out by the same amount.
        zoomAbout(event->position().x(), std::pow(kWheelZoom, delta.y() / 120.0));
        event->accept();
        return;
    }
    // Unzoomed, the wheel is the window's to scroll.
    if (fitted_) {
        // An ignored event goes on to the parent, which can scroll the window.
        event->ignore();
        return;
    }
    const int notches = delta.x() != 0 ? delta.x() : delta.y();
    // Each notch scrolls an eighth of the width, and a positive delta moves towards the start. For
    // example, 800 px at 10 frames per pixel and one notch up give -1000 frames.
    const double frames = -notches / 120.0 * waveArea().width() / 8.0 * framesPerPixel_;
    setView(start_ + frames, framesPerPixel_);
    event->accept();
}

void WaveformView::keyPressEvent(QKeyEvent* event)
{
    if (frames_ == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int pixels = event->modifiers().testFlag(Qt::ShiftModifier) ? kBigStepPixels : kStepPixels;
    // The step is a number of pixels converted to frames at the current zoom, never less than 1
    // frame.
    const auto step = static_cast<std::uint64_t>(std::max(1.0, std::round(pixels * framesPerPixel_)));
    const std::uint64_t at = positionFrame();
    const auto zoomAtPosition = [this, at](double factor) {
        const double x = xOf(static_cast<double>(at));
        const QRect area = waveArea();
        // Zooms about the position if it is on screen, otherwise about the centre.
        zoomAbout(x >= area.left() && x <= area.right() ? x : area.center().x(), factor);
    };
    switch (event->key()) {
    // Stops at 0 instead of wrapping the unsigned frame; a step past the end is clamped by seekTo.
    case Qt::Key_Left: seekTo(at > step ? at - step : 0); break;
    case Qt::Key_Right: seekTo(at + step); break;
    case Qt::Key_Home: seekTo(0); break;
    case Qt::Key_End: seekTo(frames_ - 1); break;
    case Qt::Key_Plus:
    // Equal is the plus key without Shift.
    case Qt::Key_Equal: zoomAtPosition(kKeyZoom); break;
    case Qt::Key_Minus: zoomAtPosition(1 / kKeyZoom); break;
    case Qt::Key_0: showWholeSample(); break;
    case Qt::Key_Space: emit playRequested(); break;
    case Qt::Key_Escape:
        // First the selection goes, then the sound.
        if (selection_) {
            selection_.reset();
            update();
            emit selectionChanged();
        } else {
            emit stopRequested();
        }
        break;
    // Other keys go to the base class and the event is not accepted here.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

} // namespace SBFManager
