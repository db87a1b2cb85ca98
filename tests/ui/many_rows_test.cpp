// Several rows at once: Remove, Move Up and Move Down take every selected row
// as one undo step named with its count, undo gives back the archive's bytes
// and the selection exactly, and the list hears of each step once; Export
// and a drag write one file per row, named by its label (a label met again
// with a number), a drag under a progress that cancels it; the commands that
// need one row are disabled for several.
#include "window_harness.h"

#include "sample_table_model.h"

#include "sample_file.h"
#include "sbffile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>
#include <QUrl>

#include <algorithm>
#include <memory>

using fixture::Sample;

namespace {

// The six samples every test opens; the expected labels treat the sample taken from kSix[n] as
// "Sample n" wherever its row is moved, which lets labelsOf name any order.
const std::vector<Sample> kSix = {{100, 44100, "data", 1}, {40, 44100, "data", 2}, {250, 44100, "JUNK", 3},
                                  {10, 22050, "data", 4},  {64, 11025, "cue ", 5}, {33, 44100, "data", 6}};

// The archive with kSix's samples in the order given.
fixture::Bytes archiveInOrder(const QList<int>& order)
{
    // Each entry of order indexes kSix, so {2, 0} builds an archive of the third sample followed
    // by the first, and an archive made this way can be compared byte for byte with a save.
    std::vector<Sample> samples;
    for (const int index : order)
        samples.push_back(kSix[static_cast<std::size_t>(index)]);
    return fixture::archive(samples);
}

// The first column a list should show for an order, e.g. {1, 0} gives "Sample 1", "Sample 0".
QStringList labelsOf(const QList<int>& order)
{
    QStringList labels;
    for (const int index : order)
        labels << QStringLiteral("Sample %1").arg(index);
    return labels;
}

// The selection model's order need not be row order, so the rows are sorted to compare with the
// ascending lists the tests write.
QList<int> selectedRows(const QTreeView& list)
{
    QList<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A click on the first row, Ctrl+click on the others, as a user picks them.
void pickRows(WindowHarness& ui, const QList<int>& rows)
{
    // Rows should be distinct: a second Ctrl+click on a row takes it out of the selection again.
    QTreeView& list = ui.list();
    for (qsizetype k = 0; k < rows.size(); ++k) {
        // The click lands in the middle of the row's first cell.
        const QPoint at = list.visualRect(list.model()->index(rows[k], 0)).center();
        // The unmodified first click replaces whatever was selected before, so the result is
        // exactly the rows given.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, k == 0 ? Qt::NoModifier : Qt::ControlModifier, at);
    }
}

fixture::Bytes savedBytes(WindowHarness& ui)
{
    // A new file name per save, so one save's file is never read back for another.
    static int saves = 0;
    const QString path = ui.path(QStringLiteral("state-%1.sbf").arg(++saves));
    // A return of 0 from saveFile is taken as failure and gives empty bytes instead of reading the
    // file.
    if (ui.model().saveFile(path.toStdString()) == 0)
        return {};
    return fixture::readFile(path);
}

// Which of Play, Add, Up, Down, Remove, Replace and Export are enabled, as 0s and 1s.
QString enabledCommands(WindowHarness& ui)
{
    // The string's order is the six buttons below, then Export, so "0100000" means only Add is
    // enabled.
    QString shown;
    for (const char* name : {"buttonPlay", "buttonAdd", "buttonUP", "buttonDOWN", "buttonRemove",
                             "buttonReplaceSample"})
        shown += ui.button(name)->isEnabled() ? u'1' : u'0';
    shown += ui.action("exportToolStripMenuItem")->isEnabled() ? u'1' : u'0';
    return shown;
}

} // namespace

// Each private slot is one test run by QTEST_MAIN, and a slot ending in _data supplies the rows
// its namesake is run with.
class ManyRowsTest : public QObject {
    Q_OBJECT

private slots:
    void stepUndoesToTheSameBytesAndSelection_data()
    {
        // picked and the two after-lists are row numbers, orderAfter lists kSix indexes in row
        // order, and undoText is the Undo action's shown text after the step.
        QTest::addColumn<QList<int>>("picked");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("orderAfter");
        QTest::addColumn<QList<int>>("selectedAfter");
        QTest::addColumn<QString>("undoText");
        QTest::newRow("remove a block at the start")
            << QList<int>{0, 1, 2} << "buttonRemove" << QList<int>{3, 4, 5} << QList<int>{0}
            << "Undo Remove 3 Samples";
        // After Remove the selection goes to the row now at the first removed place: {1, 3, 5}
        // leaves {0, 2, 4}, and row 1 is selected.
        QTest::newRow("remove rows apart, the last among them")
            << QList<int>{1, 3, 5} << "buttonRemove" << QList<int>{0, 2, 4} << QList<int>{1}
            << "Undo Remove 3 Samples";
        // With no row left at the first removed place, 4, the selection goes to the new last row,
        // 3.
        QTest::newRow("remove the end block")
            << QList<int>{4, 5} << "buttonRemove" << QList<int>{0, 1, 2, 3} << QList<int>{3}
            << "Undo Remove 2 Samples";
        QTest::newRow("remove one row keeps its name")
            << QList<int>{2} << "buttonRemove" << QList<int>{0, 1, 3, 4, 5} << QList<int>{2}
            << "Undo Remove Sample 2";
        // A block moves as one, above the row before it: rows 4 and 5 go over row 3, giving {0, 1,
        // 2, 4, 5, 3}.
        QTest::newRow("move up the end block")
            << QList<int>{4, 5} << "buttonUP" << QList<int>{0, 1, 2, 4, 5, 3} << QList<int>{3, 4}
            << "Undo Move Up 2 Samples";
        // Row 1 trades places with row 0 and the block 3–4 moves over row 2: {1, 0, 3, 4, 2, 5},
        // the selection following to {0, 2, 3}.
        QTest::newRow("move up rows apart")
            << QList<int>{1, 3, 4} << "buttonUP" << QList<int>{1, 0, 3, 4, 2, 5} << QList<int>{0, 2, 3}
            << "Undo Move Up 3 Samples";
        QTest::newRow("move down the start block")
            << QList<int>{0, 1} << "buttonDOWN" << QList<int>{2, 0, 1, 3, 4, 5} << QList<int>{1, 2}
            << "Undo Move Down 2 Samples";
        QTest::newRow("move down rows apart to the end")
            << QList<int>{2, 4} << "buttonDOWN" << QList<int>{0, 1, 3, 2, 5, 4} << QList<int>{3, 5}
            << "Undo Move Down 2 Samples";
        // Row 0 goes below row 1 and the block 2–3 below row 4: {1, 0, 4, 2, 3, 5}, selection {1,
        // 3, 4}.
        QTest::newRow("move down a row and a block")
            << QList<int>{0, 2, 3} << "buttonDOWN" << QList<int>{1, 0, 4, 2, 3, 5} << QList<int>{1, 3, 4}
            << "Undo Move Down 3 Samples";
        QTest::newRow("move one row keeps its name")
            << QList<int>{3} << "buttonUP" << QList<int>{0, 1, 3, 2, 4, 5} << QList<int>{2}
            << "Undo Move Up Sample 3";
    }

