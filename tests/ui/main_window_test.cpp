// The main window as a user meets it: start-up, the file commands, the list's
// texts, export, the clipboard and playback from the list.
#include "archive_document.h"
#include "sample_table_model.h"
#include "window_harness.h"

#include "byte_builders.h"
#include "byte_order.h"
#include "sbffile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using fixture::Sample;

namespace {

// Three samples of different sizes, so that a play image names its sample.
const std::vector<Sample> kThree = {{100, 44100, "data", 1}, {40, 44100, "data", 2}, {250, 44100, "JUNK", 3}};

// Gives tests a way to set an offset no small file can reach.
class OffsetModel : public sbf::sbffile {
public:
    // Writes straight into the inherited samples vector, bypassing any file parsing, so offsets
    // above 2^31 can be tested without a multi-gigabyte archive; at() throws std::out_of_range for
    // an index past the loaded samples.
    void setOffset(std::uint32_t index, std::uint32_t offset) { samples.at(index).offset = offset; }
};

// The data length that a play image (or export image) carries at bytes 40..43.
std::uint32_t imageDataLength(const std::uint8_t* image)
{
    // Views only the first 44 bytes, the size of the header that precedes the sample data, so the
    // image must hold at least that many; the length field is the last four of them, at byte 40.
    return sbf::readU32(std::span<const std::uint8_t>(image, 44), 40);
}

// The bytes an export of this sample should write: the sample's block as the fixture builds it,
// turned into an export image, compared byte for byte with the file written.
fixture::Bytes expectedWav(const Sample& sample)
{
    return sbftest::exportImage(fixture::block(sample));
}

} // namespace

