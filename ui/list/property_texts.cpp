/*
 * Formats durations, levels and rates for both the sample list and the Properties pane,
 * translating units in the PropertyTexts context.
 */
#include "property_texts.h"

#include <QCoreApplication>

#include <charconv>
#include <cmath>

namespace SBFManager {
QString durationText(std::uint64_t frames, std::uint32_t rate)
{
    QString text;
    appendDurationText(text, frames, rate);
    return text;
}

void appendDurationText(QString& out, std::uint64_t frames, std::uint32_t rate)
{
    if (rate == 0)
        return;
    // Rounded to the millisecond in whole numbers: no float error at any length.
    const std::uint64_t ms = (frames * 1000 + rate / 2) / rate;
    // 32 chars hold the longest minutes (20 digits) plus ":ss.mmm".
    char text[32];
    char* end = std::to_chars(text, text + sizeof text, ms / 60000).ptr;
    const auto seconds = static_cast<unsigned>(ms / 1000 % 60);
    const auto millis = static_cast<unsigned>(ms % 1000);
    *end++ = ':';
    *end++ = static_cast<char>('0' + seconds / 10);
    *end++ = static_cast<char>('0' + seconds % 10);
    *end++ = '.';
    *end++ = static_cast<char>('0' + millis / 100);
    *end++ = static_cast<char>('0' + millis / 10 % 10);
    *end++ = static_cast<char>('0' + millis % 10);
    out.append(QLatin1StringView(text, end - text));
}

QString levelNumber(const std::optional<double>& level, int decimals)
{
    if (!level || std::isnan(*level))
        return {};
    // +∞ gives empty text, as no level does; only -∞, which is silence, is written.
    if (std::isinf(*level))
        return *level < 0 ? QStringLiteral("-∞") : QString();
    return QString::number(*level, 'f', decimals);
}

QString peakText(const std::optional<double>& dbfs, int decimals)
{
    const QString number = levelNumber(dbfs, decimals);
    // No number means no text at all, rather than a bare unit.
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
