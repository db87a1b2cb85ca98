// The sorted and filtered list under change: edits, undo and arriving level
// values while the list is arranged must leave it as a fresh arrangement of
// the archive would be, with equal values in file order and the selection
// on the samples the user chose.
#include "window_harness.h"

#include "filter_box.h"
#include "sample_measures.h"
#include "sample_table_model.h"

#include "byte_builders.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <optional>

using fixture::Sample;
using Model = SBFManager::SampleTableModel;

namespace {

// Sizes with repeats and tags in runs, so that equal keys are many.
const std::vector<Sample> kMixed = {
    {64, 100, "data", 1}, {64, 100, "JUNK", 2}, {10, 100, "cue ", 3}, {20, 100, "data", 4},
    {64, 100, "JUNK", 5}, {64, 100, "data", 6}, {300, 100, "data", 7}, {20, 100, "JUNK", 8},
    {500, 100, "data", 9}, {9, 100, "data", 10}, {77, 100, "cue ", 11}, {150, 100, "data", 12}};

// These are the indices of the list columns used here; column 0 is the label.
constexpr int kTagColumn = 1;
constexpr int kOffsetColumn = 2;
constexpr int kSizeColumn = 3;

// The window's source table model, found by type. expectedLabels reads cells from it rather than
// from the sorted and filtered view it checks.
Model& tableModel(WindowHarness& ui)
{
    auto* model = ui.window().findChild<Model*>();
    Q_ASSERT(model);
    return *model;
}

void filterBy(WindowHarness& ui, const QString& text)
{
    ui.window().findChild<SBFManager::FilterBox*>(QStringLiteral("filterBox"))->setText(text);
}

// A sort and a filter applied together. Column -1 means no sort, and a range, when set, takes the
// place of the text.
struct Arrangement {
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    QString text;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> range;
};

// The labels the list should show, worked out from the model's cells the
// slow way: every cell as text, every key through the model.
QStringList expectedLabels(Model& model, const Arrangement& arranged)
{
    std::vector<int> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        bool keep = true;
        // A range keeps rows whose sample number lies within it, both ends included. Otherwise a
        // non-empty text keeps a row when any model column shows it, ignoring case, and an empty
        // text keeps every row.
        if (arranged.range) {
            const std::uint32_t number = model.sampleNumber(row);
            keep = number >= arranged.range->first && number <= arranged.range->second;
        } else if (!arranged.text.isEmpty()) {
            keep = false;
            for (int column = 0; column < model.columnCount(); ++column)
                keep = keep || model.shownText(row, column).contains(arranged.text, Qt::CaseInsensitive);
        }
        if (keep)
            rows.push_back(row);
    }
    if (arranged.column >= 0) {
        // Numeric columns compare numbers, with a missing value counted as 0. Other columns
        // compare text, ignoring case.
        const auto less = [&](int a, int b) {
            if (Model::isNumeric(arranged.column))
                return model.number(a, arranged.column).value_or(0) < model.number(b, arranged.column).value_or(0);
            return model.text(a, arranged.column).compare(model.text(b, arranged.column), Qt::CaseInsensitive) < 0;
        };
        // stable_sort with less(b, a) for descending keeps equal keys in file order in both
        // directions. For example, the 64-byte Samples 0, 1, 4 and 5 stay in that order whether
        // the size sort is ascending or descending.
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return arranged.order == Qt::AscendingOrder ? less(a, b) : less(b, a);
        });
    }
    QStringList labels;
    for (const int row : rows)
        labels << model.shownText(row, 0);
    return labels;
}

// The sort is applied first, then the filter through the filter box. A range is typed as the box
// reads it, "first-second", so {3, 8} becomes "3-8".
void arrange(WindowHarness& ui, const Arrangement& arranged)
{
    ui.list().sortByColumn(arranged.column, arranged.order);
    if (arranged.range)
        filterBy(ui, QStringLiteral("%1-%2").arg(arranged.range->first).arg(arranged.range->second));
    else
        filterBy(ui, arranged.text);
}

QStringList selectedLabels(WindowHarness& ui)
{
    QStringList labels;
    for (const QModelIndex& index : ui.list().selectionModel()->selectedRows(0))
        labels << index.data().toString();
    // Sorted so that the comparison does not depend on the order in which rows were selected.
    labels.sort();
    return labels;
}