// Each slot builds its own WindowHarness, so no window, archive, scripted dialog answer or
// recorded message carries over from one test to the next; slots ending in _data supply the rows
// for the slot of the same name.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:

    // Checks the state before any command has run: no file, no rows, and the keyboard focus
    // already in the list.
    void startsEmptyWithTheListFocused()
    {
        WindowHarness ui;
        auto& window = ui.window();
        // With no archive loaded the title is the bare program name, without the " - name : N
        // samples" part that open adds.
        QCOMPARE(ui.titleText(), QStringLiteral("SBF Manager"));
        QCOMPARE(fixture::rowCount(ui.list()), 0);
        QCOMPARE(ui.model().getSampleCount(), 0u);
        // Save starts disabled; it is only re-enabled when the File menu is shown with samples
        // loaded (see saveItemFollowsTheCountWhenTheFileMenuOpens).
        QVERIFY(!ui.action("saveToolStripMenuItem")->isEnabled());
        QCOMPARE(QApplication::focusWidget(), &ui.list());
        // Unlike the fixed dialog it once was, it can be resized and maximised
        // (its opening size is checked with the desktop behaviour).
        QVERIFY(window.minimumSize() != window.maximumSize());
        // Differing minimum and maximum sizes mean the window is not fixed, and the maximise hint
        // makes a maximise button available.
        QVERIFY(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

        QStringList headers;
        for (int column = 0; column < ui.list().model()->columnCount(); ++column)
            headers.append(ui.list().model()->headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headers, (QStringList{"Sample Number", "Header Tag", "Offset", "Size", "Length", "Rate", "Duration",
                                       "Peak", "Loudness"}));
        QVERIFY(!ui.list().rootIsDecorated());
        // Sortable by a header click, and shown in file order until then.
        QVERIFY(ui.list().isSortingEnabled());
        // A sort indicator section of -1 means no column is sorted yet, so rows stay in the order
        // the archive stores them.
        QCOMPARE(ui.list().header()->sortIndicatorSection(), -1);
        QCOMPARE(ui.list().selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(ui.list().selectionBehavior(), QAbstractItemView::SelectRows);

        // Tab goes round the filter box, the list and the buttons, never the
        // menu bar; on an empty list only Stop and Add can do anything, and
        // only they are enabled.
        QWidget* filter = window.findChild<QWidget*>(QStringLiteral("filterBox"));
        // Expected focus after each Tab, starting from the list: the last entry being the list
        // again proves the chain wraps round without reaching the menu bar or any disabled button.
        const QList<QWidget*> order = {ui.button("buttonStop"), ui.button("buttonAdd"), filter, &ui.list()};
        for (QWidget* next : order) {
            // Each press goes to whichever widget holds the focus now, so each step depends on the
            // previous one having landed where expected.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void buttonsCarryTheirToolTips_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("toolTip");
        // One row per icon button, named after its object name; the button's text in the table
        // becomes the tooltip it must show.
        for (const IconButton& b : kIconButtons)
            QTest::newRow(b.objectName) << QString(b.objectName) << QString(b.text);
    }

    void buttonsCarryTheirToolTips()
    {
        QFETCH(QString, button);
        QFETCH(QString, toolTip);
        WindowHarness ui;
        auto* found = ui.window().findChild<QPushButton*>(button);
        QVERIFY(found);
        QCOMPARE(found->toolTip(), toolTip);
        // The buttons show only an icon, so the tooltip is the only text the user gets.
        QVERIFY(found->text().isEmpty());
        QVERIFY(!found->icon().isNull());
        // autoDefault off keeps a focused button from becoming the default button that Enter
        // presses.
        QVERIFY(!found->autoDefault());
    }

    void fileDialogsAreSetUp_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("opens");
        // Both dialog kinds put their own type first and offer "All files" as the second filter.
        const QStringList sbf = {"SBF (*.sbf)", "All files (*)"};
        const QStringList wav = {"WAV (*.wav)", "All files (*)"};
        // The "opens" column separates the two open dialogs from the two save dialogs; the test
        // derives both accept mode and file mode from it.
        QTest::newRow("open") << "openFileDialogSbf" << "Load SBF File" << sbf << "sbf" << true;
        QTest::newRow("save") << "saveFileDialogSbf" << "Save SBF File" << sbf << "sbf" << false;
        QTest::newRow("export") << "saveFileDialogExport" << "Export sample to WAV" << wav << "wav" << false;
        QTest::newRow("import") << "openFileDialogImport" << "Import RIFF WAV" << wav << "wav" << true;
    }

    void fileDialogsAreSetUp()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        QFETCH(QStringList, filters);
        QFETCH(QString, suffix);
        QFETCH(bool, opens);
        WindowHarness ui;
        auto* found = ui.window().findChild<QFileDialog*>(dialog);
        QVERIFY(found);
        // Parented to the main window, the dialogs are created once and found by object name
        // rather than built per command.
        QCOMPARE(found->parent(), &ui.window());
        QCOMPARE(found->windowTitle(), title);
        QCOMPARE(found->nameFilters(), filters);
        QCOMPARE(found->defaultSuffix(), suffix);
        QCOMPARE(found->acceptMode(), opens ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        QCOMPARE(found->fileMode(), opens ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        // Neither save dialog turns off the overwrite confirmation.
        QVERIFY(!found->testOption(QFileDialog::DontConfirmOverwrite));
    }

    void openShowsTheArchive()
    {
        WindowHarness ui;
        // open() answers the open dialog with a file holding these bytes and triggers the Open
        // command, so the dialog name is recorded as shown.
        ui.open("voices.sbf", fixture::archive(kThree));
        QCOMPARE(ui.dialogsShown, QStringList{"openFileDialogSbf"});
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(fixture::rowCount(ui.list()), 3);
        QCOMPARE(fixture::column(ui.list(), 0), (QStringList{"Sample 0", "Sample 1", "Sample 2"}));
        // Worked offsets: the 100-byte sample's block ends at 160, and the 40-byte sample's block
        // runs from 160 to 256, where the third sample starts.
        QCOMPARE(fixture::column(ui.list(), 2), (QStringList{"0", "160", "256"}));
        QCOMPARE(ui.focusedRow(), 0);
        // After a load, the first row both carries the focus mark and is selected, so play and
        // export have a row at once.
        QCOMPARE(ui.selectedRow(), 0);
        QCOMPARE(ui.titleText(), QStringLiteral("SBF Manager - voices.sbf : 3 samples"));
    }

    void openTakesNamesOutsideAscii()
    {
        WindowHarness ui;
        ui.open(QStringLiteral("stimmen-äöü-声.sbf"), fixture::archive({kThree[0]}));
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(fixture::rowCount(ui.list()), 1);
        // The count is not pluralised by number: one sample still reads "1 samples".
        QCOMPARE(ui.titleText(), QStringLiteral("SBF Manager - stimmen-äöü-声.sbf : 1 samples"));
    }

    void openOfAnEmptyArchiveShowsNoRows()
    {
        WindowHarness ui;
        // A zero-byte file loads without any message and gives no rows, unlike the 25-byte text
        // file below, which is reported as "no sample found".
        ui.open("empty.sbf", {});
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(fixture::rowCount(ui.list()), 0);
        QCOMPARE(ui.focusedRow(), -1);
        QVERIFY(ui.list().selectionModel()->selectedRows().isEmpty());
        QCOMPARE(ui.titleText(), QStringLiteral("SBF Manager - empty.sbf : 0 samples"));
    }

    void failedOpenClearsButKeepsTheTitle_data()
    {
        QTest::addColumn<fixture::Bytes>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("reason");
        fixture::Bytes trailing = fixture::archive(kThree);
        // Forty zero bytes after the three blocks; the reason names offset 544, where the third
        // block ends (256 plus its 288-byte block).
        trailing.resize(trailing.size() + 40, 0);
        // A second sample with data length 0; its header sits at 160, right after the first
        // 100-byte sample's block.
        fixture::Bytes zeroSize = fixture::archive({kThree[0], Sample{0, 44100, "data", 9}});
        const std::string text = "not an archive, just 25 b";
        QTest::newRow("trailing bytes") << trailing << true
                                        << "32 or more bytes without a sample header at offset 544";
        QTest::newRow("size zero") << zeroSize << true << "sample header with a data length of 0 at offset 160";
        // No bytes and exists false: the test answers the dialog with a path it never writes, and
        // the reason is the system's text for a missing file.
        QTest::newRow("missing file") << fixture::Bytes{} << false << "No such file or directory";
        // Too short for a header: nothing wrong is found, and no sample either.
        QTest::newRow("25 bytes of text") << fixture::Bytes(text.begin(), text.end()) << true << "no sample found";
    }

    void failedOpenClearsButKeepsTheTitle()
    {
        QFETCH(fixture::Bytes, bytes);
        QFETCH(bool, exists);
        QFETCH(QString, reason);
        WindowHarness ui;
        // A good archive is loaded first so the test can see that a failed open empties the list
        // instead of leaving the old rows.
        ui.open("voices.sbf", fixture::archive(kThree));
        // The name stays; the count follows the emptied list.
        const QString title = QStringLiteral("SBF Manager - voices.sbf : 0 samples");

        // A damaged file is written before being chosen; a missing one is only named.
        if (exists)
            ui.answer(ui.file("damaged.sbf", bytes));
        else
            ui.answer(ui.path("missing.sbf"));
        ui.action("openToolStripMenuItem")->trigger();

        // The editor's text, then the file and the reason sbftool gives.
        const QString name = exists ? QStringLiteral("damaged.sbf") : QStringLiteral("missing.sbf");
        // The message joins the fixed prefix, the file's name and the parser's reason with colons,
        // e.g. "Error Loading SBF File: damaged.sbf: no sample found".
        QCOMPARE(ui.messages, QStringList{QStringLiteral("Error Loading SBF File: %1: %2").arg(name, reason)});
        QCOMPARE(fixture::rowCount(ui.list()), 0);
        QCOMPARE(ui.model().getSampleCount(), 0u);
        QCOMPARE(ui.titleText(), title);
    }

    void cancelledOpenChangesNothing()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        // An empty answer stands for the user cancelling the open dialog.
        ui.answer(std::nullopt);
        ui.action("openToolStripMenuItem")->trigger();
        QCOMPARE(fixture::rowCount(ui.list()), 3);
        QCOMPARE(ui.model().getSampleCount(), 3u);
        QVERIFY(ui.messages.isEmpty());
    }

    void rowTexts_data()
    {
        QTest::addColumn<Sample>("sample");
        QTest::addColumn<QStringList>("texts");
        // Duration is size divided by rate: 882 / 441 = 2, shown without decimals when whole.
        QTest::newRow("two seconds") << Sample{882, 441, "data", 1}
                                     << QStringList{"Sample 0", "DATA", "0", "882 bytes", "2 secs"};
        // 2205 / 44100 = 0.05 exactly.
        QTest::newRow("five hundredths") << Sample{2205, 44100, "data", 1}
                                         << QStringList{"Sample 0", "DATA", "0", "2205 bytes", "0.05 secs"};
        // 640 / 2205 = 0.2902…, shown as 0.29: cut to two decimals rather than rounded.
        QTest::newRow("truncated to 0.29") << Sample{640, 2205, "data", 1}
                                           << QStringList{"Sample 0", "DATA", "0", "640 bytes", "0.29 secs"};
        // 100 / 44100 = 0.0022…, which cuts down to "0 secs".
        QTest::newRow("under a hundredth") << Sample{100, 44100, "data", 1}
                                           << QStringList{"Sample 0", "DATA", "0", "100 bytes", "0 secs"};
        QTest::newRow("junk") << Sample{64, 44100, "JUNK", 1}
                              << QStringList{"Sample 0", "JUNK", "0", "64 bytes", "0 secs"};
        // The tag column upper-cases "data" and "cue " and drops the trailing space of "cue ";
        // "JUNK" shows as it is.
        QTest::newRow("cue") << Sample{64, 44100, "cue ", 1} << QStringList{"Sample 0", "CUE", "0", "64 bytes", "0 secs"};
        // A tag outside data, JUNK and cue is shown as NONE.
        QTest::newRow("none") << Sample{64, 44100, "LIST", 1}
                              << QStringList{"Sample 0", "NONE", "0", "64 bytes", "0 secs"};
    }

    void rowTexts()
    {
        QFETCH(Sample, sample);
        QFETCH(QStringList, texts);
        WindowHarness ui;
        ui.open("one.sbf", fixture::archive({sample}));
        QCOMPARE(fixture::rowTexts(ui.list()), QList<QStringList>{texts});
    }

    void secondRowReadsInFull()
    {
        WindowHarness ui;
        ui.open("two.sbf", fixture::archive({Sample{640, 2205, "data", 1}, Sample{640, 2205, "data", 2}}));
        // The first 640-byte block ends at 672, so that is where the second sample, numbered from
        // 0 as "Sample 1", starts.
        const QStringList second = {"Sample 1", "DATA", "672", "640 bytes", "0.29 secs"};
        QCOMPARE(fixture::rowTexts(ui.list()).value(1), second);
    }

    void rowsAreNumberedAndPlacedInFileOrder()
    {
        WindowHarness ui;
        // Ten identical 100-byte samples, each taking a 160-byte block as in openShowsTheArchive.
        std::vector<Sample> ten(10, Sample{100, 44100, "data", 1});
        ui.open("ten.sbf", fixture::archive(ten));
        QCOMPARE(fixture::rowCount(ui.list()), 10);
        QCOMPARE(fixture::cell(ui.list(), 9, 0), QStringLiteral("Sample 9"));
        // The last row starts at 9 × 160 = 1440.
        QCOMPARE(fixture::cell(ui.list(), 9, 2), QStringLiteral("1440"));
    }

    void offsetsPastTwoGigabytesShowUnsigned()
    {
        WindowHarness ui;
        // The dummy driver opens one device at a time: the window's model
        // must go before this one starts.
        ui.window().document().setArchive(nullptr);
        // The reference is taken before the pointer is moved into the document, which then owns
        // the object, so the reference stays usable while the document keeps it.
        auto model = std::make_unique<OffsetModel>();
        OffsetModel& offsets = *model;
        ui.window().document().setArchive(std::move(model));
        // The table model is fetched so its cells can be refreshed after the offsets are changed
        // behind its back.
        auto* rows = ui.window().findChild<SBFManager::SampleTableModel*>();
        QVERIFY(rows != nullptr);

        // The archive is loaded into the OffsetModel now held by the document, so setOffset below
        // acts on the loaded samples.
        ui.open("voices.sbf", fixture::archive(kThree));
        // 0x80000000 is 2147483648, one past the largest signed 32-bit value, so a signed reading
        // would show a negative number.
        offsets.setOffset(1, 0x80000000u);
        offsets.setOffset(2, 0xFFFFFFFFu);
        // setOffset sends no change signal, so the cells are redrawn by hand before they are read.
        rows->refreshCells();
        QCOMPARE(fixture::column(ui.list(), 2), (QStringList{"0", "2147483648", "4294967295"}));
    }

    void newEmptiesListModelAndTitle()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        // Playback is started first so the test can show that New leaves the playing voice alone.
        ui.click(ui.button("buttonPlay"));
        ui.action("newToolStripMenuItem")->trigger();
        QCOMPARE(fixture::rowCount(ui.list()), 0);
        QCOMPARE(ui.model().getSampleCount(), 0u);
        QCOMPARE(ui.titleText(), QStringLiteral("SBF Manager"));
        // The sample that was playing plays on.
        QVERIFY(ui.model().hasSourceVoice());
    }

    void saveItemFollowsTheCountWhenTheFileMenuOpens()
    {
        WindowHarness ui;
        // Showing the File menu is what updates Save's enabled state; each step below checks the
        // state before and after that happens.
        const auto openFileMenu = [&] { ui.showFileMenu(); };
        openFileMenu();
        QVERIFY(!ui.action("saveToolStripMenuItem")->isEnabled());

        ui.open("voices.sbf", fixture::archive(kThree));
        // Loading samples alone does not enable Save until the menu opens.
        QVERIFY(!ui.action("saveToolStripMenuItem")->isEnabled());
        openFileMenu();
        QVERIFY(ui.action("saveToolStripMenuItem")->isEnabled());

        ui.action("newToolStripMenuItem")->trigger();
        // After New, Save keeps its stale enabled state until the menu is shown again with no
        // samples.
        QVERIFY(ui.action("saveToolStripMenuItem")->isEnabled());
        openFileMenu();
        QVERIFY(!ui.action("saveToolStripMenuItem")->isEnabled());
    }

    void saveOfAnEmptyListIsRefusedBeforeTheDialog()
    {
        WindowHarness ui;
        // Save still shows enabled after New until the File menu opens again.
        ui.open("voices.sbf", fixture::archive(kThree));
        ui.showFileMenu();
        ui.action("newToolStripMenuItem")->trigger();
        // Clearing the record means any dialog listed afterwards must have come from Save itself.
        ui.dialogsShown.clear();
        ui.action("saveToolStripMenuItem")->trigger();
        QCOMPARE(ui.messages, QStringList{"SBF has no samples"});
        QVERIFY(ui.dialogsShown.isEmpty());
    }

    void saveAsWritesTheArchiveAndKeepsTheTitle()
    {
        WindowHarness ui;
        const fixture::Bytes bytes = fixture::archive(kThree);
        ui.open("voices.sbf", bytes);
        const QString target = ui.path("copy.sbf");
        ui.answer(target);
        ui.showFileMenu();
        ui.action("saveAsToolStripMenuItem")->trigger();
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(ui.dialogsShown.last(), QStringLiteral("saveFileDialogSbf"));
        // The written file equals the bytes opened, so a load followed by a save changes nothing
        // in the file.
        QCOMPARE(fixture::readFile(target), bytes);
        QCOMPARE(ui.titleText(), QStringLiteral("SBF Manager - voices.sbf : 3 samples"));
        // Saved under a new name, Save goes on writing there.
        QCOMPARE(ui.window().document().documentPath(), target);
    }

    // Save writes to the file opened, or saved last, without asking; only an
    // archive that has no file yet asks for a name.
    void saveWritesToTheFileOpened_data()
    {
        // "start" picks how the archive came to be before Save; "asks" is whether Save must then
        // show the name dialog.
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("asks");
        QTest::newRow("opened") << "open" << false;
        QTest::newRow("saved under a new name") << "save as" << false;
        QTest::newRow("new archive") << "new" << true;
        QTest::newRow("rebuilt from a folder") << "rebuild" << true;
    }

    void saveWritesToTheFileOpened()
    {
        QFETCH(QString, start);
        QFETCH(bool, asks);
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        QString target = ui.path("voices.sbf");
        if (start == "save as") {
            target = ui.path("renamed.sbf");
            ui.answer(target);
            ui.showFileMenu();
            ui.action("saveAsToolStripMenuItem")->trigger();
        } else if (start == "new") {
            ui.action("newToolStripMenuItem")->trigger();
            // After New the archive is empty, so one WAV is added to give Save something to write.
            ui.answer(ui.file("one.wav", fixture::wav({100})));
            ui.click(ui.button("buttonAdd"));
            target = ui.path("named.sbf");
        } else if (start == "rebuild") {
            // Every sample is exported into a folder, then a new archive is rebuilt from that
            // folder; such an archive has no file of its own yet.
            ui.answer(ui.path("folder"));
            ui.action("exportAllToolStripMenuItem")->trigger();
            ui.answer(ui.path("folder"));
            ui.action("rebuildFromFolderToolStripMenuItem")->trigger();
            target = ui.path("named.sbf");
        }
        ui.messages.clear();
        // Moving row 0 down makes an edit whose order can be checked after the file is read back
        // in.
        ui.focusRow(0);
        ui.click(ui.button("buttonDOWN"));
        // Column 4 (Length) in the edited order, compared with the same column once the saved file
        // is reopened.
        const QStringList rows = fixture::column(ui.list(), 4);
        ui.dialogsShown.clear();
        if (asks)
            ui.answer(target);
        // Enabled by hand because the action's state only follows the sample count when the File
        // menu opens.
        ui.action("saveToolStripMenuItem")->setEnabled(true);
        ui.action("saveToolStripMenuItem")->trigger();

        // On failure, QVERIFY2 prints every recorded message joined by '|'.
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join(u'|')));
        QCOMPARE(ui.dialogsShown, asks ? QStringList{"saveFileDialogSbf"} : QStringList{});
        QVERIFY(!ui.window().isWindowModified());
        // Another file is opened first so the reopen of the target really reads it from disk
        // rather than keeping the current rows.
        ui.open("other.sbf", fixture::archive({kThree[0]}));
        ui.answer(target);
        ui.action("openToolStripMenuItem")->trigger();
        // The saved file holds the moved order.
        QCOMPARE(fixture::column(ui.list(), 4), rows);
    }

    void saveFailureIsReported()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        // The folder does not exist, so writing the file fails.
        ui.answer(ui.path("no-such-folder/copy.sbf"));
        ui.showFileMenu();
        ui.action("saveAsToolStripMenuItem")->trigger();
        QCOMPARE(ui.messages, QStringList{"Error Saving SBF File"});
        // A failed save leaves the loaded rows in place.
        QCOMPARE(fixture::rowCount(ui.list()), 3);
    }

    void saveOverAFileChangedOnDisk_data()
    {
        // "change" is what happens to the file on disk, "answer" the reply to the overwrite
        // question, "asked" whether that question appears, and "overwritten" whether the file ends
        // up holding this window's bytes.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("savedBefore");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("overwritten");
        QTest::newRow("unchanged") << "none" << false << false << false << true;
        QTest::newRow("unchanged since the last save") << "none" << true << false << false << true;
        QTest::newRow("rewritten, kept") << "rewrite" << false << false << true << false;
        // The blocks not yet read were in the file the other program wrote
        // over: the save is refused rather than take its bytes for them.
        QTest::newRow("rewritten, saved over") << "rewrite" << false << true << true << false;
        // Saved before, the blocks come from the file as opened, which the
        // save renamed away from the name the other program wrote to.
        QTest::newRow("rewritten after a save, saved over") << "rewrite" << true << true << true << true;
        // Same size, new file in its place: only the inode tells.
        QTest::newRow("replaced, kept") << "replace" << false << false << true << false;
        // Answering no keeps the other program's file, even after an earlier save.
        QTest::newRow("rewritten after a save, kept") << "rewrite" << true << false << true << false;
        // A deleted file raises no question: the save simply writes the file again.
        QTest::newRow("deleted") << "delete" << false << false << false << true;
    }

    void saveOverAFileChangedOnDisk()
    {
        QFETCH(QString, change);
        QFETCH(bool, savedBefore);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, overwritten);
        WindowHarness ui;
        const fixture::Bytes bytes = fixture::archive(kThree);
        ui.open("voices.sbf", bytes);
        const QString target = ui.path("voices.sbf");
        // Save writes to the file opened without asking for a name.
        if (savedBefore) {
            ui.showFileMenu();
            // Saving the opened file asks no name and, with the file unchanged, no question
            // either.
            ui.action("saveToolStripMenuItem")->trigger();
            QVERIFY(ui.questions.isEmpty());
        }
        // Another program's edit: one sample less.
        const fixture::Bytes theirs = fixture::archive({kThree[0], kThree[1]});
        fixture::Bytes sameSize = bytes;
        // Flipping the last byte keeps the size the same while the content differs.
        sameSize.back() ^= 0x5A;
        if (change == "rewrite") {
            // Writing in place with Truncate keeps the same file on disk but gives it another size
            // and content.
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(reinterpret_cast<const char*>(theirs.data()), static_cast<qint64>(theirs.size()));
        } else if (change == "replace") {
            // A new file renamed over the target: same size as the opened file but a different
            // inode.
            ui.file("other.sbf", sameSize);
            QVERIFY(QFile::remove(target));
            QVERIFY(QFile::rename(ui.path("other.sbf"), target));
        } else if (change == "delete") {
            QVERIFY(QFile::remove(target));
        }

        // The scripted reply to the "file changed" question, used only if the question is asked.
        ui.questionAnswer = answer;
        ui.showFileMenu();
        ui.action("saveToolStripMenuItem")->trigger();
        QCOMPARE(ui.questions.size(), asked ? 1 : 0);
        // A yes answer that still leaves the file untouched means the save was refused, and the
        // reason is reported.
        if (answer && !overwritten)
            QCOMPARE(ui.messages,
                     QStringList{"Error Saving SBF File: voices.sbf: the file changed while it was read"});
        else
            QVERIFY(ui.messages.isEmpty());
        if (overwritten)
            QCOMPARE(fixture::readFile(target), bytes);
        else
            QCOMPARE(fixture::readFile(target), change == "replace" ? sameSize : theirs);
    }

    void exportWritesTheImageUnderTheRowsLabel()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        ui.focusRow(1);
        // The export dialog is answered with the name it proposes, in the harness's folder.
        ui.acceptProposedName();
        ui.action("exportToolStripMenuItem")->trigger();
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(ui.dialogsShown.last(), QStringLiteral("saveFileDialogExport"));
        // The proposed name is the row's label plus ".wav".
        QCOMPARE(fixture::readFile(ui.path("Sample 1.wav")), expectedWav(kThree[1]));
    }

    void exportProposesTheLabelOfAMovedRow()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        // The labels travel with the samples: after the move the focused row shows "Sample 0" and
        // exports the first sample's data.
        ui.click(ui.button("buttonDOWN")); // row 1 is now "Sample 0"
        ui.acceptProposedName();
        ui.action("exportToolStripMenuItem")->trigger();
        QCOMPARE(fixture::readFile(ui.path("Sample 0.wav")), expectedWav(kThree[0]));
    }

    void exportFailureIsReportedAndLeavesNoFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << "no-such-folder/out.wav";
        QTest::newRow("target is a folder") << "folder.wav";
    }

    void exportFailureIsReportedAndLeavesNoFile()
    {
        QFETCH(QString, target);
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        // A folder named like a WAV file, so that one target row aims the export at a directory.
        QVERIFY(QDir(ui.path(".")).mkdir("folder.wav"));
        // Listing the folder before and after shows whether the failed export left a partial file
        // behind.
        const QStringList before = QDir(ui.path(".")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        ui.answer(ui.path(target));
        ui.action("exportToolStripMenuItem")->trigger();
        QCOMPARE(ui.messages, QStringList{"Error Exporting Sample"});
        QCOMPARE(QDir(ui.path(".")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        // The failed export did not replace or remove the folder.
        QVERIFY(QFileInfo(ui.path("folder.wav")).isDir());
    }

    void exportWithNoFocusedRowDoesNothing()
    {
        WindowHarness ui;
        // No archive is loaded, so no row has the focus and the command neither asks for a name
        // nor reports anything.
        ui.action("exportToolStripMenuItem")->trigger();
        QVERIFY(ui.dialogsShown.isEmpty());
        QVERIFY(ui.messages.isEmpty());
    }

    void ctrlCCopiesTheOffset_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("copies");
        // Any combination that includes Ctrl copies; extra Shift or Alt does not stop it.
        QTest::newRow("ctrl") << int(Qt::ControlModifier) << true;
        QTest::newRow("ctrl+shift") << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
        QTest::newRow("ctrl+alt") << int(Qt::ControlModifier | Qt::AltModifier) << true;
        // Without Ctrl, C copies nothing.
        QTest::newRow("c alone") << int(Qt::NoModifier) << false;
        QTest::newRow("shift+c") << int(Qt::ShiftModifier) << false;
    }

    void ctrlCCopiesTheOffset()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, copies);
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        ui.focusRow(2);
        // A known clipboard text shows whether the key press replaced it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&ui.list(), Qt::Key_C, Qt::KeyboardModifiers(modifiers));
        // Row 2's offset is 256, copied as plain decimal text.
        QCOMPARE(QGuiApplication::clipboard()->text(), copies ? QStringLiteral("256") : QStringLiteral("before"));
    }

    void playbackFromTheList_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("space") << "space";
        QTest::newRow("enter") << "return";
        QTest::newRow("keypad enter") << "enter";
        QTest::newRow("double click") << "double click";
        QTest::newRow("play button") << "button";
    }

    void playbackFromTheList()
    {
        QFETCH(QString, how);
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        ui.focusRow(2);
        QVERIFY(!ui.model().hasSourceVoice());

        QTreeView& list = ui.list();
        if (how == "space")
            QTest::keyClick(&list, Qt::Key_Space);
        else if (how == "return")
            QTest::keyClick(&list, Qt::Key_Return);
        else if (how == "enter")
            QTest::keyClick(&list, Qt::Key_Enter, Qt::KeypadModifier);
        else if (how == "double click")
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(2, 0)).center());
        else
            ui.click(ui.button("buttonPlay"));

        QVERIFY(ui.model().hasSourceVoice());
        QVERIFY(ui.model().playImageData() != nullptr);
        // Sample 2 is the only 250-byte sample, so the length in the play image shows which row
        // was played.
        QCOMPARE(imageDataLength(ui.model().playImageData()), kThree[2].size);
        // None of the play triggers closes the window.
        QVERIFY(ui.window().isVisible());
    }

    void escapeStopsWithoutClosingTheWindow()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        QTest::keyClick(&ui.list(), Qt::Key_Space);
        QVERIFY(ui.model().hasSourceVoice());

        QTest::keyClick(&ui.list(), Qt::Key_Escape);
        QVERIFY(!ui.model().hasSourceVoice());
        // Stopping drops the voice but keeps the last play image.
        QVERIFY(ui.model().playImageData() != nullptr);
        QVERIFY(ui.window().isVisible());

        // Escape also stops when no row has the focus mark, and on a button.
        QTest::keyClick(&ui.list(), Qt::Key_Space);
        // Clearing the current index removes the focus mark while playback goes on.
        ui.list().setCurrentIndex(QModelIndex());
        QTest::keyClick(&ui.list(), Qt::Key_Escape);
        QVERIFY(!ui.model().hasSourceVoice());
        ui.button("buttonPlay")->setFocus();
        // Escape on a focused button stops playback too, and does not close the window.
        QTest::keyClick(ui.button("buttonPlay"), Qt::Key_Escape);
        QVERIFY(ui.window().isVisible());
    }

    void stopButtonStops()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        ui.click(ui.button("buttonPlay"));
        QVERIFY(ui.model().hasSourceVoice());
        ui.click(ui.button("buttonStop"));
        QVERIFY(!ui.model().hasSourceVoice());
    }

    void playWithNoFocusedRowDoesNothing()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        // With no current index, Space, Return and the Play button have no row to play.
        ui.list().setCurrentIndex(QModelIndex());
        QTest::keyClick(&ui.list(), Qt::Key_Space);
        QTest::keyClick(&ui.list(), Qt::Key_Return);
        ui.click(ui.button("buttonPlay"));
        QVERIFY(!ui.model().hasSourceVoice());
        // The image stays null: nothing has been played since the window opened.
        QVERIFY(ui.model().playImageData() == nullptr);
    }

    void messagesAreErrorBoxesOwnedByTheWindow()
    {
        WindowHarness ui;
        // Makes the harness show real message boxes rather than only recording their text.
        ui.prompts().realMessages = true;
        // Shown enabled by an earlier File menu, as after New.
        ui.action("saveToolStripMenuItem")->setEnabled(true);
        QPointer<QMessageBox> seen;
        QString title = QStringLiteral("unset");
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QWidget* owner = nullptr;
        // A zero-delay timer fires once the box's own event loop is running, reads the box's
        // properties, then presses OK so the command can return.
        QTimer::singleShot(0, [&] {
            seen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // With no modal message box, nothing is recorded and the checks below fail.
            if (!seen)
                return;
            title = seen->windowTitle();
            text = seen->text();
            icon = seen->icon();
            buttons = seen->standardButtons();
            owner = seen->parentWidget();
            QTest::mouseClick(seen->button(QMessageBox::Ok), Qt::LeftButton);
        });
        ui.action("saveToolStripMenuItem")->trigger();
        // QPointer becomes null when the box is deleted, so this proves the box did not outlive
        // the command.
        QVERIFY(seen.isNull()); // closed and gone once the command returned
        // The box has an empty title, not the default set above.
        QCOMPARE(title, QString());
        QCOMPARE(text, QStringLiteral("SBF has no samples"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(owner, &ui.window());
    }

    // Sizes, kinds and dates show whole: every column but the name is at
    // least as wide as its texts and the name's header.
    void fileDialogsShowTheirColumnsWhole()
    {
        WindowHarness ui;
        ui.file("a long name for a sample file.wav", fixture::wav({100}));
        // The harness's import dialog, pointed at the folder holding the long-named file.
        QFileDialog* dialog = ui.fileDialog("openFileDialogImport");
        dialog->setDirectory(ui.path(QString()));
        dialog->show();
        auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(details);
        // The dialog's file system model lists the folder in the background, so the test waits
        // until a row appears.
        QVERIFY(QTest::qWaitFor([&] { return details->model()->rowCount(details->rootIndex()) > 0; }));
        // Lets the column layout run after the rows arrive, before sizes are read.
        QApplication::processEvents();
        QVERIFY(details->isVisible());
        QHeaderView* header = details->header();
        // Column 0, the name, is skipped: it may be narrower than its texts.
        for (int column = 1; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            QVERIFY2(header->sectionSize(column) >= static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column),
                     qPrintable(QString::number(column)));
            QVERIFY(header->sectionSize(column) >= header->sectionSizeHint(column));
        }
        // The last column's right edge lies inside the viewport, so the widened columns still fit
        // without horizontal scrolling.
        QVERIFY(header->sectionPosition(header->count() - 1) + header->sectionSize(header->count() - 1) <=
                details->viewport()->width());
        dialog->close();
    }

    // Alt and the underlined letter open each menu.
    void menusOpenFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("key");
        // The key is the letter expected to open that menu with Alt.
        QTest::newRow("File") << "fileToolStripMenuItem" << int(Qt::Key_F);
        QTest::newRow("Edit") << "editToolStripMenuItem" << int(Qt::Key_E);
        QTest::newRow("Actions") << "actionsToolStripMenuItem" << int(Qt::Key_A);
        QTest::newRow("View") << "viewToolStripMenuItem" << int(Qt::Key_V);
        QTest::newRow("Help") << "helpToolStripMenuItem" << int(Qt::Key_H);
    }

    void menusOpenFromTheKeyboard()
    {
        QFETCH(QString, menu);
        QFETCH(int, key);
        WindowHarness ui;
        // The menu is found by object name before the key press, so a missing menu fails here
        // rather than in the wait.
        QMenu* shown = ui.menu(menu.toLatin1().constData());
        QVERIFY(shown);
        // Alt plus the letter is sent to the list, which has the focus, as a user would type it.
        QTest::keyClick(&ui.list(), static_cast<Qt::Key>(key), Qt::AltModifier);
        // The popup appears through the event loop, so the test waits up to two seconds for it.
        QVERIFY(QTest::qWaitFor([shown] { return shown->isVisible(); }, 2000));
        // Closed so an open popup does not linger after the test.
        shown->close();
    }

    // Several names typed in Add's dialog: the first is added and the user told so.
    void addTellsWhenItTakesOnlyTheFirstName()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        ui.focusRow(2);
        // Two files are queued as dialog answers.
        ui.prompts().answers.push_back(ui.file("first.wav", fixture::wav({100})));
        ui.prompts().answers.push_back(ui.file("second.wav", fixture::wav({100})));
        // The scripted dialog returns every queued name at once, as a typed list does.
        ui.prompts().severalAtOnce = true;
        ui.click(ui.button("buttonAdd"));
        // Three rows plus one: only the first name was added.
        QCOMPARE(fixture::rowCount(ui.list()), 4);
        QCOMPARE(ui.messages, QStringList{QStringLiteral("Add takes one file at a time: only first.wav was used. "
                                                         "Import Audio… or a drop on the list adds several.")});
    }
};

// Creates the QApplication and runs every private slot in order; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
