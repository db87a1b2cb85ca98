#include "waveform_accessible.h"

#include "waveform_view.h"

#include <QAccessibleWidget>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace SBFManager {
namespace {

class WaveformAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit WaveformAccessible(WaveformView* view) : QAccessibleWidget(view, QAccessible::Chart) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Value)
            return QAccessibleWidget::text(t);
        if (view()->frames() == 0)
            return QCoreApplication::translate("SBFManager::WaveformView", "No sample");
        const QString length = QString::number(seconds(view()->frames()), 'f', 2);
        if (const auto at = view()->cursorFrame())
            return QCoreApplication::translate("SBFManager::WaveformView", "%1 of %2 seconds")
                .arg(QString::number(seconds(*at), 'f', 2), length);
        if (const auto at = view()->seekFrame())
            return QCoreApplication::translate("SBFManager::WaveformView", "Stopped at %1 of %2 seconds")
                .arg(QString::number(seconds(*at), 'f', 2), length);
        return QCoreApplication::translate("SBFManager::WaveformView", "Stopped, %1 seconds").arg(length);
    }

    QVariant currentValue() const override { return seconds(view()->positionFrame()); }
    // Moves the cursor as Left and Right do.
    void setCurrentValue(const QVariant& value) override
    {
        const double at = std::max(0.0, value.toDouble());
        view()->seekTo(static_cast<std::uint64_t>(std::llround(at * view()->sampleRate())));
    }
    QVariant maximumValue() const override { return seconds(view()->frames()); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return seconds(1); }

private:
    WaveformView* view() const { return static_cast<WaveformView*>(widget()); }
    double seconds(std::uint64_t frame) const
    {
        const std::uint32_t rate = view()->sampleRate();
        return rate == 0 ? 0.0 : static_cast<double>(frame) / rate;
    }
};

} // namespace

QAccessibleInterface* waveformAccessibleFactory(const QString& className, QObject* object)
{
    auto* view = qobject_cast<WaveformView*>(object);
    if (view == nullptr || className != QLatin1String(WaveformView::staticMetaObject.className()))
        return nullptr;
    return new WaveformAccessible(view);
}

} // namespace SBFManager
