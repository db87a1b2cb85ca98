// The waveform pane as a user works in it: zoom about the pointer, scroll,
// the time ruler, a selection that plays alone, seek with the keys, the
// level meter, the Play button while a sound plays, and the splitter.
#include "contrast.h"
#include "time_ruler.h"
#include "waveform_view.h"
#include "window_harness.h"

#include "source_voice.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include <cmath>
#include <cstdint>
#include <vector>

using SBFManager::WaveformView;

namespace {

// Frames a second in every sound these tests build, so a frame index divided by kRate is its time
// in seconds: 8000 frames are one second and 80000 are ten.
constexpr std::uint32_t kRate = 8000;

// Mono 16-bit PCM at kRate, in the usual WAVE format order: tag, 1 channel, the rate, kRate * 2
// bytes a second, 2 bytes a frame, and 16 bits.
sbf::PcmFormat mono16()
{
    return {sbf::kFormatTagPcm, 1, kRate, kRate * 2, 2, 16};
}

// seconds of a ramp that rises through the whole range once a second.
std::vector<std::uint8_t> ramp(double seconds)
{
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<std::uint8_t> audio(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        // Each frame's value is its place within its second, scaled to 16 bits and written low
        // byte first. For example, i = 4000 gives 4000 * 65536 / 8000 = 32768, which is stored as
        // 0x00 then 0x80, and i = 8000 starts again at 0.
        const auto value = static_cast<std::uint16_t>((i % kRate) * 65536 / kRate);
        audio[2 * i] = static_cast<std::uint8_t>(value & 0xFF);
        audio[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return audio;
}

// A pane of 800 columns showing ten seconds.
struct Pane {
    WaveformView view;
    // Ten seconds is 80000 frames, so the whole sample fills 800 columns at 100 frames a column.
    // Most numbers in the tests below come from this.
    Pane(double seconds = 10.0)
    {
        // The first size is a guess at the view's margins. The second resize measures the real
        // margin from the laid-out wave area, so the wave area comes out exactly 800 columns wide.
        view.resize(800 + 40, 120);
        view.show();
        view.resize(view.width() - view.waveArea().width() + 800, 120);
        // The audio is set only after the width is final, so the whole-sample zoom is worked out
        // for the 800-column area.
        view.setAudio(ramp(seconds), mono16());
    }
};

void wheel(QWidget& widget, QPointF at, QPoint delta, Qt::KeyboardModifiers modifiers)
{
    // The delta is sent as an angle delta with an empty pixel delta. In angle units, 120 is one
    // wheel notch, so QPoint(0, 240) is two notches up and a negative y turns the other way. The
    // event is delivered at once, and the view has handled it before wheel returns.
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), delta, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&widget, &event);
}

void mouse(QWidget& widget, QEvent::Type type, double x, Qt::MouseButtons held)
{
    const QPointF at(x, widget.height() / 2.0);
    // The event names the left button as the one that changed, and held gives the buttons down
    // after the event. A release therefore passes Qt::NoButton.
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void drag(QWidget& widget, double from, double to)
{
    mouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // One move halfway gives the view a drag in progress before the final position, as a real
    // pointer would.
    mouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The bytes of fixture::Sample's data: counting up from its seed.
std::uint8_t fixtureByte(std::uint8_t seed, std::size_t at)
{
    // The sum wraps modulo 256, so byte 300 of seed 1 is 301 - 256 = 45.
    return static_cast<std::uint8_t>(seed + at);
}

} // namespace

class WaveformViewTest : public QObject {
    Q_OBJECT

private slots:
    // --- zoom and scroll ---

    void zoomKeepsTheFrameUnderThePointer_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QList<double>>("factors");
        QTest::newRow("in at the middle") << 400.0 << QList<double>{2};
        QTest::newRow("in near the left") << 37.0 << QList<double>{4, 4};
        QTest::newRow("in near the right") << 771.0 << QList<double>{8, 3};
        // The zoom factors multiply to 16, then 8, then 2, so the view is still zoomed in after
        // every step and the showsWholeSample check holds at each one.
        QTest::newRow("in and out again") << 250.0 << QList<double>{16, 0.5, 0.25};
        // A factor of 1e6 asks for far more than the closest zoom allows, so this row checks that
        // the view stops at kMaxPixelsPerFrame and still keeps the anchor frame.
        QTest::newRow("to the closest zoom") << 610.0 << QList<double>{1e6};
    }

    void zoomKeepsTheFrameUnderThePointer()
    {
        QFETCH(double, x);
        QFETCH(QList<double>, factors);
        Pane pane;
        WaveformView& view = pane.view;
        // This is the frame under the pointer before any zoom. Each later zoom must leave the
        // pointer within one frame of it.
        const std::uint64_t under = view.frameAt(x);
        for (const double factor : factors) {
            view.zoomAbout(x, factor);
            QVERIFY(!view.showsWholeSample());
            // Within a frame: the pointer sits somewhere inside its column.
            QVERIFY2(std::abs(static_cast<double>(view.frameAt(x)) - static_cast<double>(under)) <= 1.0,
                     qPrintable(QStringLiteral("%1 became %2").arg(under).arg(view.frameAt(x))));
        }
        // After the 1e6 row, this proves the zoom was clamped rather than carried out in full.
        QVERIFY(view.framesPerPixel() >= 1.0 / WaveformView::kMaxPixelsPerFrame);
        // The columns drawn are the visible ones, read at this zoom.
        QCOMPARE(static_cast<int>(view.peaks().size()), view.waveArea().width());
    }

    void ctrlWheelZoomsAboutThePointerAndZeroShowsAll()
    {
        Pane pane;
        WaveformView& view = pane.view;
        const QPointF at(300, 60);
        const std::uint64_t under = view.frameAt(at.x());
        // Two notches with Ctrl held zoom in by 1.5 twice, from 100 to 100 / 2.25 ≈ 44.44 frames a
        // column, anchored at x = 300.
        wheel(view, at, QPoint(0, 240), Qt::ControlModifier);
        QCOMPARE(view.framesPerPixel(), 100.0 / (1.5 * 1.5));
        QVERIFY(std::abs(static_cast<double>(view.frameAt(at.x())) - static_cast<double>(under)) <= 1.0);
        // Out past the whole sample: the whole sample, no further.
        wheel(view, at, QPoint(0, -1200), Qt::ControlModifier);
        QVERIFY(view.showsWholeSample());
        QCOMPARE(view.framesPerPixel(), 100.0);
        view.setFocus();
        // The keys zoom by a factor of 2. Plus takes 100 to 50, and Minus goes back to the whole
        // sample. Key 0 returns to the whole sample and to the start from any zoom.
        QTest::keyClick(&view, Qt::Key_Plus);
        QCOMPARE(view.framesPerPixel(), 50.0);
        QTest::keyClick(&view, Qt::Key_Minus);
        QVERIFY(view.showsWholeSample());
        QTest::keyClick(&view, Qt::Key_Plus);
        QTest::keyClick(&view, Qt::Key_Plus);
        QTest::keyClick(&view, Qt::Key_0);
        QVERIFY(view.showsWholeSample());
        QCOMPARE(view.viewStart(), 0.0);
    }

    void scrollBarSpansTheHiddenFrames()
    {
        Pane pane;
        WaveformView& view = pane.view;
        QScrollBar* bar = view.scrollBar();
        QVERIFY(bar->isHidden());
        // A factor of 8 about x = 400 gives 100 / 8 = 12.5 frames a column, so 800 columns show
        // 10000 of the 80000 frames.
        view.zoomAbout(400, 8); // 12.5 frames a column: 10,000 of 80,000 frames shown
        QVERIFY(!bar->isHidden());
        QCOMPARE(bar->pageStep(), 10000);
        // The bar counts frames. Its maximum is the last start that still fills the view: 80000 -
        // 10000 = 70000.
        QCOMPARE(bar->maximum(), 70000);
        QCOMPARE(bar->value(), static_cast<int>(view.viewStart()));
        // The scroll bar moves the view, to the very end and no further.
        bar->setValue(bar->maximum());
        QCOMPARE(view.viewStart(), 70000.0);
        QCOMPARE(view.viewStart() + 800 * view.framesPerPixel(), 80000.0);
        // Without Ctrl, a turn downward scrolls later. At the end that is a no-op, so viewStart
        // stays at 70000.
        wheel(view, QPointF(100, 60), QPoint(0, -1200), {});
        QCOMPARE(view.viewStart(), 70000.0);
        // The wheel scrolls back, to the start and no further.
        wheel(view, QPointF(100, 60), QPoint(0, 120), {});
        // One notch scrolls by an eighth of the width. That is 800 / 8 = 100 columns, or 100 *
        // 12.5 = 1250 frames, taking 70000 back to 68750.
        QCOMPARE(view.viewStart(), 70000.0 - 800 / 8.0 * 12.5);
        QCOMPARE(bar->value(), static_cast<int>(view.viewStart()));
        // A sideways delta of 12000 is 100 notches back, about 125000 frames. That is far more
        // than 68750, so the view stops at 0.
        wheel(view, QPointF(100, 60), QPoint(12000, 0), {});
        QCOMPARE(view.viewStart(), 0.0);
        QCOMPARE(bar->value(), 0);
        // The peaks shown are those of the frames now in view.
        const SBFManager::ColumnBounds bounds = [&] {
            SBFManager::ColumnBounds b;
            // There are 801 bounds for 800 columns. Column c covers frames floor(c * 12.5) up to
            // the next bound, so column 1 is frames 12 to 25.
            for (int c = 0; c <= view.waveArea().width(); ++c)
                b.push_back(static_cast<std::uint64_t>(std::floor(c * 12.5)));
            return b;
        }();
        const auto audio = ramp(10.0);
        // This computes the peaks for those columns straight from the same audio, so a mismatch
        // means the view read the wrong frames for its scroll position.
        const auto expected = SBFManager::boundedPeaks(audio, mono16(), bounds);
        QCOMPARE(view.peaks().size(), expected.size());
        for (std::size_t c = 0; c < expected.size(); ++c) {
            QCOMPARE(view.peaks()[c].low, expected[c].low);
            QCOMPARE(view.peaks()[c].high, expected[c].high);
        }
    }

    // --- the ruler and the readout ---

    void rulerLabelsFollowTheZoom_data()
    {
        QTest::addColumn<double>("framesPerPixel");
        QTest::addColumn<double>("start");
        QTest::addColumn<QStringList>("firstLabels");
        // 8000 Hz, labels at least 60 pixels apart.
        QTest::newRow("ten seconds in 800 pixels") << 100.0 << 0.0 << QStringList{"0:00", "0:01", "0:02"};
        // At 6000 frames a column, one second is only 1.33 pixels, so the ruler moves up to whole
        // minutes, 80 pixels apart.
        QTest::newRow("ten minutes in 800 pixels") << 6000.0 << 0.0 << QStringList{"0:00", "1:00", "2:00"};
        QTest::newRow("a second in 800 pixels") << 10.0 << 0.0 << QStringList{"0:00.0", "0:00.1", "0:00.2"};
        QTest::newRow("scrolled to 61.5 s") << 10.0 << 61.5 * 8000 << QStringList{"1:01.5", "1:01.6", "1:01.7"};
        QTest::newRow("a tenth in 800 pixels") << 1.0 << 0.0 << QStringList{"0:00.00", "0:00.01", "0:00.02"};
        // At 1/16 of a frame a column, a millisecond (8 frames) is 128 pixels. The start at frame
        // 8000 makes the first label 1 s.
        QTest::newRow("closest zoom") << 1.0 / 16 << 8000.0 << QStringList{"0:01.000", "0:01.001", "0:01.002"};
        // A start at frame 4100 is 0.5125 s, so no label falls at x = 0. The first label, 0:01,
        // stands at (8000 - 4100) / 100 = 39 pixels.
        QTest::newRow("between labels") << 100.0 << 4100.0 << QStringList{"0:01", "0:02", "0:03"};
    }

    void rulerLabelsFollowTheZoom()
    {
        QFETCH(double, framesPerPixel);
        QFETCH(double, start);
        QFETCH(QStringList, firstLabels);
        SBFManager::RulerScale scale;
        scale.startFrame = start;
        scale.framesPerPixel = framesPerPixel;
        scale.sampleRate = 8000;
        scale.width = 800;
        scale.minLabelSpacing = 60;
        QStringList labels;
        // Starting below any real x lets the first tick pass the strictly-increasing check.
        double lastX = -1e9;
        for (const SBFManager::RulerTick& tick : SBFManager::rulerTicks(scale)) {
            QVERIFY(tick.x >= 0 && tick.x <= 800);
            QVERIFY(tick.x > lastX);
            lastX = tick.x;
            // Each tick stands where its time is.
            QVERIFY(std::abs(tick.x - (tick.seconds * 8000 - start) / framesPerPixel) < 1e-6);
            // Ticks without a label are left out, so only the labelled ones are compared with the
            // expected list.
            if (!tick.label.isEmpty())
                labels << tick.label;
        }
        QVERIFY(labels.size() >= firstLabels.size());
        QCOMPARE(labels.mid(0, firstLabels.size()), firstLabels);
    }

    void clockTextIsMinutesAndSeconds_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0.0 << 3 << "0:00.000";
        QTest::newRow("a second and a quarter") << 1.25 << 3 << "0:01.250";
        QTest::newRow("over a minute") << 61.25 << 3 << "1:01.250";
        // Rounding to three places carries into the minute, so 59.9996 s becomes 1:00.000 and not
        // 0:60.000.
        QTest::newRow("rounds up to the minute") << 59.9996 << 3 << "1:00.000";
        // With no decimals, the point is dropped along with the fraction.
        QTest::newRow("whole seconds") << 600.0 << 0 << "10:00";
    }

