// Finding one's way in a long list: the filter box (text on the shown
// columns, ranges of sample numbers), sorting by a column and back to file
// order, edits that act on the row the user sees selected however the list
// is arranged, Go to Sample, and the status bar's totals and results.
#include "window_harness.h"

#include "archive_document.h"
#include "filter_box.h"
#include "status_line.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

using fixture::Sample;

// Registers std::optional<int> so that goToSample_data can hold a typed number or none, with none
// standing for a cancelled prompt.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Twelve samples at 100 bytes a second: sizes out of order (and as text in
// another order than as numbers), two "JUNK" tags and one "cue ".
const std::vector<Sample> kTwelve = {
    {100, 100, "data", 1}, {40, 100, "data", 2}, {250, 100, "JUNK", 3}, {1000, 100, "data", 4},
    {9, 100, "data", 5},   {64, 100, "cue ", 6}, {300, 100, "data", 7}, {20, 100, "JUNK", 8},
    {500, 100, "data", 9}, {64, 100, "data", 10}, {77, 100, "data", 11}, {150, 100, "data", 12}};

// Column 0 is the label and column 1 the tag.
constexpr int kSizeColumn = 3;

// Looked up by object name on each call; Q_ASSERT checks the lookup only in debug builds.
SBFManager::FilterBox& filterBox(WindowHarness& ui)
{
    auto* box = ui.window().findChild<SBFManager::FilterBox*>(QStringLiteral("filterBox"));
    Q_ASSERT(box);
    return *box;
}

SBFManager::StatusLine& statusLine(WindowHarness& ui)
{
    auto* line = ui.window().findChild<SBFManager::StatusLine*>(QStringLiteral("statusLine"));
    Q_ASSERT(line);
    return *line;
}

QStringList sampleNames(const QList<int>& numbers)
{
    QStringList names;
    for (const int number : numbers)
        names << QStringLiteral("Sample %1").arg(number);
    return names;
}

QStringList sizes(const QList<int>& bytes)
{
    QStringList texts;
    for (const int size : bytes)
        texts << QStringLiteral("%1 bytes").arg(size);
    return texts;
}

// The archive's sample sizes in file order.
QList<int> archiveSizes(WindowHarness& ui)
{
    // Read from the archive, not the view, so sorting and filtering never change this list; only
    // edits do.
    QList<int> found;
    for (std::uint32_t index = 0; index < ui.model().getSampleCount(); ++index)
        found << static_cast<int>(ui.model().getSampleSize(index));
    return found;
}

void clickHeader(WindowHarness& ui, int section)
{
    QHeaderView* header = ui.list().header();
    // Clicks the middle of the section, halfway down the header, with a real mouse event. The
    // header's own click handling then picks the next sort, as a user's click would.
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void filterBy(WindowHarness& ui, const QString& text)
{
    filterBox(ui).setText(text);
}

} // namespace

class ListNavigationTest : public QObject {
    Q_OBJECT

private slots:
    // --- the filter ---

