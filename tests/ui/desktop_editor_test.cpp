// The editor on a desktop: unsaved edits are never dropped unasked, the
// window resizes, the keys and the context menu reach the commands, files
// drop in and rows drag out, the waveform pane, and the file dialogs close
// cleanly.
#include "window_harness.h"

#include "dialog_units.h"
#include "sample_table_model.h"
#include "waveform_view.h"

#include "sbffile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

using fixture::Sample;

namespace {

// Three samples whose sizes show as 100, 40 and 250 bytes and whose labels read Sample 0 to Sample
// 2. The tests below rely on both.
const std::vector<Sample> kThree = {{100, 44100, "data", 1}, {40, 44100, "data", 2}, {250, 44100, "JUNK", 3}};

// Drops local files on a widget at a point, as a file manager would.
bool dropFiles(QWidget* target, const QPoint& at, const QStringList& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    // The drag-enter is sent first. If the target does not accept it, no drop is sent, as with a
    // real drag, and the function returns false.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The result is whether the target accepted the drop itself.
    return drop.isAccepted();
}

QPoint rowCentre(QTreeView& list, int row)
{
    // The centre of the row's first cell, in viewport coordinates, which is where the mouse events
    // and drops are sent.
    return list.visualRect(list.model()->index(row, 0)).center();
}

// A control's place in the window, whatever layout holds it.
QRect inWindow(const QWidget& window, const QWidget& control)
{
    // Maps the control's origin through every parent, so nested layouts do not change the result.
    return {control.mapTo(&window, QPoint(0, 0)), control.size()};
}

QAction* contextAction(WindowHarness& ui, const char* name)
{
    // Looks the action up by object name among the context menu's children.
    return ui.menu("listContextMenu")->findChild<QAction*>(QLatin1String(name));
}

} // namespace

class DesktopEditorTest : public QObject {
    Q_OBJECT

private slots:

    // --- never lose work ---

    void editsMarkTheTitleAndSaveClearsIt()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        QCOMPARE(ui.shownTitle(), QStringLiteral("SBF Manager - voices.sbf : 3 samples"));
        ui.focusRow(1);
        // Moving a row is an edit, so the title gains "*".
        ui.click(ui.button("buttonDOWN"));
        QCOMPARE(ui.shownTitle(), QStringLiteral("SBF Manager - voices.sbf : 3 samples*"));

        // The item is enabled directly before it is triggered, so the test does not depend on when
        // the window enables it.
        ui.action("saveToolStripMenuItem")->setEnabled(true);
        ui.action("saveToolStripMenuItem")->trigger();
        QCOMPARE(ui.shownTitle(), QStringLiteral("SBF Manager - voices.sbf : 3 samples"));
        QVERIFY(ui.messages.isEmpty());

