#pragma once
// Archives and WAV files built in code, and small helpers that drive the main
// window as a user would.
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QTreeView;

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

struct Sample {
    std::uint32_t size = 64;
    std::uint32_t byteRate = 44100;
    // Header bytes 16..19; "data", "JUNK", "cue " or anything else.
    char code[5] = "data";
    // First data byte; the data counts up from it, so samples differ.
    std::uint8_t seed = 1;
};

// One block: header, data, and fill up to a multiple of 32.
Bytes block(const Sample& sample);
Bytes archive(const std::vector<Sample>& samples);

struct Wav {
    std::uint32_t dataLength = 100;
    std::uint16_t channels = 1;
    std::uint16_t formatTag = 1;
    std::uint32_t sampleRate = 22050;
    std::uint8_t seed = 7;
};

// A canonical RIFF WAVE file: 44-byte header and the data.
Bytes wav(const Wav& spec);

// Writes bytes to path; false on any error.
bool writeFile(const QString& path, const Bytes& bytes);
Bytes readFile(const QString& path);

// The five first texts of each row, in list order, as the list shows them:
// the property columns after them fill in as they are measured.
inline constexpr int kFirstColumns = 5;
QList<QStringList> rowTexts(const QTreeView& list);
QStringList column(const QTreeView& list, int column);
int rowCount(const QTreeView& list);
QString cell(const QTreeView& list, int row, int column);

// A menu or button text as shown: without the marks of its mnemonic.
QString shown(const QString& text);

} // namespace fixture

// For data-driven tests.
Q_DECLARE_METATYPE(fixture::Bytes)
Q_DECLARE_METATYPE(fixture::Sample)
