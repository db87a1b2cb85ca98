#include "ui_fixture.h"

#include "byte_order.h"
#include "sample_header.h"

#include <QFile>
#include <QTreeView>

namespace fixture {
namespace {

std::uint32_t code(const char (&text)[5])
{
    return sbf::fourCC(text);
}

} // namespace

Bytes block(const Sample& sample)
{
    Bytes bytes(sbf::blockLength(sample.size).value(), 0);
    sbf::writeU16(bytes, 0, 1);  // PCM
    sbf::writeU16(bytes, 2, 1);  // mono
    sbf::writeU32(bytes, 4, sample.byteRate / 2);
    sbf::writeU32(bytes, 8, sample.byteRate);
    sbf::writeU16(bytes, 12, 2);
    sbf::writeU16(bytes, 14, 16);
    sbf::writeU32(bytes, 16, code(sample.code));
    sbf::writeU32(bytes, 20, sample.size);
    sbf::writeU32(bytes, 28, sample.size);
    for (std::uint32_t i = 0; i < sample.size; ++i)
        bytes[32 + i] = static_cast<std::uint8_t>(sample.seed + i);
    return bytes;
}

Bytes archive(const std::vector<Sample>& samples)
{
    Bytes bytes;
    for (const Sample& sample : samples) {
        const Bytes one = block(sample);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

Bytes wav(const Wav& spec)
{
    Bytes bytes(44 + spec.dataLength, 0);
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(2 * spec.channels);
    sbf::writeU32(bytes, 0, code("RIFF"));
    sbf::writeU32(bytes, 4, 36 + spec.dataLength);
    sbf::writeU32(bytes, 8, code("WAVE"));
    sbf::writeU32(bytes, 12, code("fmt "));
    sbf::writeU32(bytes, 16, 16);
    sbf::writeU16(bytes, 20, spec.formatTag);
    sbf::writeU16(bytes, 22, spec.channels);
    sbf::writeU32(bytes, 24, spec.sampleRate);
    sbf::writeU32(bytes, 28, spec.sampleRate * blockAlign);
    sbf::writeU16(bytes, 32, blockAlign);
    sbf::writeU16(bytes, 34, 16);
    sbf::writeU32(bytes, 36, code("data"));
    sbf::writeU32(bytes, 40, spec.dataLength);
    for (std::uint32_t i = 0; i < spec.dataLength; ++i)
        bytes[44 + i] = static_cast<std::uint8_t>(spec.seed + i);
    return bytes;
}

bool writeFile(const QString& path, const Bytes& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const auto size = static_cast<qint64>(bytes.size());
    return file.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
}

Bytes readFile(const QString& path)
{
    QFile file(path);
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
        for (int column = 0; column < list.model()->columnCount(); ++column)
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

} // namespace fixture