        // A failed save keeps the mark: the edits are still only in memory.
        ui.click(ui.button("buttonUP"));
        // A path inside a folder that does not exist, so Save As fails.
        ui.answer(ui.path("no-such-folder/x.sbf"));
        ui.action("saveAsToolStripMenuItem")->setEnabled(true);
        ui.action("saveAsToolStripMenuItem")->trigger();
        // The failure is reported once, and the window stays marked as modified.
        QCOMPARE(ui.messages, QStringList{QStringLiteral("Error Saving SBF File")});
        QVERIFY(ui.window().isWindowModified());
    }

    void nothingIsAskedWithoutChanges_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("new") << "new";
        QTest::newRow("open") << "open";
        QTest::newRow("exit") << "exit";
        QTest::newRow("close box") << "close";
    }

    void nothingIsAskedWithoutChanges()
    {
        QFETCH(QString, command);
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        ui.focusRow(2);
        // Focusing and playing are done first, to show that they do not count as edits.
        ui.click(ui.button("buttonPlay")); // playing and looking are no edits
        if (command == "new")
            ui.action("newToolStripMenuItem")->trigger();
        else if (command == "open")
            ui.action("openToolStripMenuItem")->trigger();
        else if (command == "exit")
            ui.action("exitToolStripMenuItem")->trigger();
        else
            ui.window().close();
        // None of the four commands asks a question when nothing was edited.
        QVERIFY(ui.questions.isEmpty());
    }

    void unsavedEditsAreAskedFor_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<bool>("saved");
        // Each of the four commands is paired with each of the three answers. Only Cancel stops
        // the command, and only Save writes the file.
        const std::pair<const char*, int> answers[] = {
            {"cancel", QMessageBox::Cancel}, {"discard", QMessageBox::Discard}, {"save", QMessageBox::Save}};
        for (const char* command : {"new", "open", "exit", "close"}) {
            for (const auto& [name, answer] : answers) {
                QTest::addRow("%s, %s", command, name)
                    << QString::fromLatin1(command) << answer << (answer != QMessageBox::Cancel)
                    << (answer == QMessageBox::Save);
            }
        }
    }

    void unsavedEditsAreAskedFor()
    {
        QFETCH(QString, command);
        QFETCH(int, answer);
        QFETCH(bool, goesOn);
        QFETCH(bool, saved);
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        ui.focusRow(1);
        // Removing row 1 is the edit that must be asked about.
        ui.click(ui.button("buttonRemove"));
        // Writes the expected edited archive through the model to a separate file. Answering Save
        // must leave voices.sbf equal to these bytes.
        const fixture::Bytes edited = [&] {
            ui.model().saveFile(ui.path("expected.sbf").toStdString());
            return fixture::readFile(ui.path("expected.sbf"));
        }();
        // The answer given to the save question.
        ui.questionAnswers.push_back(answer);
        // An archive with one sample, opened when "open" goes on.
        const QString other = ui.file("other.sbf", fixture::archive({kThree[0]}));
        if (command == "open")
            ui.answer(other);

        if (command == "new")
            ui.action("newToolStripMenuItem")->trigger();
        else if (command == "open")
            ui.action("openToolStripMenuItem")->trigger();
        else if (command == "exit")
            ui.action("exitToolStripMenuItem")->trigger();
        else
            ui.window().close();

        // Whatever the answer, the question is asked exactly once and names the file.
        QCOMPARE(ui.questions, QStringList{QStringLiteral("Save changes to voices.sbf before closing?")});
        // Save keeps the edits in the file opened.
        QCOMPARE(fixture::readFile(ui.path("voices.sbf")) == edited, saved);
        if (!goesOn) {
            // Cancel: the edited archive and its mark stay, nothing was shown.
            QCOMPARE(fixture::rowCount(ui.list()), 2);
            QVERIFY(ui.window().isVisible());
            QVERIFY(ui.window().isWindowModified());
            // The only dialog recorded is the one from opening voices.sbf, so no file dialog
            // followed the cancelled question.
            QCOMPARE(ui.dialogsShown, QStringList{QStringLiteral("openFileDialogSbf")});
            return;
        }
        // Going on leaves an empty list for New, the other archive's single row for Open, and a
        // hidden window for Exit and the close box.
        if (command == "new")
            QCOMPARE(fixture::rowCount(ui.list()), 0);
        else if (command == "open")
            QCOMPARE(fixture::rowCount(ui.list()), 1);
        else
            QVERIFY(!ui.window().isVisible());
        if (command == "new" || command == "open")
            QVERIFY(!ui.window().isWindowModified());
    }

    void cancelledSaveInTheQuestionKeepsTheEdits()
    {
        WindowHarness ui;
        // A new archive: Save asks for its name.
        ui.answer(ui.file("one.wav", fixture::wav({100})));
        ui.click(ui.button("buttonAdd"));
        ui.questionAnswers.push_back(QMessageBox::Save);
        // With no name chosen in the save dialog, the Save answer cannot complete, so the close
        // must stop.
        ui.answer(std::nullopt); // the save dialog cancelled
        ui.window().close();
        QVERIFY(ui.window().isVisible());
        QCOMPARE(fixture::rowCount(ui.list()), 1);
        QVERIFY(ui.window().isWindowModified());
    }

    void aNewArchiveIsAskedForAsUntitled()
    {
        WindowHarness ui;
        // A new archive with no name appears as "Untitled" in the question and with no name in the
        // title.
        ui.answer(ui.file("one.wav", fixture::wav({})));
        ui.click(ui.button("buttonAdd"));
        QCOMPARE(ui.shownTitle(), QStringLiteral("SBF Manager*"));
        ui.questionAnswers.push_back(QMessageBox::Cancel);
        ui.action("newToolStripMenuItem")->trigger();
        QCOMPARE(ui.questions, QStringList{QStringLiteral("Save changes to Untitled before closing?")});
    }

    // --- window, keys, context menu ---

    void windowOpensAtItsSizeAndResizes()
    {
        WindowHarness ui;
        auto& window = ui.window();
        // Converts the design's dialog units into pixels for the window's font.
        const SBFManager::DialogUnits units(window.fontMetrics());
        // The drawn design, grown by the filter box over the list and the
        // status bar under the buttons: the list keeps its drawn size.
        const QWidget* filter = window.findChild<QWidget*>(QStringLiteral("filterBox"));
        const QWidget* status = window.findChild<QWidget*>(QStringLiteral("statusLine"));
        // The filter box plus a two-unit gap is all the height added above the list.
        const int filterRoom = filter->height() + units.y(2);
        // The filter box sits where the list was drawn, at y 24 and 479 units wide.
        QCOMPARE(inWindow(window, *filter), QRect(0, units.y(24), units.x(479), filter->height()));
        // The window is the drawn 512 by 260 units, grown only by the filter room and the status
        // line.
        QCOMPARE(window.size(), units.size(512, 260) + QSize(0, filterRoom + status->height()));
        QCOMPARE(inWindow(window, ui.list()), units.rect(0, 24, 479, 188).translated(0, filterRoom));
        // Add, in the button column beside the list, keeps its drawn place in its parent's
        // coordinates. Play, under the list, moves down by the filter room.
        QCOMPARE(ui.button("buttonAdd")->geometry(), units.rect(485, 59, 23, 23));
        QCOMPARE(ui.button("buttonPlay")->geometry(), units.rect(12, 225, 75, 23).translated(0, filterRoom));
        QCOMPARE(inWindow(window, *status).bottom(), window.height() - 1);
        // The window can be maximised, and its width has no practical limit.
        QVERIFY(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(window.maximumWidth() > 4000);

        // The five columns of the drawn design alone, as drawn.
        for (int column = 5; column < ui.list().model()->columnCount(); ++column)
            ui.action(qPrintable(QStringLiteral("showColumn%1").arg(column)))->setChecked(false);
        // The window grows by 300 by 200 pixels. QTRY waits because the layout may apply the new
        // size later, and the list then takes all of that growth.
        window.resize(window.width() + 300, window.height() + 200);
        QTRY_COMPARE((&ui.list())->width(), units.x(479) + 300);
        QCOMPARE((&ui.list())->height(), units.y(188) + 200);
        // The button column keeps its place against the right edge, Play and
        // Stop against the bottom.
        QCOMPARE(window.width() - ui.button("buttonReplaceSample")->geometry().right(), units.x(512) - units.x(485) -
                                                                                     units.x(23) + 1);
        QCOMPARE(window.height() - ui.button("buttonStop")->y(), units.y(260) - units.y(225) + status->height());
        // The columns share out the room the list gained.
        QCOMPARE(ui.list().columnWidth(0), static_cast<int>(units.x(94) * (units.x(479) + 300) /
                                                             static_cast<double>(units.x(479))));
    }

    void shortcutsAreShownAndWork_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("New") << "New" << QKeySequence(QStringLiteral("Ctrl+N"));
        QTest::newRow("Open") << "Open" << QKeySequence(QStringLiteral("Ctrl+O"));
        QTest::newRow("Save") << "Save" << QKeySequence(QStringLiteral("Ctrl+S"));
        QTest::newRow("Exit") << "Exit" << QKeySequence(QStringLiteral("Ctrl+Q"));
        QTest::newRow("Export") << "Export" << QKeySequence(QStringLiteral("Ctrl+E"));
        QTest::newRow("About") << "About" << QKeySequence(QStringLiteral("F1"));
        QTest::newRow("Remove") << "Remove" << QKeySequence(QStringLiteral("Del"));
    }

    void shortcutsAreShownAndWork()
    {
        QFETCH(QString, action);
        QFETCH(QKeySequence, keys);
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        QAction* found = nullptr;
        // Finds the action by its shown text among those that have a shortcut. The last match
        // wins.
        for (QAction* candidate : ui.window().findChildren<QAction*>()) {
            if (fixture::shown(candidate->text()) == action && !candidate->shortcut().isEmpty())
                found = candidate;
        }
        QVERIFY(found);
        QCOMPARE(found->shortcut(), keys);

        ui.focusRow(1);
        // About is modal: close it from inside.
        QString aboutShown;
        if (action == "About") {
            // About runs modally, so a zero-delay timer fires inside its event loop, records its
            // name and closes it.
            QTimer::singleShot(0, [&] {
                if (auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    aboutShown = about->objectName();
                    about->close();
                }
            });
        }
        // Counts the dialogs already recorded, so only those shown by the key press are checked.
        const int before = static_cast<int>(ui.dialogsShown.size());
        // The keys go to the list, so every shortcut must reach its command from there.
        QTest::keySequence(&ui.list(), keys);
        if (action == "New")
            QCOMPARE(fixture::rowCount(ui.list()), 0);
        else if (action == "Open")
            QCOMPARE(ui.dialogsShown.mid(before), QStringList{QStringLiteral("openFileDialogSbf")});
        else if (action == "Save") // even before the File menu enabled the item; to the file opened
            QVERIFY(ui.dialogsShown.mid(before).isEmpty() && ui.messages.isEmpty());
        else if (action == "Exit")
            QVERIFY(!ui.window().isVisible());
        else if (action == "Export")
            QCOMPARE(ui.dialogsShown.mid(before), QStringList{QStringLiteral("saveFileDialogExport")});
        else if (action == "About")
            QCOMPARE(aboutShown, QStringLiteral("About"));
        else if (action == "Remove")
            QCOMPARE(fixture::column(ui.list(), 0), (QStringList{"Sample 0", "Sample 2"}));
    }

    void contextMenuCommandsActOnTheRowUnderThePointer()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        QStringList texts;
        for (QAction* action : ui.menu("listContextMenu")->actions())
            texts.append(fixture::shown(action->text()));
        // Menu order as shown; the empty entry is the separator.
        QCOMPARE(texts, (QStringList{"Play", "Export...", "Replace...", "Remove", "Move Up", "Move Down",
                                     "Copy Offset", "", "Properties…"}));

        // A right click focuses the row it lands on.
        QTest::mouseClick(ui.list().viewport(), Qt::RightButton, {}, rowCentre(ui.list(), 2));
        QCOMPARE(ui.focusedRow(), 2);
        // Closes the menu the right click opened, so the actions below are triggered directly.
        ui.menu("listContextMenu")->close();

        // Row 2 moves up, and the focus follows it to row 1. That is why Move Down then restores
        // the order and leaves row 2 focused.
        contextAction(ui, "contextMoveUp")->trigger();
        QCOMPARE(fixture::column(ui.list(), 0), (QStringList{"Sample 0", "Sample 2", "Sample 1"}));
        contextAction(ui, "contextMoveDown")->trigger();
        QCOMPARE(fixture::column(ui.list(), 0), (QStringList{"Sample 0", "Sample 1", "Sample 2"}));
        contextAction(ui, "contextCopyOffset")->trigger();
        // Copy Offset puts column 2 of the focused row on the clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), fixture::cell(ui.list(), 2, 2));
        contextAction(ui, "contextPlay")->trigger();
        // Playing creates a source voice on the model.
        QVERIFY(ui.model().hasSourceVoice());
        contextAction(ui, "contextExport")->trigger();
        contextAction(ui, "contextReplace")->trigger();
        // mid(1) skips the dialog from opening the archive. Export shows its save dialog, and
        // Replace shows the import dialog.
        QCOMPARE(ui.dialogsShown.mid(1), (QStringList{"saveFileDialogExport", "openFileDialogImport"}));
        contextAction(ui, "contextRemove")->trigger();
        QCOMPARE(fixture::rowCount(ui.list()), 2);
    }

    // --- drag and drop ---

    void droppedWavFilesAreAddedAfterTheRowInOrder_data()
    {
        QTest::addColumn<int>("onRow"); // -1: below the last row
        QTest::addColumn<QStringList>("sizes");
        // On row 0, the accepted files go in after it, in drop order: 10 and 20 bytes, before the
        // old rows 40 and 250.
        QTest::newRow("on the first row") << 0
                                          << QStringList{"100 bytes", "10 bytes", "20 bytes", "40 bytes", "250 bytes"};
        QTest::newRow("below the rows") << -1
                                        << QStringList{"100 bytes", "40 bytes", "250 bytes", "10 bytes", "20 bytes"};
    }

    void droppedWavFilesAreAddedAfterTheRowInOrder()
    {
        QFETCH(int, onRow);
        QFETCH(QStringList, sizes);
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        // Only a.wav and b.wav can be added. stereo.wav is refused for its format and offered
        // conversion, and bad.wav is ten zero bytes.
        const QStringList files = {ui.file("a.wav", fixture::wav({10})), ui.file("stereo.wav", fixture::wav({8, 2})),
                                   ui.file("b.wav", fixture::wav({20})), ui.file("bad.wav", fixture::Bytes(10, 0))};
        QTreeView& list = ui.list();
        // A point near the viewport's bottom, below the last row.
        const QPoint at = onRow >= 0 ? rowCentre(list, onRow) : QPoint(5, list.viewport()->height() - 3);
        QVERIFY(dropFiles(list.viewport(), at, files));

        QCOMPARE(fixture::column(list, 3), sizes);
        // Numbered afresh, as Add numbers them; the last added row is focused.
        QCOMPARE(fixture::column(list, 0), (QStringList{"Sample 0", "Sample 1", "Sample 2", "Sample 3", "Sample 4"}));
        // Two files added after row 0 end at row 2. Added after the last row, they end at row 4.
        QCOMPARE(ui.focusedRow(), onRow >= 0 ? onRow + 2 : 4);
        QVERIFY(ui.window().isWindowModified());
        // The format refused is offered conversion (declined here), the other
        // refusals are in one message, each named with its reason.
        QCOMPARE(ui.questions.size(), 1);
        QVERIFY(ui.questions[0].contains(QStringLiteral("stereo.wav")));
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY(!ui.messages[0].contains(QStringLiteral("stereo.wav")));
        QVERIFY(ui.messages[0].contains(QStringLiteral("bad.wav: Error Importing Sample")));
        QVERIFY(!ui.messages[0].contains(QStringLiteral("a.wav")));
    }

    void droppedArchiveOpensAfterAsking()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        // An edit, so opening another archive has to ask first.
        ui.click(ui.button("buttonRemove"));
        // The upper-case extension is still recognised as an archive.
        const QString other = ui.file("Other.SBF", fixture::archive({kThree[0]}));

        // Cancel keeps the edited archive with its two rows.
        ui.questionAnswers.push_back(QMessageBox::Cancel);
        QVERIFY(dropFiles(&ui.window(), QPoint(5, 5), {other}));
        QCOMPARE(ui.questions.size(), 1);
        QCOMPARE(fixture::rowCount(ui.list()), 2);

        ui.questionAnswers.push_back(QMessageBox::Discard);
        // Dropped on a row, an archive is opened rather than inserted.
        QVERIFY(dropFiles(ui.list().viewport(), rowCentre(ui.list(), 0), {other}));
        QCOMPARE(fixture::rowCount(ui.list()), 1);
        QCOMPARE(ui.shownTitle(), QStringLiteral("SBF Manager - Other.SBF : 1 samples"));
    }

    void dropsFromInsideOrWithoutFilesAreRefused()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        // A drag that carries only text is refused at the enter event.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ui.list().viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        // Dropped on the window itself rather than the list, a WAV file is refused and nothing is
        // added.
        QVERIFY(!dropFiles(&ui.window(), QPoint(5, 5), {ui.file("a.wav", fixture::wav({}))}));
        QCOMPARE(fixture::rowCount(ui.list()), 3);
    }

    void aRowDragsOutAsItsWavFile()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        ui.focusRow(0);
        ui.click(ui.button("buttonDOWN")); // labels travel: row 1 is "Sample 0"
        // Through the list's own model, as the list drags.
        QAbstractItemModel* rows = ui.list().model();
        QVERIFY(rows->supportedDragActions().testFlag(Qt::CopyAction));
        // mimeData returns an object the caller owns; unique_ptr deletes it.
        std::unique_ptr<QMimeData> mime(rows->mimeData({rows->index(1, 0)}));
        QVERIFY(mime);
        QCOMPARE(mime->urls().size(), 1);
        // The dragged file is a local file named after the row's label.
        const QString dropped = mime->urls().front().toLocalFile();
        QCOMPARE(QFileInfo(dropped).fileName(), QStringLiteral("Sample 0.wav"));

        // Exporting the same row with its proposed name must produce the same bytes as the dragged
        // file.
        ui.acceptProposedName();
        ui.focusRow(1);
        ui.action("exportToolStripMenuItem")->trigger();
        QCOMPARE(fixture::readFile(dropped), fixture::readFile(ui.path("Sample 0.wav")));
    }

    // --- the waveform pane ---

    void waveformPaneGrowsTheWindowAndShowsTheFocusedSample()
    {
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        auto& window = ui.window();
        QVERIFY(!ui.pane()->isVisible());
        // The size before the pane is shown, which hiding it again must restore.
        const QSize before = window.size();
        const int listHeight = (&ui.list())->height();
        ui.action("waveformToolStripMenuItem")->trigger();
        QVERIFY(ui.pane()->isVisible());
        // The window grows by the pane plus a four-unit gap, while the list keeps its height.
        QTRY_COMPARE(window.height(), before.height() + ui.pane()->height() +
                                          SBFManager::DialogUnits(window.fontMetrics()).y(4));
        QCOMPARE((&ui.list())->height(), listHeight);
        // The pane sits between the bottom of the list and the top of Play.
        QVERIFY(inWindow(window, *ui.pane()).top() > inWindow(window, ui.list()).bottom());
        QVERIFY(inWindow(window, *ui.pane()).bottom() < ui.button("buttonPlay")->geometry().top());

        // 16-bit mono: 50 frames in a 100-byte sample; then the focused row's.
        QCOMPARE(ui.pane()->frames(), 50u);
        ui.focusRow(2);
        // Row 2's 250 bytes are 125 frames of 16-bit mono.
        QCOMPARE(ui.pane()->frames(), 125u);
        // One peak per pixel column of the wave area.
        QCOMPARE(static_cast<int>(ui.pane()->peaks().size()), ui.pane()->waveArea().width());

        ui.action("waveformToolStripMenuItem")->trigger();
        QTRY_COMPARE(window.size(), before);
    }

    void clickInTheWaveformPlaysFromThere()
    {
        WindowHarness ui;
        // 40000 bytes of 16-bit mono are 20000 frames.
        ui.open("long.sbf", fixture::archive({{40000, 44100, "data", 1}}));
        ui.action("waveformToolStripMenuItem")->trigger();
        SBFManager::WaveformView* pane = ui.pane();
        // A click at mid-width starts playing near frame 10000. The 9000–11000 range allows for
        // the pane's margins around the wave area.
        QTest::mouseClick(pane, Qt::LeftButton, {}, QPoint(pane->width() / 2, pane->height() / 2));
        QVERIFY(ui.model().hasSourceVoice());
        const auto frame = ui.model().playingFrame();
        QVERIFY(frame);
        QVERIFY2(*frame >= 9000 && *frame <= 11000, qPrintable(QString::number(*frame)));
        // The play cursor appears later, so QTRY waits for it.
        QTRY_VERIFY(pane->cursorFrame().has_value());
        ui.click(ui.button("buttonStop"));
        // Stop clears the cursor.
        QVERIFY(!pane->cursorFrame().has_value());
    }

    // --- dialogs and colours ---

    void fileDialogsOpenWideEnoughForTheirColumns()
    {
        WindowHarness ui;
        // Checks every file dialog the window owns, by object name.
        for (QFileDialog* dialog : ui.window().findChildren<QFileDialog*>())
            QVERIFY2(dialog->width() >= 700, qPrintable(dialog->objectName()));
    }

    void unfocusedSelectionShowsInTheInactiveColour()
    {
        WindowHarness ui;
        const QPalette colours = ui.list().palette();
        const QColor active = colours.color(QPalette::Active, QPalette::Highlight);
        const QColor inactive = colours.color(QPalette::Inactive, QPalette::Highlight);
        // The selection colour must differ when the list loses focus, yet stay distinct from the
        // background.
        QVERIFY(active != inactive);
        QVERIFY(inactive != colours.color(QPalette::Inactive, QPalette::Base));
    }

    void aDarkSchemeReachesTheListAtOnce()
    {
        WindowHarness ui;
        const QPalette light = QApplication::palette();
        QPalette dark = light;
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::Highlight, QColor(40, 90, 160));
        QApplication::setPalette(dark);
        // Lets the palette change reach the list before its palette is read.
        QCoreApplication::processEvents();
        const QPalette seen = ui.list().palette();
        // Restores the application palette at once, so later checks and tests see the light
        // scheme. The colours are checked on the copy taken before.
        QApplication::setPalette(light);
        QCOMPARE(seen.color(QPalette::Active, QPalette::Base), QColor(30, 30, 30));
        QCOMPARE(seen.color(QPalette::Active, QPalette::Highlight), QColor(40, 90, 160));
        // The inactive selection is the paler colour of the new scheme.
        QCOMPARE(seen.color(QPalette::Inactive, QPalette::Highlight), QColor(35, 60, 95));
        // Text on the inactive selection is the new scheme's Text colour.
        QCOMPARE(seen.color(QPalette::Inactive, QPalette::HighlightedText), QColor(230, 230, 230));
    }

    void completionPopupClosesWithTheDialog()
    {
        WindowHarness ui;
        ui.file("alpha.wav", fixture::wav({}));
        // Uses a real QFileDialog instead of the scripted answers, so its completer runs.
        ui.prompts().realFileDialogs = true;
        QFileDialog* dialog = ui.fileDialog("openFileDialogImport");
        // Points the dialog at the test folder, so "alp" completes to alpha.wav.
        dialog->setDirectory(ui.path(QString()));
        QPointer<QWidget> popup;
        // The dialog opens modally when Add is clicked, so this zero-delay timer runs inside its
        // event loop.
        QTimer::singleShot(0, [&] {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // Without a name field, the dialog is rejected so the test cannot hang. The checks
            // below then fail.
            if (name == nullptr) {
                dialog->reject();
                return;
            }
            QTest::keyClicks(name, QStringLiteral("alp"));
            // Waits up to three seconds for the completion list to appear.
            const bool shown = QTest::qWaitFor(
                [&] { return name->completer() && name->completer()->popup()->isVisible(); }, 3000);
            if (!shown)
                qWarning("the completion list did not show");
            // A QPointer becomes null if the popup is deleted, so the check below also covers that
            // case.
            popup = name->completer() ? name->completer()->popup() : nullptr;
            // Down and Return go to the popup when there is one: Down picks the entry and Return
            // takes it.
            QTest::keyClick(name->completer() ? static_cast<QWidget*>(name->completer()->popup()) : name,
                            Qt::Key_Down);
            QTest::keyClick(name->completer() ? static_cast<QWidget*>(name->completer()->popup()) : name,
                            Qt::Key_Return);
            // If taking the completion did not close the dialog, a second Return accepts the file.
            if (dialog->isVisible())
                QTest::keyClick(name, Qt::Key_Return);
        });
        ui.click(ui.button("buttonAdd"));
        QVERIFY(popup);
        QVERIFY(!popup->isVisible());
        // Neither the completion list nor any other popup is left open.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QCOMPARE(fixture::rowCount(ui.list()), 1);
        // The keyboard is back in the main window.
        QTRY_COMPARE(QApplication::activeWindow(), &ui.window());
    }

    void commandLineFileThatFailsShowsTheLoadError()
    {
        WindowHarness ui;
        // A missing file makes openArchive return false and show the load error with the file name
        // and its reason.
        QVERIFY(!ui.window().openArchive(ui.path("missing.sbf")));
        QCOMPARE(ui.messages,
                 QStringList{QStringLiteral("Error Loading SBF File: missing.sbf: No such file or directory")});
        QCOMPARE(fixture::rowCount(ui.list()), 0);
        // After the failure, opening a real archive still works.
        QVERIFY(ui.window().openArchive(ui.file("voices.sbf", fixture::archive(kThree))));
        QCOMPARE(fixture::rowCount(ui.list()), 3);
    }
};

QTEST_MAIN(DesktopEditorTest)
#include "desktop_editor_test.moc"