    // Runs one step from the table, then undo and redo, checking the saved bytes, the labels, the
    // selection and the window's modified mark each time.
    void stepUndoesToTheSameBytesAndSelection()
    {
        QFETCH(QList<int>, picked);
        QFETCH(QString, button);
        QFETCH(QList<int>, orderAfter);
        QFETCH(QList<int>, selectedAfter);
        QFETCH(QString, undoText);
        WindowHarness ui;
        const QList<int> opened{0, 1, 2, 3, 4, 5};
        ui.open("six.sbf", archiveInOrder(opened));
        pickRows(ui, picked);
        // The rows must be picked as asked before the step, or its results would mean nothing.
        QCOMPARE(selectedRows(ui.list()), picked);
        // The current row before the step, which undo must give back along with the selection.
        const int focused = ui.focusedRow();
        QUndoStack& stack = ui.undoStack();

        // The name is converted to the const char* the harness looks buttons up by.
        ui.click(ui.button(button.toLatin1().constData()));
        // However many rows were picked, the step is a single undo entry.
        QCOMPARE(stack.count(), 1);
        QCOMPARE(fixture::shown(ui.action("undoToolStripMenuItem")->text()), undoText);
        // The whole save must equal a fresh archive in the new order, so the step reorders or
        // drops samples and changes nothing else.
        QCOMPARE(savedBytes(ui), archiveInOrder(orderAfter));
        QCOMPARE(fixture::column(ui.list(), 0), labelsOf(orderAfter));
        QCOMPARE(selectedRows(ui.list()), selectedAfter);
        // The current row stays inside the new selection.
        QVERIFY(selectedAfter.contains(ui.focusedRow()));

        ui.action("undoToolStripMenuItem")->trigger();
        QCOMPARE(savedBytes(ui), archiveInOrder(opened));
        QCOMPARE(fixture::column(ui.list(), 0), labelsOf(opened));
        QCOMPARE(selectedRows(ui.list()), picked);
        QCOMPARE(ui.focusedRow(), focused);
        // Undoing the only step returns to the state the file was opened in, so the window is no
        // longer marked modified.
        QVERIFY(!ui.window().isWindowModified());

        // Redo must land on exactly what the step first gave.
        ui.action("redoToolStripMenuItem")->trigger();
        QCOMPARE(savedBytes(ui), archiveInOrder(orderAfter));
        QCOMPARE(fixture::column(ui.list(), 0), labelsOf(orderAfter));
        QCOMPARE(selectedRows(ui.list()), selectedAfter);
        QVERIFY(ui.window().isWindowModified());
    }

