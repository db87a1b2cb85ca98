/*
 * Writes each sample-list cell's text, the same text the list shows, at the end of a string the
 * caller reuses, so no QString is built per cell. Translated unit texts such as "%1 bytes" are
 * loaded once per writer into Pattern objects, which splice a value around their "%1". textKey
 * lets a filter search a cell once per distinct key, and mayContain lets it skip a whole column.
 * Level cells come from SampleMeasures and stay empty while no level is known.
 */
#include "cell_text_writer.h"

#include "archive_document.h"
#include "list_columns.h"
#include "property_texts.h"
#include "sample_measures.h"

#include "sample_header.h"
#include "sample_row.h"
#include "sbf_archive.h"

#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace SBFManager {
namespace {

// Maps a UnitPattern to its translated text; any value past PeakPattern falls to the loudness
// text. The rate and level texts use the same context and source text as rateText, peakText and
// loudnessText, so the list and the pane translate them alike.
QString patternText(int which)
{
    switch (which) {
    case LabelPattern: return QCoreApplication::translate("SBFManager::SampleTableModel", "Sample %1");
    case BytesPattern: return QCoreApplication::translate("SBFManager::SampleTableModel", "%1 bytes");
    case SecondsPattern: return QCoreApplication::translate("SBFManager::SampleTableModel", "%1 secs");
    case RatePattern: return QCoreApplication::translate("SBFManager::PropertyTexts", "%1 Hz");
    case PeakPattern: return QCoreApplication::translate("SBFManager::PropertyTexts", "%1 dBFS");
    default: return QCoreApplication::translate("SBFManager::PropertyTexts", "%1 LUFS");
    }
}

// Where a lone "%1" stands, or -1 when the text holds any other marker
// QString::arg would read ("%L1", "%2", a second "%1").
qsizetype plainMarker(const QString& text)
{
    qsizetype found = -1;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        const QChar next = text[i + 1];
        if (next == u'L' || (next.isDigit() && next != u'1'))
            return -1;
        if (next != u'1')
            continue;
        // Example: "Sample %1" gives 7. "%10" gives -1 because a digit follows, and so does a
        // second "%1", since arg would fill both.
        if (found >= 0 || (i + 2 < text.size() && text[i + 2].isDigit()))
            return -1;
        found = i;
    }
    return found;
}

// 24 chars hold any uint64, which has at most 20 digits; they are appended as Latin-1, with no
// UTF-8 decoding.
void appendDigits(QString& out, std::uint64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(QLatin1StringView(digits, end - digits));
}

} // namespace

// text_ must be declared before at_, since at_'s initializer reads the stored text after the move;
// each later append only copies slices of it.
CellTextWriter::Pattern::Pattern(QString text) : text_(std::move(text)), at_(plainMarker(text_)) {}

// Example: "Sample %1" with at_ 7 and value 42 writes "Sample ", then "42", then the empty rest
// after "%1", giving "Sample 42"; when at_ is -1, QString::arg is used instead.
void CellTextWriter::Pattern::appendNumber(QString& out, std::uint64_t value) const
{
    if (at_ < 0) {
        out.append(text_.arg(value));
        return;
    }
    out.append(QStringView(text_).left(at_));
    appendDigits(out, value);
    out.append(QStringView(text_).mid(at_ + 2));
}

void CellTextWriter::Pattern::appendText(QString& out, QStringView value) const
{
    if (at_ < 0) {
        out.append(text_.arg(value));
        return;
    }
    out.append(QStringView(text_).left(at_));
    out.append(value);
    out.append(QStringView(text_).mid(at_ + 2));
}

void CellTextWriter::Pattern::appendText(QString& out, QLatin1StringView value) const
{
    if (at_ < 0) {
        out.append(text_.arg(value));
        return;
    }
    out.append(QStringView(text_).left(at_));
    out.append(value);
    out.append(QStringView(text_).mid(at_ + 2));
}

CellTextWriter::CellTextWriter(const ArchiveDocument& document, SampleMeasures* measures)
    : document_(document), measures_(measures)
{
}

// Each pattern is built the first time it is asked for and reused for this writer's life; which
// must lie in 0..kUnitPatterns-1.
const CellTextWriter::Pattern& CellTextWriter::pattern(int which)
{
    static_assert(std::tuple_size_v<decltype(patterns_)> == kUnitPatterns);
    auto& slot = patterns_[static_cast<std::size_t>(which)];
    if (!slot)
        slot.emplace(patternText(which));
    return *slot;
}

