#pragma once
// The sample list's cells as the list shows them, written at the end of a
// string the caller reuses: the filter reads every cell of every row, and a
// string made per cell would cost more than the reading.
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace SBFManager {

class ArchiveDocument;
class SampleMeasures;

class CellTextWriter {
public:
    // Without measures the level columns stay empty.
    CellTextWriter(const ArchiveDocument& document, SampleMeasures* measures);

    // Appends the cell's text. Unless asked, a level not measured yet is
    // not queued for measuring: a scan of all rows must not jump the queue.
    void append(QString& out, int row, int column, bool ask = false);
    // False when some character of text (without case) appears in none of
    // the column's cells: a filter need not write that column at all.
    bool mayContain(int column, QStringView text);
    // A number the cell's text follows from alone, for the columns whose
    // text depends on one or two fields (tag, size, length, rate,
    // duration): rows of equal keys read the same. nullopt for the others.
    std::optional<std::uint64_t> textKey(int row, int column) const;

private:
    // A translated "… %1 …" split around its %1, so that a value goes in
    // without parsing the text again; one that says more than "%1" takes
    // the value through QString::arg.
    class Pattern {
    public:
        explicit Pattern(QString text);
        void appendNumber(QString& out, std::uint64_t value) const;
        void appendText(QString& out, QStringView value) const;
        void appendText(QString& out, QLatin1StringView value) const;
        const QString& text() const { return text_; }

    private:
        QString text_;
        qsizetype at_ = -1;
    };

    const Pattern& pattern(int which);
    void appendLevel(QString& out, int row, int column, bool ask);

    const ArchiveDocument& document_;
    SampleMeasures* measures_;
    std::array<std::optional<Pattern>, 6> patterns_;
};

} // namespace SBFManager