    // However many rows a step takes, the list hears of it once: a run of
    // rows is one removal, rows apart one reset, a move only the cells it
    // changed; never a row at a time, never a relayout for a move.
    void eachStepTellsTheListOnce()
    {
        WindowHarness ui;
        ui.open("six.sbf", archiveInOrder({0, 1, 2, 3, 4, 5}));
        QAbstractItemModel* rows = ui.list().model();
        // Spies on every notification the list could get, counted across the steps below.
        QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
        QSignalSpy moved(rows, &QAbstractItemModel::rowsMoved);
        QSignalSpy layout(rows, &QAbstractItemModel::layoutChanged);
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);

        // Down on {1, 2, 4}: the block 1–2 goes under row 3 and row 4 under row 5, giving {0, 3,
        // 1, 2, 5, 4}.
        pickRows(ui, {1, 2, 4});
        ui.click(ui.button("buttonDOWN"));
        // One dataChanged spans the first to the last changed row, 1 to 5; row 0 is untouched.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.front().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(changed.front().at(1).value<QModelIndex>().row(), 5);
        // A move announces no moved rows, layout change, reset or removal.
        QCOMPARE(moved.count() + layout.count() + reset.count() + removed.count(), 0);

        // The selection followed the move to {2, 3, 5}, not one run, so Remove is told as a single
        // reset.
        ui.click(ui.button("buttonRemove"));
        // Undo of that removal is a second reset, not an insertion.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(removed.count(), 0);
        ui.action("undoToolStripMenuItem")->trigger();
        QCOMPARE(reset.count(), 2);
        QCOMPARE(inserted.count(), 0);