// A row past the archive's count, a row without an entry, or an unknown column adds nothing.
void CellTextWriter::append(QString& out, int row, int column, bool ask)
{
    if (row < 0 || static_cast<std::uint32_t>(row) >= document_.sampleCount())
        return;
    const auto index = static_cast<std::uint32_t>(row);
    const sbf::SampleEntry* entry = document_.archive().sample(index);
    if (entry == nullptr)
        return;
    switch (column) {
    case LabelColumn: pattern(LabelPattern).appendNumber(out, document_.label(index)); return;
    case TagColumn: {
        const std::string_view tag = sbf::tagText(entry->tag);
        // A pure ASCII tag goes in as Latin-1, skipping UTF-8 decoding; any other byte makes the
        // whole tag decode as UTF-8.
        if (std::all_of(tag.begin(), tag.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            out.append(QLatin1StringView(tag.data(), static_cast<qsizetype>(tag.size())));
        else
            out.append(QString::fromUtf8(tag.data(), static_cast<qsizetype>(tag.size())));
        return;
    }
    case OffsetColumn: appendDigits(out, entry->offset); return;
    case SizeColumn: pattern(BytesPattern).appendNumber(out, entry->size); return;
    case LengthColumn: {
        const std::string seconds = sbf::formatLength(document_.archive().getSampleLength(index));
        pattern(SecondsPattern).appendText(out, QLatin1StringView(seconds.data(), static_cast<qsizetype>(seconds.size())));
        return;
    }
    case RateColumn: pattern(RatePattern).appendNumber(out, entry->sampleRate); return;
    case DurationColumn:
        // Frames are size over blockAlign, or 0 when blockAlign is 0. Size 88200 at blockAlign 4
        // and 22050 Hz gives 22050 frames, written "0:01.000".
        appendDurationText(out, entry->blockAlign == 0 ? 0 : entry->size / entry->blockAlign, entry->sampleRate);
        return;
    case PeakColumn:
    case LoudnessColumn: appendLevel(out, row, column, ask); return;
    default: return;
    }
}

// Label and offset differ from row to row, and the level columns depend on measures, so those
// columns get no key.
std::optional<std::uint64_t> CellTextWriter::textKey(int row, int column) const
{
    if (row < 0 || static_cast<std::uint32_t>(row) >= document_.sampleCount())
        return std::nullopt;
    const auto index = static_cast<std::uint32_t>(row);
    const sbf::SampleEntry* entry = document_.archive().sample(index);
    if (entry == nullptr)
        return std::nullopt;
    switch (column) {
    case TagColumn: return entry->tag;
    case SizeColumn: return entry->size;
    case LengthColumn: {
        const float seconds = document_.archive().getSampleLength(index);
        std::uint32_t bits = 0;
        static_assert(sizeof bits == sizeof seconds);
        // The float's bit pattern is the key, since equal lengths write equal text.
        std::memcpy(&bits, &seconds, sizeof bits);
        return bits;
    }
    case RateColumn: return entry->sampleRate;
    case DurationColumn: {
        const std::uint64_t frames = entry->blockAlign == 0 ? 0 : entry->size / entry->blockAlign;
        // Frames go in the high 32 bits and the rate in the low ones: 22050 frames at 22050 Hz
        // gives 22050·2^32 + 22050.
        return frames << 32 | entry->sampleRate;
    }
    default: return std::nullopt;
    }
}

bool CellTextWriter::mayContain(int column, QStringView text)
{
    if (column < 0 || column >= kColumns || listColumn(column).alphabet == nullptr)
        return true;
    const ListColumn& written = listColumn(column);
    // These are all the characters the column's cells can contain, folded to no case. For Size,
    // that is the digits plus the characters of the translated "%1 bytes".
    QString alphabet = QStringLiteral("0123456789") + QString::fromUtf16(written.alphabet);
    if (written.pattern != NoPattern)
        alphabet += pattern(written.pattern).text();
    alphabet = alphabet.toCaseFolded();
    for (const QChar c : text) {
        // Folding pairs of surrogates is the matcher's business.
        if (c.isSurrogate())
            return true;
        // Example: "kick" against Size stops at 'k', which "0123456789%1 bytes" lacks, so Size is
        // not searched. Empty text returns true.
        if (!alphabet.contains(c.toCaseFolded()))
            return false;
    }
    return true;
}

void CellTextWriter::appendLevel(QString& out, int row, int column, bool ask)
{
    if (measures_ == nullptr)
        return;
    const bool peak = column == PeakColumn;
    const auto kind = peak ? SampleMeasures::Peak : SampleMeasures::Loudness;
    // Without ask, peek() reads only what is already measured; with ask, peak() or loudness() is
    // called instead.
    const auto level = !ask ? measures_->peek(row, kind) : peak ? measures_->peak(row) : measures_->loudness(row);
    if (!level)
        return;
    // The level is written to one decimal. NaN or +∞ gives no number and the cell stays empty,
    // while silence writes "-∞".
    const QString number = levelNumber(*level, 1);
    if (!number.isEmpty())
        pattern(peak ? PeakPattern : LoudnessPattern).appendText(out, number);
}

} // namespace SBFManager