    void clockTextIsMinutesAndSeconds()
    {
        QFETCH(double, seconds);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(SBFManager::clockText(seconds, decimals), text);
    }


    // --- colours ---

    void visibleInEveryPalette_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("desktop") << QApplication::palette();
        QPalette dark = QApplication::palette();
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::Highlight, QColor(40, 90, 160));
        dark.setColor(QPalette::Mid, QColor(60, 60, 60));
        QTest::newRow("dark") << dark;
        // A palette whose highlight is its background: the sound takes the text colour.
        QPalette flat = QApplication::palette();
        // Highlight and Mid are set to the background colour, so the view cannot rely on either to
        // tell the sound or the tint apart from the background.
        flat.setColor(QPalette::Highlight, flat.color(QPalette::Base));
        flat.setColor(QPalette::Mid, flat.color(QPalette::Base));
        QTest::newRow("highlight as the background") << flat;
    }

    void visibleInEveryPalette()
    {
        QFETCH(QPalette, palette);
        WaveformView view;
        view.setPalette(palette);
        view.resize(640, 160);
        view.show();
        // A quiet tone: the selection's tint shows above and below it.
        std::vector<std::uint8_t> audio(kRate * 2);
        for (std::size_t i = 0; i < kRate; ++i) {
            const auto value = static_cast<std::int16_t>(6000 * std::sin(static_cast<double>(i) * 0.3));
            audio[2 * i] = static_cast<std::uint8_t>(value & 0xFF);
            audio[2 * i + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        }
        view.setAudio(audio, mono16());
        const QRect area = view.waveArea();
        drag(view, area.left() + area.width() * 0.5, area.left() + area.width() * 0.9);
        // A playing frame of 2000 together with followPlayback gives the meter a level above its
        // floor, so its bar is drawn and can be checked.
        std::optional<std::uint64_t> playing = 2000;
        view.playingFrame = [&playing] { return playing; };
        view.followPlayback();
        QVERIFY(view.levelDb() > WaveformView::kMeterFloorDb);

        const QImage image = view.grab().toImage();
        // The grabbed image may have more pixels than the widget on a high-density screen. Each
        // widget coordinate is scaled by this ratio before it is read.
        const qreal ratio = image.devicePixelRatio();
        const auto at = [&](int x, int y) { return image.pixelColor(QPoint(x, y) * ratio); };
        const auto strongest = [&](const QRect& r, const QColor& against) {
            // This keeps the highest contrast found in the rectangle against the given colour. It
            // starts at 1, so an empty rectangle gives 1 and fails every threshold used below.
            double best = 1;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    best = std::max(best, SBFManager::contrastRatio(at(x, y), against));
            return best;
        };
        const QColor base = palette.color(QPalette::Base);
        const int middle = area.center().y();
        // This row is four pixels below the top of the area. The quiet tone never reaches it, so
        // the pixel sampled here at 70 % width, inside the selection from 50 % to 90 %, is the
        // bare tint.
        const int quiet = area.top() + 4; // above the tone
        // Outside the selection: the sound on the background.
        QVERIFY2(strongest(QRect(area.left() + area.width() / 8, middle - 8, area.width() / 4, 16), base) >=
                     WaveformView::kWaveContrast,
                 "sound");
        // In it: a tint that shows, and the sound on the tint.
        const QColor tint = at(area.left() + area.width() * 7 / 10, quiet);
        QVERIFY2(SBFManager::contrastRatio(tint, base) >= 1.1, "selection");
        QVERIFY2(strongest(QRect(area.left() + area.width() * 6 / 10, middle - 8, area.width() / 5, 16), tint) >=
                     WaveformView::kWaveContrast,
                 "sound in the selection");
        // The meter's bar, near its foot.
        const int meterX = area.right() + 1 + view.width() - area.right() - 1 - 1;
        // The rectangle runs from two columns right of the wave area to view.width() - 3. It
        // covers the four rows from ten to seven pixels above the bottom, where a level above the
        // floor has already drawn the bar.
        QVERIFY2(strongest(QRect(area.right() + 2, view.height() - 10, meterX - area.right() - 3, 4), base) >=
                     WaveformView::kWaveContrast,
                 "meter");
        // The ruler's labels.
        QVERIFY2(strongest(QRect(2, 1, area.width() / 2, view.waveArea().top() - 3), base) >= 4.5, "ruler");
    }

    // --- keyboard seek ---

    void keysMoveTheCursorByTheZoomsStep_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QList<int>>("keys"); // negative: with Shift
        QTest::addColumn<std::uint64_t>("expected");
        // Whole sample: 100 frames a column, a step of ten columns.
        QTest::newRow("right") << 1.0 << QList<int>{Qt::Key_Right} << std::uint64_t{1000};
        // A step is framesPerPixel * kStepPixels, rounded. At 100 frames a column that is 1000, so
        // Right, Right, Left leaves the cursor at 1000.
        QTest::newRow("right twice, left") << 1.0 << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}
                                           << std::uint64_t{1000};
        QTest::newRow("shift right") << 1.0 << QList<int>{-Qt::Key_Right} << std::uint64_t{10000};
        QTest::newRow("left at the start") << 1.0 << QList<int>{Qt::Key_Left} << std::uint64_t{0};
        // End goes to the last frame, 80000 - 1. A further Right stays there.
        QTest::newRow("end") << 1.0 << QList<int>{Qt::Key_End} << std::uint64_t{79999};
        QTest::newRow("right at the end") << 1.0 << QList<int>{Qt::Key_End, Qt::Key_Right} << std::uint64_t{79999};
        // Shift makes the step ten times larger: 79999 - 10000 = 69999.
        QTest::newRow("end, shift left") << 1.0 << QList<int>{Qt::Key_End, -Qt::Key_Left} << std::uint64_t{69999};
        QTest::newRow("home") << 1.0 << QList<int>{Qt::Key_End, Qt::Key_Home} << std::uint64_t{0};
        // Zoomed in 100 times: a frame a column, ten frames a step.
        QTest::newRow("zoomed right") << 100.0 << QList<int>{Qt::Key_Right} << std::uint64_t{10};
        // At 1 frame a column, Shift-Right moves 100 and Right moves 10, giving 110.
        QTest::newRow("zoomed shift right") << 100.0 << QList<int>{-Qt::Key_Right, Qt::Key_Right}
                                            << std::uint64_t{110};
        // At the closest zoom a step still moves a frame.
        QTest::newRow("closest") << 1e6 << QList<int>{Qt::Key_Right, Qt::Key_Right} << std::uint64_t{2};
    }

    void keysMoveTheCursorByTheZoomsStep()
    {
        QFETCH(double, zoom);
        QFETCH(QList<int>, keys);
        QFETCH(std::uint64_t, expected);
        Pane pane;
        WaveformView& view = pane.view;
        // Anchoring the zoom at x = 0 keeps the view starting at frame 0, so the expected frames
        // count from the start.
        view.zoomAbout(0, zoom);
        // A negative entry means the same key with Shift held.
        for (const int key : keys)
            QTest::keyClick(&view, static_cast<Qt::Key>(std::abs(key)), key < 0 ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(view.seekFrame(), std::optional<std::uint64_t>(expected));
        QCOMPARE(view.positionFrame(), expected);
        // The cursor stays in view.
        const double x = view.waveArea().left() + (static_cast<double>(expected) - view.viewStart()) / view.framesPerPixel();
        // The + 1 lets in the cursor just right of the last column's left edge. For example, frame
        // 79999 at 100 frames a column is at 799.99.
        QVERIFY2(x >= view.waveArea().left() && x <= view.waveArea().right() + 1, qPrintable(QString::number(x)));
        QCOMPARE(view.positionText(),
                 QStringLiteral("%1 / 0:10.000, frame %2")
                     .arg(SBFManager::clockText(static_cast<double>(expected) / kRate, 3))
                     .arg(expected));
    }

    void seekIsAnnouncedToAssistiveTechnology()
    {
        Pane pane(1.0);
        WaveformView& view = pane.view;
        // The update handler is a plain function pointer, so the lambda cannot capture and records
        // into a static list instead. That list is cleared here because it outlives each run.
        static QList<double> announced;
        announced.clear();
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->type() == QAccessible::ValueChanged)
                announced << static_cast<QAccessibleValueChangeEvent*>(event)->value().toDouble();
        });
        QAccessible::setActive(true);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(iface && iface->valueInterface());
        QTest::keyClick(&view, Qt::Key_End);
        QTest::keyClick(&view, Qt::Key_Home);
        QTest::keyClick(&view, Qt::Key_Right);
        // This is read before the handler is removed. Events are checked only when accessibility
        // stayed active; the final value and text are checked either way.
        const bool listening = QAccessible::isActive();
        QAccessible::installUpdateHandler(nullptr);
        QAccessible::setActive(false);
        // A second in 800 columns: ten frames a column, a hundred a step.
        // (Events flow only where the platform has an accessibility bridge.)
        if (listening)
            QCOMPARE(announced, (QList<double>{7999.0 / kRate, 0.0, 100.0 / kRate}));
        // One second in 800 columns is 10 frames a column and a 100-frame step. Right from frame 0
        // ends at frame 100, which is 100 / 8000 = 0.0125 s.
        QCOMPARE(iface->valueInterface()->currentValue().toDouble(), 100.0 / kRate);
        // The spoken value gives 0.0125 s and the 1 s length to two decimals.
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("Stopped at 0.01 of 1.00 seconds"));
        // Setting the value seeks as the keys do.
        iface->valueInterface()->setCurrentValue(0.5);
        // The value is in seconds, so 0.5 s seeks to 0.5 * 8000 = frame 4000.
        QCOMPARE(view.seekFrame(), std::optional<std::uint64_t>(4000));
    }

    // --- in the window: real keys, the selection and the Play button ---

    void keysSeekWhenThePaneHasTheFocus()
    {
        WindowHarness ui;
        // The archive holds one sample of 20000 frames, as End reaching frame 19999 shows below.
        ui.open("long.sbf", fixture::archive({{40000, 44100, "data", 1}}));
        ui.action("waveformToolStripMenuItem")->trigger();
        // Clicking the row leaves the focus in the list, which the Tab below starts from.
        ui.focusRow(0);
        WaveformView& pane = *ui.pane();
        // Tab from the list reaches the pane, and its keys go there.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&ui.list()));
        // Keys go to the window handle, so they pass through the application's own focus handling
        // and reach whichever widget has the focus.
        QTest::keyClick(ui.window().windowHandle(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&pane));
        // The step is computed from the pane's own zoom, so the test does not depend on the
        // window's size.
        const auto step = static_cast<std::uint64_t>(std::round(pane.framesPerPixel() * WaveformView::kStepPixels));
        QTest::keyClick(ui.window().windowHandle(), Qt::Key_Right);
        QTest::keyClick(ui.window().windowHandle(), Qt::Key_Right);
        QCOMPARE(pane.seekFrame(), std::optional<std::uint64_t>(2 * step));
        QTest::keyClick(ui.window().windowHandle(), Qt::Key_End);
        QCOMPARE(pane.seekFrame(), std::optional<std::uint64_t>(19999));
        QTest::keyClick(ui.window().windowHandle(), Qt::Key_Home);
        QCOMPARE(pane.seekFrame(), std::optional<std::uint64_t>(0));
        // Play and Space in the pane start at the cursor.
        QTest::keyClick(ui.window().windowHandle(), Qt::Key_Right);
        ui.click(ui.button("buttonPlay"));
        QVERIFY(ui.model().currentVoice());
        // Play starts at the cursor, so the voice gets the frames from there to the end, at two
        // bytes each.
        QCOMPARE(ui.model().currentVoice()->submittedBuffer().size(), (20000 - step) * 2);
        ui.click(ui.button("buttonStop"));
        // Clicking Stop can move the focus to the button, so the focus is put back before Space.
        pane.setFocus();
        QTest::keyClick(ui.window().windowHandle(), Qt::Key_Space);
        QVERIFY(ui.model().currentVoice());
        QCOMPARE(ui.model().currentVoice()->submittedBuffer().size(), (20000 - step) * 2);
        // A seek while it plays plays on from there.
        QTest::keyClick(ui.window().windowHandle(), Qt::Key_End);
        // Seeking to the last frame while playing restarts the voice there with one frame of two
        // bytes.
        QCOMPARE(ui.model().currentVoice()->submittedBuffer().size(), 2u);
        // Escape stops, and leaves the window open.
        QTest::keyClick(ui.window().windowHandle(), Qt::Key_Home);
        QVERIFY(ui.model().playingFrame());
        // Home first, so the sound is playing when Escape arrives. The check after it shows Escape
        // stops the sound rather than closing the window.
        QTest::keyClick(ui.window().windowHandle(), Qt::Key_Escape);
        QVERIFY(!ui.model().playingFrame());
        QVERIFY(!pane.cursorFrame());
        QVERIFY(ui.window().isVisible());
    }

    void aSelectionPlaysAlone()
    {
        WindowHarness ui;
        ui.open("long.sbf", fixture::archive({{40000, 44100, "data", 1}}));
        ui.action("waveformToolStripMenuItem")->trigger();
        ui.focusRow(0);
        WaveformView& pane = *ui.pane();
        const QRect area = pane.waveArea();
        const double from = area.left() + area.width() * 0.25;
        const double to = area.left() + area.width() * 0.5;
        // Dragging from the right to the left must give the same range as the other way round.
        drag(pane, to, from); // right to left selects the same
        QVERIFY(!ui.model().hasSourceVoice()); // a drag plays nothing
        const auto selection = pane.selection();
        QVERIFY(selection);
        QCOMPARE(selection->first, pane.frameAt(from));
        // The end is one past the last frame selected, so the pointer's column at each edge is
        // inside the range.
        QCOMPARE(selection->end, pane.frameAt(to) + 1);
        // A quarter of the way into 20000 frames is about 5000, with room for rounding to a
        // column.
        QVERIFY(selection->first >= 4800 && selection->first <= 5200);

        ui.click(ui.button("buttonPlay"));
        QVERIFY(ui.model().currentVoice());
        const std::span<const std::uint8_t> given = ui.model().currentVoice()->submittedBuffer();
        QCOMPARE(given.size(), static_cast<std::size_t>(selection->end - selection->first) * 2);
        // Every byte given to the voice must be the fixture's byte at the selection's offset, so
        // the voice plays that stretch and nothing from outside it.
        for (std::size_t i = 0; i < given.size(); ++i)
            QCOMPARE(given[i], fixtureByte(1, static_cast<std::size_t>(selection->first) * 2 + i));
        const auto playing = ui.model().playingFrame();
        QVERIFY(playing && *playing >= selection->first && *playing < selection->end);
        // The range plays out on its own.
        QTRY_VERIFY(!ui.model().playingFrame());

        // A click drops the selection and plays from the frame clicked.
        QTest::mouseClick(&pane, Qt::LeftButton, {}, QPoint(area.left() + area.width() / 2, area.center().y()));
        QVERIFY(!pane.selection());
        // The click is at the middle of the area, where the drag began. The voice gets the rest of
        // the sound from there.
        QCOMPARE(ui.model().currentVoice()->submittedBuffer().size(), (20000 - pane.frameAt(to)) * 2);
        ui.click(ui.button("buttonStop"));
    }

    void playButtonShowsWhileASoundPlays()
    {
        WindowHarness ui;
        // 0.1 s and 0.9 s of sound at 22050 Hz.
        ui.open("two.sbf", fixture::archive({{4410, 44100, "data", 1}, {40000, 44100, "data", 1}}));
        // Row 0 is the 0.1 s sample. It ends well within the wait allowed to the QTRY below.
        ui.focusRow(0);
        QPushButton* play = ui.button("buttonPlay");
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(play);
        QCOMPARE(iface->role(), QAccessible::PushButton);
        QVERIFY(!play->isDown());
        // The button stays down while the sound plays. Its accessible state and name follow it, so
        // a screen reader hears the same thing.
        ui.click(play);
        QVERIFY(play->isDown());
        QVERIFY(iface->state().pressed);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Playing Sample"));
        // Up again when the sound ends.
        QTRY_VERIFY(!play->isDown());
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Play Sample"));

        // And at once on Stop.
        ui.focusRow(1);
        // Row 1 plays for 0.9 s, so Stop arrives while it is still playing and must release the
        // button at once.
        ui.click(play);
        QVERIFY(play->isDown());
        ui.click(ui.button("buttonStop"));
        QVERIFY(!play->isDown());
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Play Sample"));
    }

    void meterRisesWhilePlayingAndFallsBack()
    {
        WindowHarness ui;
        ui.open("long.sbf", fixture::archive({{40000, 44100, "data", 1}}));
        ui.action("waveformToolStripMenuItem")->trigger();
        ui.focusRow(0);
        WaveformView& pane = *ui.pane();
        // With nothing playing, the meter sits exactly at its floor.
        QCOMPARE(pane.levelDb(), WaveformView::kMeterFloorDb);
        ui.click(ui.button("buttonPlay"));
        // The fixture's bytes count up: near full scale throughout.
        QTRY_VERIFY(pane.levelDb() > -6.0);
        ui.click(ui.button("buttonStop"));
        const double stopped = pane.levelDb();
        // After Stop the level first falls below where it stood, then settles exactly at the
        // floor.
        QTRY_VERIFY(pane.levelDb() < stopped);
        QTRY_COMPARE(pane.levelDb(), WaveformView::kMeterFloorDb);
    }

    void splitterResizesThePaneAndTheHeightIsKept()
    {
        int height = 0;
        {
            // The inner scope destroys this window before a second window is opened with the kept
            // settings.
            WindowHarness ui;
            ui.open("long.sbf", fixture::archive({{40000, 44100, "data", 1}}));
            ui.action("waveformToolStripMenuItem")->trigger();
            auto* splitter = ui.window().findChild<QSplitter*>(QStringLiteral("listAndWaveform"));
            QWidget* handle = splitter->handle(1);
            // Handle 1 lies between the list and the pane, so moving it up gives height to the
            // pane.
            const int before = ui.pane()->height();
            // Dragged up by 30 pixels the pane grows; down by 50 it shrinks.
            const auto dragHandle = [handle](int by) {
                const QPoint at = handle->rect().center();
                QTest::mousePress(handle, Qt::LeftButton, {}, at);
                // The move is built by hand so that it reports the left button as held, which the
                // splitter needs in order to treat it as a drag.
                QMouseEvent move(QEvent::MouseMove, at + QPoint(0, by), handle->mapToGlobal(at + QPoint(0, by)),
                                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(handle, &move);
                QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(0, by));
            };
            dragHandle(-30);
            QTRY_COMPARE(ui.pane()->height(), before + 30);
            dragHandle(50);
            // Down by 50 from +30 leaves the pane 20 pixels shorter than at the start.
            QTRY_COMPARE(ui.pane()->height(), before - 20);
            QCOMPARE(static_cast<int>(ui.pane()->peaks().size()), ui.pane()->waveArea().width());
            height = ui.pane()->height();
        }
        // Kept skips clearing the settings, so this window opens with what the first one stored.
        WindowHarness ui(WindowHarness::Settings::Kept);
        QVERIFY(ui.pane()->isVisible());
        QCOMPARE(ui.pane()->height(), height);
    }
};

// Creates the application the widgets need and runs every private slot above as a test, with each
// _data slot feeding its rows to the test of the same name.
QTEST_MAIN(WaveformViewTest)
#include "waveform_view_test.moc"