    void filterShowsTheMatchingRows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("tagHidden");
        QTest::addColumn<QList<int>>("shown");
        // Worked from kTwelve: "sample 1" matches Samples 1, 10 and 11 as text, and "64 bytes"
        // matches Samples 5 and 9. "10 secs" is Sample 3's 1000 bytes at 100 bytes a second.
        // Ranges run from 0 for "-2" and to the last sample for "10-", and "5-3" is read as 3-5.
        QTest::newRow("empty: all") << "" << false << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        QTest::newRow("tag, any case") << "junk" << false << QList<int>{2, 7};
        QTest::newRow("tag in a hidden column") << "junk" << true << QList<int>{};
        QTest::newRow("the label's text") << "sample 1" << false << QList<int>{1, 10, 11};
        QTest::newRow("size as shown") << "64 bytes" << false << QList<int>{5, 9};
        QTest::newRow("length as shown") << "10 secs" << false << QList<int>{3};
        QTest::newRow("nothing matches") << "zzz" << false << QList<int>{};
        QTest::newRow("a dash alone is text") << "-" << false << QList<int>{};
        QTest::newRow("range") << "3-5" << false << QList<int>{3, 4, 5};
        QTest::newRow("range with spaces") << " 4 - 6 " << false << QList<int>{4, 5, 6};
        QTest::newRow("range reversed") << "5-3" << false << QList<int>{3, 4, 5};
        QTest::newRow("from a number on") << "10-" << false << QList<int>{10, 11};
        QTest::newRow("up to a number") << "-2" << false << QList<int>{0, 1, 2};
        // An end beyond the archive, even one past 32 bits, still yields Sample 11 alone.
        QTest::newRow("past the end") << "11-99999999999" << false << QList<int>{11};
        QTest::newRow("no sample in range") << "20-30" << false << QList<int>{};
    }

    void filterShowsTheMatchingRows()
    {
        QFETCH(QString, typed);
        QFETCH(bool, tagHidden);
        QFETCH(QList<int>, shown);
        WindowHarness ui;
        ui.open("many.sbf", fixture::archive(kTwelve));
        // Hiding column 1, the tag, takes its text out of the text filter.
        ui.list().setColumnHidden(1, tagHidden);
        filterBy(ui, typed);
        QCOMPARE(fixture::column(ui.list(), 0), sampleNames(shown));
        // The archive is only looked at, never changed.
        QCOMPARE(ui.model().getSampleCount(), 12u);
        QVERIFY(!ui.window().isWindowModified());
        filterBy(ui, QString());
        QCOMPARE(fixture::rowCount(ui.list()), 12);
    }

    // Hiding or showing a column (View, Columns, or the header's menu, which
    // holds the same items) filters again: the rows match what the columns say.
    void filterFollowsTheColumnsShown()
    {
        WindowHarness ui;
        ui.open("many.sbf", fixture::archive(kTwelve));
        filterBy(ui, QStringLiteral("junk"));
        QCOMPARE(fixture::column(ui.list(), 0), sampleNames({2, 7}));
        QAction* tag = ui.action("showColumn1");
        // The first trigger hides the tag column, so "junk" matches nothing; the second shows it
        // again and the two rows return.
        tag->trigger();
        QVERIFY(ui.list().isColumnHidden(1));
        QCOMPARE(fixture::rowCount(ui.list()), 0);
        tag->trigger();
        QCOMPARE(fixture::column(ui.list(), 0), sampleNames({2, 7}));

        // A range reads the sample numbers, whatever is shown.
        filterBy(ui, QStringLiteral("2-3"));
        // Hiding the size column does not change a range, which reads sample numbers.
        ui.action("showColumn3")->trigger();
        QCOMPARE(fixture::column(ui.list(), 0), sampleNames({2, 3}));
    }

    void rangeFilterFollowsTheNumbersAfterAMove()
    {
        WindowHarness ui;
        ui.open("many.sbf", fixture::archive(kTwelve));
        ui.focusRow(0);
        ui.click(ui.button("buttonDOWN"));
        // Sample 0 now sits second; the range picks it by its number.
        filterBy(ui, QStringLiteral("0-0"));
        QCOMPARE(fixture::column(ui.list(), 0), sampleNames({0}));
        // The 100-byte size shows that the one row is the original Sample 0 block, now at file row
        // 1.
        QCOMPARE(fixture::cell(ui.list(), 0, kSizeColumn), QStringLiteral("100 bytes"));
    }

    // --- sorting ---

    void sortsNumbersAsNumbersAndReturnsToFileOrder()
    {
        WindowHarness ui;
        ui.open("many.sbf", fixture::archive(kTwelve));
        // kTwelve's sizes in file order, used for the unsorted list and for the archive itself.
        const QList<int> fileOrder = {100, 40, 250, 1000, 9, 64, 300, 20, 500, 64, 77, 150};
        QVERIFY(!ui.action("fileOrderToolStripMenuItem")->isEnabled());

        // Each click on the same header cycles through ascending, descending and back to file
        // order.
        clickHeader(ui, kSizeColumn);
        QCOMPARE(fixture::column(ui.list(), kSizeColumn), sizes({9, 20, 40, 64, 64, 77, 100, 150, 250, 300, 500, 1000}));
        // Equal sizes keep their file order.
        QCOMPARE(fixture::cell(ui.list(), 3, 0), QStringLiteral("Sample 5"));
        QCOMPARE(fixture::cell(ui.list(), 4, 0), QStringLiteral("Sample 9"));
        QVERIFY(ui.action("fileOrderToolStripMenuItem")->isEnabled());
        clickHeader(ui, kSizeColumn);
        QCOMPARE(fixture::column(ui.list(), kSizeColumn), sizes({1000, 500, 300, 250, 150, 100, 77, 64, 64, 40, 20, 9}));
        // The third click: file order again.
        clickHeader(ui, kSizeColumn);
        QCOMPARE(fixture::column(ui.list(), kSizeColumn), sizes(fileOrder));
        QVERIFY(!ui.action("fileOrderToolStripMenuItem")->isEnabled());

        // Sample numbers sort as numbers too (10 after 9), and View, File Order returns.
        clickHeader(ui, 0);
        clickHeader(ui, 0);
        QCOMPARE(fixture::column(ui.list(), 0), sampleNames({11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
        ui.action("fileOrderToolStripMenuItem")->trigger();
        QCOMPARE(fixture::column(ui.list(), kSizeColumn), sizes(fileOrder));
        // Section -1 means that no sort indicator is shown.
        QCOMPARE(ui.list().header()->sortIndicatorSection(), -1);
        // Sorting never touched the archive.
        QCOMPARE(archiveSizes(ui), fileOrder);
        QVERIFY(!ui.window().isWindowModified());
    }

    void movesWaitForTheFileOrder_data()
    {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QString>("filter");
        // Sorting or a range filter each arrange the list. Either way Up and Down are disabled
        // with a tip naming File Order, while Remove stays enabled.
        QTest::newRow("sorted") << true << "";
        QTest::newRow("filtered") << false << "2-8";
    }

    void movesWaitForTheFileOrder()
    {
        QFETCH(bool, sorted);
        QFETCH(QString, filter);
        WindowHarness ui;
        ui.open("many.sbf", fixture::archive(kTwelve));
        if (sorted)
            clickHeader(ui, kSizeColumn);
        filterBy(ui, filter);
        ui.focusRow(2);
        QVERIFY(ui.button("buttonRemove")->isEnabled());
        for (const char* name : {"buttonUP", "buttonDOWN"}) {
            QVERIFY2(!ui.button(name)->isEnabled(), name);
            QVERIFY2(ui.button(name)->statusTip().contains(QStringLiteral("File Order")), name);
        }
        // The tip shows in the status bar when the pointer rests on the button.
        QStatusTipEvent tip(ui.button("buttonUP")->statusTip());
        QApplication::sendEvent(ui.button("buttonUP"), &tip);
        QCOMPARE(statusLine(ui).currentMessage(), ui.button("buttonUP")->statusTip());

        // Back in file order with no filter, the moves are allowed again and their tip is cleared.
        ui.action("fileOrderToolStripMenuItem")->trigger();
        filterBy(ui, QString());
        ui.focusRow(2);
        QVERIFY(ui.button("buttonUP")->isEnabled());
        QVERIFY(ui.button("buttonDOWN")->isEnabled());
        QVERIFY(ui.button("buttonUP")->statusTip().isEmpty());
    }

    // --- edits act on the row the user sees selected ---

    void removeActsOnTheRowSeenSelected_data()
    {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("viewRow");
        QTest::addColumn<int>("removedSize");
        // Worked rows: ascending by size, row 0 is 9 bytes (Sample 4). Under "junk", Samples 2
        // (250) and 7 (20) make row 1 20 bytes in file order but 250 bytes sorted. Under "8-11",
        // row 2 is Sample 10 at 77 bytes.
        QTest::newRow("sorted by size") << true << "" << 0 << 9;
        QTest::newRow("filtered by tag") << false << "junk" << 1 << 20;
        QTest::newRow("both") << true << "junk" << 1 << 250;
        QTest::newRow("range") << false << "8-11" << 2 << 77;
    }

    void removeActsOnTheRowSeenSelected()
    {
        QFETCH(bool, sorted);
        QFETCH(QString, filter);
        QFETCH(int, viewRow);
        QFETCH(int, removedSize);
        WindowHarness ui;
        ui.open("many.sbf", fixture::archive(kTwelve));
        if (sorted)
            clickHeader(ui, kSizeColumn);
        filterBy(ui, filter);
        ui.focusRow(viewRow);
        // The shown row's size is checked before the remove. The expected archive is the
        // file-order sizes minus that one; the only repeated size, 64, is never removed here.
        QCOMPARE(fixture::cell(ui.list(), viewRow, kSizeColumn), QStringLiteral("%1 bytes").arg(removedSize));
        QList<int> expected = archiveSizes(ui);
        expected.removeOne(removedSize);
        ui.click(ui.button("buttonRemove"));
        QCOMPARE(archiveSizes(ui), expected);
        // Undo restores all twelve, and redo removes the same sample again.
        ui.undoStack().undo();
        QCOMPARE(archiveSizes(ui).size(), 12);
        ui.undoStack().redo();
        QCOMPARE(archiveSizes(ui), expected);
    }

    void severalRowsSeenSelectedGoTogetherAndComeBackSelected()
    {
        WindowHarness ui;
        ui.open("many.sbf", fixture::archive(kTwelve));
        clickHeader(ui, kSizeColumn);
        QTreeView& list = ui.list();
        ui.focusRow(0); // 9 bytes
        // A Ctrl-click on sorted row 2, the 40-byte sample, adds it to the selection that row 0
        // began.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list.visualRect(list.model()->index(2, 0)).center()); // 40 bytes
        QList<int> expected = archiveSizes(ui);
        expected.removeOne(9);
        expected.removeOne(40);
        ui.click(ui.button("buttonRemove"));
        QCOMPARE(archiveSizes(ui), expected);
        // Both rows go in one undo step.
        QCOMPARE(ui.undoStack().count(), 1);
        ui.undoStack().undo();
        QCOMPARE(archiveSizes(ui).size(), 12);
        // Back, and selected again where the sorted list shows them.
        QStringList selected;
        for (const QModelIndex& index : list.selectionModel()->selectedRows(kSizeColumn))
            selected << index.data().toString();
        // Sorted as text, "40 bytes" comes before "9 bytes".
        selected.sort();
        QCOMPARE(selected, sizes({40, 9}));
    }

    void exportWritesTheRowSeenSelected()
    {
        WindowHarness ui;
        ui.open("many.sbf", fixture::archive(kTwelve));
        clickHeader(ui, kSizeColumn);
        filterBy(ui, QStringLiteral("data"));
        // Smallest "data" sample: Sample 4, 9 bytes.
        ui.focusRow(0);
        // The proposed name is accepted, so the file lands in the test folder as "Sample 4.wav".
        ui.acceptProposedName();
        ui.action("exportToolStripMenuItem")->trigger();
        const QFileInfo written(ui.path(QStringLiteral("Sample 4.wav")));
        QVERIFY(written.exists());
        // The WAV image: the sample's bytes and 52 of headers.
        QCOMPARE(written.size(), 9 + 52);
    }

    // --- Go to Sample ---

    void goToSample_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<std::optional<int>>("typed");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("filterAfter");
        QTest::addColumn<bool>("refused");
        // "hidden by the filter" clears the filter so that Sample 8 can be shown. "out of range,
        // filter kept" leaves "junk", under which the earlier Sample 1 is hidden, so no row is
        // selected and the expected label is empty.
        QTest::newRow("found") << "" << std::optional<int>(7) << "Sample 7" << "" << false;
        QTest::newRow("shown by the filter") << "5-9" << std::optional<int>(6) << "Sample 6" << "5-9" << false;
        QTest::newRow("hidden by the filter") << "0-2" << std::optional<int>(8) << "Sample 8" << "" << false;
        QTest::newRow("out of range") << "" << std::optional<int>(12) << "Sample 1" << "" << true;
        QTest::newRow("out of range, filter kept") << "junk" << std::optional<int>(40) << "" << "junk" << true;
        QTest::newRow("cancelled") << "" << std::optional<int>() << "Sample 1" << "" << false;
    }

    void goToSample()
    {
        QFETCH(QString, filter);
        QFETCH(std::optional<int>, typed);
        QFETCH(QString, selected);
        QFETCH(QString, filterAfter);
        QFETCH(bool, refused);
        WindowHarness ui;
        ui.open("many.sbf", fixture::archive(kTwelve));
        // Sample 1 is selected before filtering, so a refused or cancelled Go to Sample leaves it
        // as it was.
        ui.focusRow(1);
        filterBy(ui, filter);
        ui.prompts().numbers.push_back(typed);
        ui.action("goToSampleToolStripMenuItem")->trigger();
        QCOMPARE(ui.questions, QStringList{QStringLiteral("Sample number:")});
        QCOMPARE(filterBox(ui).text(), filterAfter);
        // A negative row means nothing is selected.
        const int row = ui.selectedRow();
        QCOMPARE(row < 0 ? QString() : fixture::cell(ui.list(), row, 0), selected);
        if (row >= 0) {
            QCOMPARE(ui.focusedRow(), row);
            // The row's rectangle must overlap the viewport, so the row is on screen.
            QVERIFY(ui.list().visualRect(ui.list().model()->index(row, 0)).intersects(ui.list().viewport()->rect()));
        }
        QCOMPARE(ui.messages.size(), refused ? 1 : 0);
        if (refused)
            QVERIFY2(ui.messages.front().startsWith(QStringLiteral("There is no Sample %1").arg(*typed)),
                     qPrintable(ui.messages.front()));
    }

    void goToScrollsALongListToTheSample()
    {
        // 400 equal blocks; sorted descending, Sample 3 sits at row 396, well below the first
        // screen, so Go to must scroll.
        std::vector<Sample> many(400, Sample{32, 100, "data", 1});
        WindowHarness ui;
        ui.open("long.sbf", fixture::archive(many));
        clickHeader(ui, 0);
        clickHeader(ui, 0); // descending: Sample 399 first
        ui.prompts().numbers.push_back(3);
        ui.action("goToSampleToolStripMenuItem")->trigger();
        const int row = ui.selectedRow();
        QCOMPARE(fixture::cell(ui.list(), row, 0), QStringLiteral("Sample 3"));
        QVERIFY(ui.list().viewport()->rect().contains(ui.list().visualRect(ui.list().model()->index(row, 0)).center()));
        // The document's current sample is file index 3, whatever row the view shows it on.
        QCOMPARE(ui.window().document().current(), std::optional<std::uint32_t>(3));
    }

    void goToNeedsSamples()
    {
        WindowHarness ui;
        // With no archive open there is nothing to go to, so the action starts disabled.
        QVERIFY(!ui.action("goToSampleToolStripMenuItem")->isEnabled());
        ui.open("many.sbf", fixture::archive(kTwelve));
        QVERIFY(ui.action("goToSampleToolStripMenuItem")->isEnabled());
    }

    // --- keys: real key events, so that focus is what a user gets ---

    void keysReachTheFilterAndGoTo()
    {
        WindowHarness ui;
        ui.open("many.sbf", fixture::archive(kTwelve));
        QWidget& window = ui.window();
        // The window is activated and waited for so that key events reach the focused widget as
        // they would for a user.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        ui.focusRow(1);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&ui.list()));

        // Ctrl+F, sent to the list, moves focus to the filter box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&filterBox(ui)));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("JUNK"));
        QCOMPARE(fixture::column(ui.list(), 0), sampleNames({2, 7}));
        // Escape empties the box, and from an empty box returns to the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(filterBox(ui).text(), QString());
        QCOMPARE(fixture::rowCount(ui.list()), 12);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&filterBox(ui)));
        QVERIFY(window.isVisible());
        // A second Escape, now from an empty box, returns focus to the list and leaves the window
        // open.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&ui.list()));
        QVERIFY(window.isVisible());

        // Ctrl+G from the filter box too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&filterBox(ui)));
        // The number 9 is queued as the answer to the prompt that Ctrl+G opens.
        ui.prompts().numbers.push_back(9);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(ui.questions, QStringList{QStringLiteral("Sample number:")});
        QCOMPARE(fixture::cell(ui.list(), ui.selectedRow(), 0), QStringLiteral("Sample 9"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&ui.list()));
    }

    // --- the status bar ---

    void statusBarCountsTheArchiveAndTheSelection()
    {
        const std::vector<Sample> three = {{100, 100, "data", 1}, {40, 100, "data", 2}, {250, 100, "JUNK", 3}};
        const fixture::Bytes bytes = fixture::archive(three);
        WindowHarness ui;
        ui.open("three.sbf", bytes);
        SBFManager::StatusLine& line = statusLine(ui);
        // 100, 40 and 250 bytes at 100 bytes a second last 1.0, 0.4 and 2.5 s, 3.9 s in all. The
        // byte total is the archive file's whole size.
        const QString opened = QStringLiteral("3 samples, 0:03.900, %1 bytes").arg(bytes.size());
        QCOMPARE(line.totalsText(), opened);
        // Open selects the first row.
        QCOMPARE(line.selectionText(), QStringLiteral("1 selected: 0:01.000, 100 bytes"));

        ui.focusRow(2);
        QCOMPARE(line.selectionText(), QStringLiteral("1 selected: 0:02.500, 250 bytes"));

        // Add a second of sound after it: the totals count it, and the file
        // size shown is what Save then writes.
        ui.answer(ui.file(QStringLiteral("one.wav"), fixture::wav({22050 * 2, 1, 1, 22050, 7})));
        ui.click(ui.button("buttonAdd"));
        // One second more makes 4.9 s.
        QCOMPARE(ui.model().getSampleCount(), 4u);
        const QString added = line.totalsText();
        QVERIFY2(added.startsWith(QStringLiteral("4 samples, 0:04.900, ")), qPrintable(added));
        QVERIFY2(line.resultText().startsWith(QStringLiteral("Done: Add")), qPrintable(line.resultText()));
        ui.answer(ui.path(QStringLiteral("saved.sbf")));
        ui.showFileMenu();
        ui.action("saveAsToolStripMenuItem")->trigger();
        const qint64 saved = QFileInfo(ui.path(QStringLiteral("saved.sbf"))).size();
        QVERIFY(saved > 44100);
        // The total shown after Add, formatted by QLocale::formattedDataSize, must equal the size
        // of the file Save As wrote.
        QCOMPARE(added, QStringLiteral("4 samples, 0:04.900, %1").arg(QLocale().formattedDataSize(saved)));
        QCOMPARE(line.resultText(),
                 QStringLiteral("Saved %1.").arg(QDir::toNativeSeparators(ui.path(QStringLiteral("saved.sbf")))));

        ui.focusRow(1);
        ui.click(ui.button("buttonRemove"));
        // Row 1 is Sample 1, 40 bytes or 0.4 s, so 4.9 becomes 4.5.
        QVERIFY2(line.totalsText().startsWith(QStringLiteral("3 samples, 0:04.500, ")), qPrintable(line.totalsText()));
        QCOMPARE(line.resultText(), QStringLiteral("Done: Remove Sample 1"));
        ui.undoStack().undo();
        // Undo brings the totals text back exactly as it was after Add.
        QCOMPARE(line.totalsText(), added);
        QCOMPARE(line.resultText(), QStringLiteral("Undone: Remove Sample 1"));

        ui.answer(ui.path(QStringLiteral("out")));
        ui.action("exportAllToolStripMenuItem")->trigger();
        QVERIFY2(line.resultText().startsWith(QStringLiteral("Exported 4 samples to ")), qPrintable(line.resultText()));

        // New: nothing to count, nothing selected.
        ui.questionAnswers.push_back(QMessageBox::Discard);
        ui.action("newToolStripMenuItem")->trigger();
        QCOMPARE(line.totalsText(), QStringLiteral("0 samples, 0:00.000, 0 bytes"));
        QCOMPARE(line.selectionText(), QString());
    }

    void statusBarTotalsComeFromFramesAndRates()
    {
        // 34 frames at 1000 Hz: the Length column shows the hundredths it
        // keeps (0.03), the totals the time the frames last.
        const std::vector<Sample> two = {{68, 2000, "data", 1}, {68, 2000, "data", 2}};
        const fixture::Bytes bytes = fixture::archive(two);
        WindowHarness ui;
        ui.open("short.sbf", bytes);
        SBFManager::StatusLine& line = statusLine(ui);
        QCOMPARE(line.totalsText(), QStringLiteral("2 samples, 0:00.068, %1 bytes").arg(bytes.size()));
        QCOMPARE(line.selectionText(), QStringLiteral("1 selected: 0:00.034, 68 bytes"));
    }

    void durationsReadAsClockTimes_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("shown");
        // 0.0625 s rounds to 0.063 at three decimals. 754.5 s is 12 minutes and 34.5 seconds.
        // 18061.25 s is 5 hours, 1 minute and 1.25 seconds, and an hours field appears only then.
        QTest::newRow("none") << 0.0 << "0:00.000";
        QTest::newRow("under a second") << 0.0625 << "0:00.063";
        QTest::newRow("minutes") << 754.5 << "12:34.500";
        QTest::newRow("hours") << 3600.0 * 5 + 61.25 << "5:01:01.250";
    }

    void durationsReadAsClockTimes()
    {
        QFETCH(double, seconds);
        QFETCH(QString, shown);
        // durationText is static, so no window is needed.
        QCOMPARE(SBFManager::StatusLine::durationText(seconds), shown);
    }
};

QTEST_MAIN(ListNavigationTest)
#include "list_navigation_test.moc"
