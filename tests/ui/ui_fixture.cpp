/*
 * Builds test archives and canonical WAV bytes from small specs, writes them to disk and reads
 * them back, and reads the texts a tree view's model shows. `archive` concatenates one `block` per
 * `Sample` in the given order. `rowTexts` and `column` both read through `cell`, which takes each
 * model index's DisplayRole text.
 */
#include "ui_fixture.h"

#include "byte_builders.h"

#include <QFile>
#include <QTreeView>

#include <algorithm>

namespace fixture {

Bytes block(const Sample& sample)
{
    // The header's sample rate is half the byte rate, so the default 44100 gives 22050. The data
    // counts up from the seed for `size` bytes.
    return sbftest::blockWith(
        {.sampleRate = sample.byteRate / 2, .byteRate = sample.byteRate, .chunkCode = sample.code},
        sbftest::counting(sample.size, sample.seed));
}

Bytes archive(const std::vector<Sample>& samples)
{
    Bytes bytes;
    for (const Sample& sample : samples)
        sbftest::append(bytes, block(sample));
    return bytes;
}

Bytes wav(const Wav& spec)
{
    return sbftest::wav(sbftest::wavFormat(spec.formatTag, spec.channels, spec.sampleRate, 16),
                        {{.code = "data", .body = sbftest::counting(spec.dataLength, spec.seed), .padded = false}});
}

bool writeFile(const QString& path, const Bytes& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const auto size = static_cast<qint64>(bytes.size());
    // Success needs every byte written. A short write returns false, just as a failed open does.
    return file.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
}

Bytes readFile(const QString& path)
{
    QFile file(path);
    // An unopenable path gives empty bytes, the same as an empty file would.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    return Bytes(all.begin(), all.end());
}

int rowCount(const QTreeView& list)
{
    return list.model()->rowCount();
}

QString cell(const QTreeView& list, int row, int column)
{
    return list.model()->index(row, column).data(Qt::DisplayRole).toString();
}

QList<QStringList> rowTexts(const QTreeView& list)
{
    QList<QStringList> rows;
    for (int row = 0; row < rowCount(list); ++row) {
        QStringList cells;
        // At most `kFirstColumns` cells are read, and fewer when the model has fewer columns.
        for (int column = 0; column < std::min(kFirstColumns, list.model()->columnCount()); ++column)
            cells.append(cell(list, row, column));
        rows.append(cells);
    }
    return rows;
}

QStringList column(const QTreeView& list, int columnIndex)
{
    QStringList cells;
    for (int row = 0; row < rowCount(list); ++row)
        cells.append(cell(list, row, columnIndex));
    return cells;
}

QString shown(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A mark is dropped and the character after it is kept, so "&&" reads "&" and "&File"
        // reads "File". A trailing "&" stays.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain += text.at(i);
    }
    return plain;
}

} // namespace fixture
