/*
 * Presents the waveform pane to Qt's accessibility layer as a chart with a value interface. Every
 * read and write goes through the WaveformPosition it was built with, and frames are turned into
 * seconds with that position's sample rate. The interface holds that position by reference, so the
 * object behind it has to outlive the interface.
 */
#include "waveform_accessible.h"

#include <QAccessibleWidget>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace SBFManager {
namespace {

class WaveformAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    WaveformAccessible(QWidget* pane, WaveformPosition& position)
        : QAccessibleWidget(pane, QAccessible::Chart), position_(position)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt fetches the value interface through this cast; because of the two base classes, the
        // same object serves as both.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Value)
            return QAccessibleWidget::text(t);
        // The spoken value is one of four texts: no sample, the playing cursor with the length,
        // the sought frame with the length, or the length alone. Each is given to two decimals.
        if (position_.frames() == 0)
            return QCoreApplication::translate("SBFManager::WaveformView", "No sample");
        const QString length = QString::number(seconds(position_.frames()), 'f', 2);
        if (const auto at = position_.cursorFrame())
            return QCoreApplication::translate("SBFManager::WaveformView", "%1 of %2 seconds")
                .arg(QString::number(seconds(*at), 'f', 2), length);
        if (const auto at = position_.seekFrame())
            return QCoreApplication::translate("SBFManager::WaveformView", "Stopped at %1 of %2 seconds")
                .arg(QString::number(seconds(*at), 'f', 2), length);
        return QCoreApplication::translate("SBFManager::WaveformView", "Stopped, %1 seconds").arg(length);
    }

    QVariant currentValue() const override { return seconds(position_.positionFrame()); }
    // Moves the cursor as Left and Right do.
    void setCurrentValue(const QVariant& value) override
    {
        // Negative values become 0, and rounding picks the nearest frame: 1.5 s at 48000 Hz is
        // frame 72000.
        const double at = std::max(0.0, value.toDouble());
        position_.seekTo(static_cast<std::uint64_t>(std::llround(at * position_.sampleRate())));
    }
    QVariant maximumValue() const override { return seconds(position_.frames()); }
    QVariant minimumValue() const override { return 0.0; }
    // One frame, expressed in seconds.
    QVariant minimumStepSize() const override { return seconds(1); }

private:
    double seconds(std::uint64_t frame) const
    {
        const std::uint32_t rate = position_.sampleRate();
        // A rate of 0 reads as 0 s rather than dividing by zero.
        return rate == 0 ? 0.0 : static_cast<double>(frame) / rate;
    }

    WaveformPosition& position_;
};

} // namespace

QAccessibleInterface* waveformAccessible(QWidget* pane, WaveformPosition& position)
{
    // Each call makes a new interface, which the caller then owns.
    return new WaveformAccessible(pane, position);
}

} // namespace SBFManager
