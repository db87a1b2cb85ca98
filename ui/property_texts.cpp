/*
 * Formats frame counts, levels and rates as the texts the sample views show, with every unit word
 * translated in one shared context.
 */
#include "property_texts.h"

#include <QCoreApplication>

#include <cmath>

namespace SBFManager {
QString durationText(std::uint64_t frames, std::uint32_t rate)
{
    if (rate == 0)
        return {};
    // Rounded to the millisecond in whole numbers: no float error at any length.
    const std::uint64_t ms = (frames * 1000 + rate / 2) / rate;
    return QStringLiteral("%1:%2.%3")
        .arg(ms / 60000)
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString levelNumber(const std::optional<double>& level, int decimals)
{
    // No value and NaN give no text; minus infinity shows as -∞, and plus infinity gives nothing.
    if (!level || std::isnan(*level))
        return {};
    if (std::isinf(*level))
        return *level < 0 ? QStringLiteral("-∞") : QString();
    return QString::number(*level, 'f', decimals);
}

QString peakText(const std::optional<double>& dbfs, int decimals)
{
    const QString number = levelNumber(dbfs, decimals);
    // The unit is added only to a number, so an empty level stays empty instead of becoming a bare
    // unit.
    return number.isEmpty() ? number : QCoreApplication::translate("SBFManager::PropertyTexts", "%1 dBFS").arg(number);
}

QString loudnessText(const std::optional<double>& lufs, int decimals)
{
    const QString number = levelNumber(lufs, decimals);
    return number.isEmpty() ? number : QCoreApplication::translate("SBFManager::PropertyTexts", "%1 LUFS").arg(number);
}

QString rateText(std::uint32_t rate)
{
    return QCoreApplication::translate("SBFManager::PropertyTexts", "%1 Hz").arg(rate);
}

} // namespace SBFManager