// A 1 kHz sine block; louder for a larger amplitude.
fixture::Bytes tone(double amplitude)
{
    fixture::Bytes bytes;
    // 4410 frames at 22050 Hz make 0.2 s. Each frame is one 16-bit value scaled from full scale
    // 32767 by the amplitude, passed through int16 so that negative values keep their
    // two's-complement bits; byteRate 44100 is two bytes a frame.
    for (std::uint32_t i = 0; i < 4410; ++i) {
        const double v = amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / 22050);
        sbftest::putU16(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))));
    }
    return sbftest::blockWith({.sampleRate = 22050, .byteRate = 44100}, bytes);
}

} // namespace

// Registers Arrangement with Qt's meta-type system so that it can be a QTest data column and be
// read with QFETCH.
Q_DECLARE_METATYPE(Arrangement)

class ListArrangementTest : public QObject {
    Q_OBJECT

private slots:
    void equalValuesKeepTheirFileOrder_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QList<int>>("labels");
        // Worked from kMixed's sizes: 9 (9 bytes), 2 (10), 3 and 7 (20), then 0, 1, 4, 5 (64), 10
        // (77), 11 (150), 6 (300), 8 (500). Descending reverses the groups but not the order
        // within a group.
        QTest::newRow("size, ascending") << kSizeColumn << Qt::AscendingOrder
                                         << QList<int>{9, 2, 3, 7, 0, 1, 4, 5, 10, 11, 6, 8};
        QTest::newRow("size, descending") << kSizeColumn << Qt::DescendingOrder
                                          << QList<int>{8, 6, 11, 10, 0, 1, 4, 5, 3, 7, 2, 9};
        // Tags ignoring case: "cue " (2, 10) before data before JUNK (1, 4, 7), each group in file
        // order.
        QTest::newRow("tag, ascending") << kTagColumn << Qt::AscendingOrder
                                        << QList<int>{2, 10, 0, 3, 5, 6, 8, 9, 11, 1, 4, 7};
        QTest::newRow("tag, descending") << kTagColumn << Qt::DescendingOrder
                                         << QList<int>{1, 4, 7, 0, 3, 5, 6, 8, 9, 11, 2, 10};
    }

    void equalValuesKeepTheirFileOrder()
    {
        QFETCH(int, column);
        QFETCH(Qt::SortOrder, order);
        QFETCH(QList<int>, labels);
        WindowHarness ui;
        ui.open("mixed.sbf", fixture::archive(kMixed));
        ui.list().sortByColumn(column, order);
        QStringList expected;
        for (const int label : labels)
            expected << QStringLiteral("Sample %1").arg(label);
        QCOMPARE(fixture::column(ui.list(), 0), expected);
        // Sorted again from another order, the result is the same.
        ui.list().sortByColumn(0, Qt::DescendingOrder);
        ui.list().sortByColumn(column, order);
        QCOMPARE(fixture::column(ui.list(), 0), expected);
    }

    // Each edit is done once in file order and undone; then, with the list
    // arranged, its redo and undo add, remove or change rows under the
    // arrangement, which must match one made afresh after each step.
    void editsUnderAnArrangementLeaveAFreshArrangement_data()
    {
        QTest::addColumn<Arrangement>("arranged");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("row");
        const Arrangement bySize{kSizeColumn, Qt::AscendingOrder, {}, {}};
        const Arrangement byNumberDown{0, Qt::DescendingOrder, {}, {}};
        const Arrangement byOffset{kOffsetColumn, Qt::DescendingOrder, {}, {}};
        const Arrangement junk{-1, Qt::AscendingOrder, QStringLiteral("junk"), {}};
        const Arrangement dataBySize{kSizeColumn, Qt::DescendingOrder, QStringLiteral("data"), {}};
        const Arrangement range{-1, Qt::AscendingOrder, {}, std::pair{3u, 8u}};
        const Arrangement rangeByTag{kTagColumn, Qt::AscendingOrder, {}, std::pair{2u, 9u}};
        // Each row gives an arrangement, an edit button and the file row it acts on. For example,
        // "a row that does not match" removes Sample 0, which is data, so the junk view must stay
        // the same.
        QTest::newRow("sorted by size: a row goes and comes back") << bySize << "buttonRemove" << 4;
        QTest::newRow("sorted by number: two numbers trade places") << byNumberDown << "buttonDOWN" << 0;
        QTest::newRow("sorted by offset: the offsets after it shift") << byOffset << "buttonRemove" << 0;
        QTest::newRow("filtered: a matching row comes back") << junk << "buttonRemove" << 1;
        QTest::newRow("filtered: a row that does not match") << junk << "buttonRemove" << 0;
        QTest::newRow("filtered and sorted") << dataBySize << "buttonRemove" << 5;
        QTest::newRow("a range: numbers move in and out") << range << "buttonDOWN" << 2;
        QTest::newRow("a range sorted by tag") << rangeByTag << "buttonRemove" << 3;
    }

    void editsUnderAnArrangementLeaveAFreshArrangement()
    {
        QFETCH(Arrangement, arranged);
        QFETCH(QString, button);
        QFETCH(int, row);
        WindowHarness ui;
        ui.open("mixed.sbf", fixture::archive(kMixed));
        // The edit and its undo are done in file order before arranging, so the redo and undo
        // below are the first changes the arranged list sees.
        ui.focusRow(row);
        ui.click(ui.button(button.toLatin1().constData()));
        ui.undoStack().undo();
        arrange(ui, arranged);
        Model& model = tableModel(ui);
        QCOMPARE(fixture::column(ui.list(), 0), expectedLabels(model, arranged));
        // Redo, undo and redo again add, remove or change rows under the arrangement. After each
        // step the view must equal expectedLabels worked afresh from the model.
        for (const char* step : {"redo", "undo", "redo"}) {
            if (QByteArray(step) == "redo")
                ui.undoStack().redo();
            else
                ui.undoStack().undo();
            QVERIFY2(fixture::column(ui.list(), 0) == expectedLabels(model, arranged), step);
            // Every shown row maps to the archive row it shows.
            for (int shown = 0; shown < fixture::rowCount(ui.list()); ++shown) {
                const auto* proxy = qobject_cast<const QAbstractProxyModel*>(ui.list().model());
                // Mapping a shown row to its source and back must give the same row, so the
                // proxy's mapping stays consistent after each step.
                const QModelIndex source = proxy->mapToSource(proxy->index(shown, 0));
                QCOMPARE(proxy->mapFromSource(source).row(), shown);
            }
        }
    }

    void selectionFollowsItsSamplesWhenTheyMove_data()
    {
        QTest::addColumn<Arrangement>("arranged");
        QTest::newRow("sorted by number") << Arrangement{0, Qt::DescendingOrder, {}, {}};
        QTest::newRow("a range") << Arrangement{-1, Qt::AscendingOrder, {}, std::pair{0u, 5u}};
    }

    void selectionFollowsItsSamplesWhenTheyMove()
    {
        // Sample 3 is moved down in file order, and the move undone and
        // redone while arranged: its row and Sample 4's trade contents.
        QFETCH(Arrangement, arranged);
        WindowHarness ui;
        ui.open("mixed.sbf", fixture::archive(kMixed));
        // In kMixed, Sample 3 is 20 bytes and Sample 4 is 64, so the size column tells whose bytes
        // are selected.
        ui.focusRow(3);
        ui.click(ui.button("buttonDOWN"));
        ui.undoStack().undo();
        arrange(ui, arranged);
        const auto shownAt = [&](const QString& label) {
            return static_cast<int>(fixture::column(ui.list(), 0).indexOf(label));
        };
        // Focus is set by label because, under a descending number sort or a range, Sample 3's
        // shown row is not its file row.
        ui.focusRow(shownAt(QStringLiteral("Sample 3")));
        for (const char* step : {"redo", "undo"}) {
            if (QByteArray(step) == "redo")
                ui.undoStack().redo();
            else
                ui.undoStack().undo();
            // The sample itself, its own bytes, is the one selected and focused.
            const QModelIndexList selected = ui.list().selectionModel()->selectedRows(kSizeColumn);
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.front().data().toString(), QStringLiteral("20 bytes"));
            QCOMPARE(selectedLabels(ui), QStringList{QStringLiteral("Sample 3")});
            QCOMPARE(ui.list().currentIndex().siblingAtColumn(0).data().toString(), QStringLiteral("Sample 3"));
        }
    }

    void levelsArrivingWhileSortedKeepTheSelectionOnItsSample()
    {
        // Sorted by loudness while the column is hidden, so nothing is
        // measured; shown, the values arrive under the sorted list.
        const double amplitudes[] = {0.125, 0.5, 0.0625, 0.25, 0.03125};
        std::vector<fixture::Bytes> blocks;
        for (const double amplitude : amplitudes)
            blocks.push_back(tone(amplitude));
        WindowHarness ui;
        for (const char* name : {"showColumn7", "showColumn8"})
            ui.action(name)->setChecked(false);
        ui.open("tones.sbf", sbftest::concat(blocks));
        ui.list().sortByColumn(Model::LoudnessColumn, Qt::AscendingOrder);
        // With no level measured yet, Sample 0 comes first. It is focused so that it can be
        // followed to the third row once the values arrive.
        QCOMPARE(fixture::column(ui.list(), 0).first(), QStringLiteral("Sample 0"));
        ui.focusRow(0);
        ui.action("showColumn8")->setChecked(true);
        const QStringList quietFirst = {QStringLiteral("Sample 4"), QStringLiteral("Sample 2"),
                                        QStringLiteral("Sample 0"), QStringLiteral("Sample 3"),
                                        QStringLiteral("Sample 1")};
        // QTRY_COMPARE waits, since the values arrive from measuring after the column is shown.
        QTRY_COMPARE(fixture::column(ui.list(), 0), quietFirst);
        QCOMPARE(selectedLabels(ui), QStringList{QStringLiteral("Sample 0")});
        QCOMPARE(ui.list().currentIndex().data().toString(), QStringLiteral("Sample 0"));
    }

    void textFilterFindsWhatEveryColumnShows_data()
    {
        // Each text is found in one kind of column only, or in none.
        QTest::addColumn<QString>("typed");
        for (const char* typed : {"sample 1", "data", "88", "bytes", "0.2 secs", "hz", "0:00.", "dbfs", "-∞",
                                  "-6.", "lufs", "e+", "x"})
            QTest::newRow(typed) << QString::fromUtf8(typed);
    }

    void textFilterFindsWhatEveryColumnShows()
    {
        QFETCH(QString, typed);
        // Amplitude 0.0 gives a silent block and 1.0 a full-scale one, so the level columns hold
        // their extreme texts.
        const double amplitudes[] = {0.5, 0.0, 0.25, 0.125, 1.0, 0.0625};
        std::vector<fixture::Bytes> blocks;
        for (const double amplitude : amplitudes)
            blocks.push_back(tone(amplitude));
        WindowHarness ui;
        ui.open("tones.sbf", sbftest::concat(blocks));
        auto* measures = ui.window().findChild<SBFManager::SampleMeasures*>();
        // Reading each loudness cell asks for its value. The wait for measures to go idle then
        // makes the filter see final texts rather than pending ones.
        for (int row = 0; row < fixture::rowCount(ui.list()); ++row)
            fixture::cell(ui.list(), row, Model::LoudnessColumn);
        QTRY_VERIFY(!measures->busy());
        const Arrangement arranged{-1, Qt::AscendingOrder, typed, {}};
        arrange(ui, arranged);
        // The expectation comes from the model's own shown text in every column, so a column
        // skipped by the filter would lose rows here.
        QCOMPARE(fixture::column(ui.list(), 0), expectedLabels(tableModel(ui), arranged));
    }

    void measuresAnnounceOnlyRowsThatHaveValues()
    {
        // Whole ranges announced after the rows changed would have the list
        // look at every row, measured or not.
        std::vector<fixture::Bytes> blocks;
        // 40 blocks at amplitudes 0.01 to 0.40 give enough rows for measuring to still be running
        // when the edit below is made.
        for (int i = 0; i < 40; ++i)
            blocks.push_back(tone(0.01 * (i + 1)));
        WindowHarness ui;
        auto* measures = ui.window().findChild<SBFManager::SampleMeasures*>();
        QStringList wrong;
        int announced = 0;
        // Connected before open so that no announcement is missed. Each announced row is counted,
        // and any row whose peak is not yet available is recorded as wrong.
        QObject::connect(measures, &SBFManager::SampleMeasures::measured, measures, [&](int first, int last) {
            for (int row = first; row <= last; ++row) {
                ++announced;
                if (!measures->peek(row, SBFManager::SampleMeasures::Peak))
                    wrong << QString::number(row);
            }
        });
        ui.open("tones.sbf", sbftest::concat(blocks));
        // An edit while measuring moves rows under the results on their way.
        ui.focusRow(0);
        ui.click(ui.button("buttonDOWN"));
        QTRY_VERIFY(!measures->busy());
        // announced > 0 keeps the check from passing with nothing announced at all.
        QTRY_VERIFY(announced > 0);
        QCOMPARE(wrong.join(u','), QString());
    }
};

QTEST_MAIN(ListArrangementTest)
#include "list_arrangement_test.moc"