        // Rows 3 and 4 form one run, so their removal is one rowsRemoved whose first and last
        // arguments are 3 and 4.
        pickRows(ui, {3, 4});
        ui.click(ui.button("buttonRemove"));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.back().at(1).toInt(), 3);
        QCOMPARE(removed.back().at(2).toInt(), 4);
        // Undo of a run is one insertion and adds no reset.
        ui.action("undoToolStripMenuItem")->trigger();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 2);
        QCOMPARE(moved.count() + layout.count(), 0);
    }

    void selectAllThenDelete()
    {
        WindowHarness ui;
        const fixture::Bytes opened = archiveInOrder({0, 1, 2, 3, 4, 5});
        ui.open("six.sbf", opened);
        QTreeView& list = ui.list();
        list.setFocus();
        // Ctrl+A on the focused list selects all six rows.
        QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selectedRows(list), (QList<int>{0, 1, 2, 3, 4, 5}));
        QTest::keyClick(&list, Qt::Key_Delete);
        QCOMPARE(fixture::rowCount(list), 0);
        QCOMPARE(fixture::shown(ui.action("undoToolStripMenuItem")->text()), QStringLiteral("Undo Remove 6 Samples"));
        // With the list empty only Add is enabled.
        QCOMPARE(enabledCommands(ui), QStringLiteral("0100000"));

        ui.action("undoToolStripMenuItem")->trigger();
        QCOMPARE(savedBytes(ui), opened);
        QCOMPARE(selectedRows(list), (QList<int>{0, 1, 2, 3, 4, 5}));
        // All six selected: Up is off since row 0 is in the selection, Down since row 5 is; Remove
        // and Export stay on.
        QCOMPARE(enabledCommands(ui), QStringLiteral("0000101"));
        // The selection undo gave back is one the commands take again.
        QTest::keyClick(&list, Qt::Key_Delete);
        QCOMPARE(fixture::rowCount(list), 0);
    }

    void commandsFollowTheSelection_data()
    {
        QTest::addColumn<QList<int>>("picked");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<bool>("oneRowActions");
        // Play, Add, Up, Down, Remove, Replace, Export.
        QTest::newRow("none") << QList<int>{} << "0000000" << false;
        // Only a single selected row enables every command.
        QTest::newRow("one in the middle") << QList<int>{2} << "1111111" << true;
        // For {1, 3} both moves are possible, but Play, Add and Replace, which take one row, are
        // off.
        QTest::newRow("rows apart") << QList<int>{1, 3} << "0011101" << false;
        QTest::newRow("a block at the top") << QList<int>{0, 1} << "0001101" << false;
        QTest::newRow("a block at the end") << QList<int>{4, 5} << "0010101" << false;
        // Up is off whenever row 0 is selected and Down whenever the last row is, even with rows
        // between them free to move.
        QTest::newRow("the first and the last") << QList<int>{0, 5} << "0000101" << false;
    }

    void commandsFollowTheSelection()
    {
        QFETCH(QList<int>, picked);
        QFETCH(QString, enabled);
        QFETCH(bool, oneRowActions);
        WindowHarness ui;
        ui.open("six.sbf", archiveInOrder({0, 1, 2, 3, 4, 5}));
        // pickRows with no rows clicks nothing, so the selection is cleared here instead.
        if (picked.isEmpty()) {
            ui.list().clearSelection();
        } else {
            pickRows(ui, picked);
        }
        QCOMPARE(selectedRows(ui.list()), picked);
        QCOMPARE(enabledCommands(ui), enabled);
        for (const char* name : {"replaceWithAudioToolStripMenuItem", "setRateToolStripMenuItem",
                                 "importAudioToolStripMenuItem"})
            QVERIFY2(ui.action(name)->isEnabled() == oneRowActions, name);
        // Emitting aboutToShow lets the context menu's actions update without the menu being
        // opened.
        ui.menu("listContextMenu")->aboutToShow();
        for (const char* name : {"contextPlay", "contextReplace", "contextCopyOffset"})
            QVERIFY2(ui.action(name)->isEnabled() == oneRowActions, name);
        // Remove and Export in the context menu follow any non-empty selection, and its moves
        // follow the buttons.
        QCOMPARE(ui.action("contextRemove")->isEnabled(), !picked.isEmpty());
        QCOMPARE(ui.action("contextExport")->isEnabled(), !picked.isEmpty());
        QCOMPARE(ui.action("contextMoveUp")->isEnabled(), ui.button("buttonUP")->isEnabled());
        QCOMPARE(ui.action("contextMoveDown")->isEnabled(), ui.button("buttonDOWN")->isEnabled());
    }

    // Shift and Ctrl with the mouse and Shift with the arrow keys, as a user
    // makes a selection; the moves then take it along.
    void mouseAndKeysMakeTheSelection()
    {
        WindowHarness ui;
        ui.open("six.sbf", archiveInOrder({0, 1, 2, 3, 4, 5}));
        QTreeView& list = ui.list();
        const auto at = [&list](int row) { return list.visualRect(list.model()->index(row, 0)).center(); };
        // A plain click on 1, Shift+click on 2 and Ctrl+click on 4 give {1, 2, 4}, with row 4
        // current.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at(1));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, at(2));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, at(4));
        QCOMPARE(selectedRows(list), (QList<int>{1, 2, 4}));
        QCOMPARE(ui.focusedRow(), 4);
        // The block 1–2 goes above row 0 and row 4 above row 3: order {1, 2, 0, 4, 3, 5}, with the
        // current row following row 4 to 3.
        ui.click(ui.button("buttonUP"));
        QCOMPARE(selectedRows(list), (QList<int>{0, 1, 3}));
        QCOMPARE(ui.focusedRow(), 3);
        QCOMPARE(fixture::column(list, 0), labelsOf({1, 2, 0, 4, 3, 5}));

        // Ctrl+click on a selected row takes it out of the selection only.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, at(0));
        QCOMPARE(selectedRows(list), (QList<int>{1, 3}));

        list.setFocus();
        // A plain click starts again from row 2; two Shift+Down add rows 3 and 4 and make 4
        // current.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at(2));
        QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(selectedRows(list), (QList<int>{2, 3, 4}));
        QCOMPARE(ui.focusedRow(), 4);
        // Delete drops rows 2 to 4 of {1, 2, 0, 4, 3, 5}, leaving {1, 2, 5}; the selection goes to
        // row 2, now the last.
        QTest::keyClick(&list, Qt::Key_Delete);
        QCOMPARE(fixture::column(list, 0), labelsOf({1, 2, 5}));
        QCOMPARE(selectedRows(list), (QList<int>{2}));
    }

    // Several rows go to a folder, each file named by its row's label and
    // holding what Export of that row alone writes.
    void exportWritesOneFilePerRow()
    {
        WindowHarness ui;
        ui.open("six.sbf", archiveInOrder({0, 1, 2, 3, 4, 5}));
        // Moving row 0 down gives {1, 0, 2, 3, 4, 5}, so row order and label order differ.
        pickRows(ui, {0});
        ui.click(ui.button("buttonDOWN"));
        // Rows 0, 1 and 3 carry the labels Sample 1, Sample 0 and Sample 3.
        pickRows(ui, {0, 1, 3});
        const QString folder = ui.path(QStringLiteral("picked"));
        ui.answer(folder);
        ui.action("exportToolStripMenuItem")->trigger();
        QCOMPARE(ui.messages, QStringList{QStringLiteral("Exported 3 samples to %1.")
                                              .arg(QDir::toNativeSeparators(folder))});
        // entryList sorts by name, so this order says nothing about row order.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{"Sample 0.wav", "Sample 1.wav", "Sample 3.wav"}));
        // Row 0 holds kSix[1], so its file is "Sample 1.wav"; each pair ties a row to the file it
        // should match.
        const std::pair<int, const char*> rows[] = {{0, "Sample 1.wav"}, {1, "Sample 0.wav"}, {3, "Sample 3.wav"}};
        for (const auto& [row, name] : rows) {
            const QString alone = ui.path(QStringLiteral("alone.wav"));
            // The single-row export writes the same path each time and is read back before the
            // next pass overwrites it.
            QVERIFY(sbf::exportSampleFile(ui.model(), static_cast<std::uint32_t>(row), alone.toStdString()).ok);
            QCOMPARE(fixture::readFile(QDir(folder).filePath(QLatin1String(name))), fixture::readFile(alone));
        }

        // Files already there are replaced only when the user agrees.
        ui.messages.clear();
        // After the first export all three files exist, so the question counts 3 although only one
        // file is changed here.
        const fixture::Bytes other{1, 2, 3};
        QVERIFY(fixture::writeFile(QDir(folder).filePath("Sample 0.wav"), other));
        ui.questionAnswer = false;
        ui.answer(folder);
        ui.action("exportToolStripMenuItem")->trigger();
        // Declining leaves the changed file as it was and reports nothing.
        QCOMPARE(ui.questions.size(), 1);
        QVERIFY(ui.questions.front().contains(QStringLiteral("3 of these files")));
        QCOMPARE(fixture::readFile(QDir(folder).filePath("Sample 0.wav")), other);
        QVERIFY(ui.messages.isEmpty());

        // A file where the folder should be is refused, and nothing written.
        const QString file = ui.file(QStringLiteral("not-a-folder"), other);
        ui.answer(file);
        ui.action("exportToolStripMenuItem")->trigger();
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY(ui.messages.front().contains(QStringLiteral("not a folder")));
        QCOMPARE(fixture::readFile(file), other);
    }

    // A drag of several rows carries one file per row, named by its label.
    void dragCarriesEverySelectedRow()
    {
        WindowHarness ui;
        ui.open("six.sbf", archiveInOrder({0, 1, 2, 3, 4, 5}));
        // Moving row 4 up gives {0, 1, 2, 4, 3, 5}, so rows 2, 3 and 5 carry Sample 2, Sample 4
        // and Sample 5.
        pickRows(ui, {4});
        ui.click(ui.button("buttonUP"));
        pickRows(ui, {2, 3, 5});
        QTreeView& list = ui.list();
        const std::unique_ptr<QMimeData> mime(list.model()->mimeData(list.selectionModel()->selectedIndexes()));
        QVERIFY(mime);
        QStringList names;
        for (const QUrl& url : mime->urls())
            names << QFileInfo(url.toLocalFile()).fileName();
        // The URLs come in row order, and each file is named by its label.
        QCOMPARE(names, (QStringList{"Sample 2.wav", "Sample 4.wav", "Sample 5.wav"}));
        // Over 44 bytes, each file holds more than a bare canonical WAV header.
        for (const QUrl& url : mime->urls())
            QVERIFY(QFileInfo(url.toLocalFile()).size() > 44);
    }

    // A Replace after a move gives two rows one label: Export and a drag
    // give the later one a name of its own rather than write over the first.
    void repeatedLabelsGetNamesOfTheirOwn()
    {
        WindowHarness ui;
        ui.open("six.sbf", archiveInOrder({0, 1, 2, 3, 4, 5}));
        // Moving row 1 up gives {1, 0, 2, ...}, so row 0 shows Sample 1 until the Replace below
        // gives it the label Sample 0, which row 1 already has.
        pickRows(ui, {1});
        ui.click(ui.button("buttonUP"));
        pickRows(ui, {0});
        ui.answer(ui.file("new.wav", fixture::wav({90})));
        ui.click(ui.button("buttonReplaceSample"));
        // Two rows now show Sample 0, and the later one is expected to be written as "Sample 0
        // (2).wav".
        QCOMPARE(fixture::column(ui.list(), 0).mid(0, 3), (QStringList{"Sample 0", "Sample 0", "Sample 2"}));
        const QStringList expected{"Sample 0.wav", "Sample 0 (2).wav", "Sample 2.wav"};
        // Each name holds its own row's sound, the first row the plain name.
        const auto holdsItsRow = [&ui](const QString& path, int row) {
            // Exports the row alone to one reused path and compares that file with the named one.
            const QString alone = ui.path(QStringLiteral("alone.wav"));
            return sbf::exportSampleFile(ui.model(), static_cast<std::uint32_t>(row), alone.toStdString()).ok &&
                   fixture::readFile(path) == fixture::readFile(alone);
        };

        pickRows(ui, {0, 1, 2});
        const QString folder = ui.path(QStringLiteral("picked"));
        ui.answer(folder);
        ui.action("exportToolStripMenuItem")->trigger();
        // Both lists are sorted the same way, so the check does not rest on how entryList orders
        // the space and dot in these names.
        QStringList written = QDir(folder).entryList(QDir::Files);
        QStringList sortedExpected = expected;
        written.sort();
        sortedExpected.sort();
        QCOMPARE(written, sortedExpected);
        for (int row = 0; row < 3; ++row)
            QVERIFY2(holdsItsRow(QDir(folder).filePath(expected[row]), row), qPrintable(expected[row]));

        // The drag names are compared unsorted: its URLs follow row order, the first Sample 0 row
        // keeping the plain name.
        QTreeView& list = ui.list();
        const std::unique_ptr<QMimeData> mime(list.model()->mimeData(list.selectionModel()->selectedIndexes()));
        QVERIFY(mime);
        QStringList names;
        for (const QUrl& url : mime->urls())
            names << QFileInfo(url.toLocalFile()).fileName();
        QCOMPARE(names, expected);
        for (int row = 0; row < 3; ++row)
            QVERIFY2(holdsItsRow(mime->urls()[row].toLocalFile(), row), qPrintable(expected[row]));
    }

    // The files of a drag are written under a progress the user may cancel:
    // the drag is then abandoned and leaves none of its files behind, and
    // nothing the user does meanwhile changes the rows being written.
    void dragCanBeCancelledWhileItsFilesAreWritten()
    {
        WindowHarness ui;
        ui.open("six.sbf", archiveInOrder({0, 1, 2, 3, 4, 5}));
        QTreeView& list = ui.list();
        // The first drag is left to finish, only to learn which folder drags write into.
        pickRows(ui, {0});
        std::unique_ptr<QMimeData> mime(list.model()->mimeData(list.selectionModel()->selectedIndexes()));
        QVERIFY(mime);
        // Writing a drag's files shows one progress, titled Drag.
        QCOMPARE(ui.prompts().progressTitles, QStringList{"Drag"});
        // The files this drag left are removed, so the cancelled drag below must be what leaves
        // none.
        const QDir folder = QFileInfo(mime->urls().front().toLocalFile()).dir();
        for (const QString& name : folder.entryList({QStringLiteral("*.wav")}, QDir::Files))
            QVERIFY(QFile::remove(folder.filePath(name)));
        // Pending events run now, so none from the first drag are still queued when the second
        // starts.
        QApplication::processEvents();

        // Five rows, so the progress is polled several times while their files are written.
        pickRows(ui, {1, 2, 3, 4, 5});
        int steps = 0;
        // On the second poll a Delete key and a Remove click are tried while the files are being
        // written; the fourth poll answers true and cancels.
        ui.prompts().cancelProgress = [&] {
            if (++steps == 2) {
                QTest::keyClick(&list, Qt::Key_Delete);
                QTest::mouseClick(ui.button("buttonRemove"), Qt::LeftButton);
            }
            // Returns true only on the fourth poll, which must be the last.
            return steps == 4;
        };
        mime.reset(list.model()->mimeData(list.selectionModel()->selectedIndexes()));
        // A cancelled drag yields no mime data at all.
        QVERIFY(!mime);
        QCOMPARE(steps, 4);
        QCOMPARE(folder.entryList({QStringLiteral("*.wav")}, QDir::Files), QStringList{});
        // The Delete and Remove tried during the progress did nothing: all six samples and the
        // selection remain.
        QCOMPARE(ui.model().getSampleCount(), 6u);
        QCOMPARE(selectedRows(list), (QList<int>{1, 2, 3, 4, 5}));

        // Not cancelled, the same rows drag whole.
        ui.prompts().cancelProgress = {};
        QApplication::processEvents();
        mime.reset(list.model()->mimeData(list.selectionModel()->selectedIndexes()));
        QVERIFY(mime);
        // The same selection now drags whole, one URL for each of the five rows.
        QCOMPARE(mime->urls().size(), 5);
        for (const QUrl& url : mime->urls())
            QVERIFY(QFileInfo(url.toLocalFile()).size() > 44);
    }
};

// Creates the application and runs every test slot; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(ManyRowsTest)
#include "many_rows_test.moc"
