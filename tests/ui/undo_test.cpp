// Undo and redo of every edit: the archive's bytes, the list's texts (labels
// kept after moves) and the focused row come back exactly; the unsaved mark
// follows the stack's clean state.
#include "window_harness.h"

#include "sample_table_model.h"
#include "set_rate_dialog.h"

#include "archive_folder.h"
#include "byte_source.h"
#include "sbffile.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>
#include <QUrl>

#include <functional>

using fixture::Sample;

namespace {

// Sizes 100, 40, 250 and 10, with seeds 1 to 4, so every block's data differs. The third block's
// code is "JUNK". The last block's byte rate of 22050 gives a sample rate of 11025.
const std::vector<Sample> kFour = {
    {100, 44100, "data", 1}, {40, 44100, "data", 2}, {250, 44100, "JUNK", 3}, {10, 22050, "data", 4}};

// What undo must give back: the saved bytes, every row's texts, the focus.
struct State {
    // This stays empty when the save fails, so two failed saves compare equal.
    fixture::Bytes bytes;
    QList<QStringList> rows;
    int focused = -1;
    bool operator==(const State&) const = default;
};

State stateOf(WindowHarness& ui)
{
    // The counter gives each snapshot a file of its own, so no later save overwrites an earlier
    // one. It keeps counting across tests in the same process.
    static int saves = 0;
    const QString path = ui.path(QStringLiteral("state-%1.sbf").arg(++saves));
    State state;
    // A nonzero return is taken as success. Otherwise the bytes stay empty.
    if (ui.model().saveFile(path.toStdString()) != 0)
        state.bytes = fixture::readFile(path);
    state.rows = fixture::rowTexts(ui.list());
    state.focused = ui.focusedRow();
    return state;
}

void dropFiles(WindowHarness& ui, int row, const QStringList& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    // The drop point is the centre of the row's first cell, so the drop lands on that row.
    const QPoint at = ui.list().visualRect(ui.list().model()->index(row, 0)).center();
    // The enter event goes to the viewport first, as in a real drag, and the drop follows at the
    // same point.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ui.list().viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ui.list().viewport(), &drop);
}

using Edit = std::function<void(WindowHarness&)>;

void add(WindowHarness& ui)
{
    // A 30-byte mono WAV at 8000 Hz with seed 9 is queued as the answer to the prompt the Add
    // button raises.
    ui.answer(ui.file("new.wav", fixture::wav({30, 1, 1, 8000, 9})));
    ui.click(ui.button("buttonAdd"));
}

void replace(WindowHarness& ui)
{
    // At 60 bytes, 11025 Hz and seed 5, it differs from every block in `kFour`, so the replace
    // always changes the bytes.
    ui.answer(ui.file("other.wav", fixture::wav({60, 1, 1, 11025, 5})));
    ui.click(ui.button("buttonReplaceSample"));
}

// Set Rate… to 11025 Hz, after a preview at that rate.
void setRate(WindowHarness& ui)
{
    // The callback sets the rate, presses Preview, and returns true to accept the dialog.
    ui.prompts().rate = [](SBFManager::SetRateDialog& dialog) {
        dialog.setRate(11025);
        dialog.findChild<QPushButton*>(QStringLiteral("previewButton"))->click();
        return true;
    };
    ui.action("setRateToolStripMenuItem")->trigger();
}

// Another archive altogether, unpacked into the folder "sounds".
const std::vector<Sample> kThree = {{70, 22050, "data", 7}, {20, 11025, "cue ", 8}, {90, 44100, "data", 9}};

// These are the exact bytes a rebuilt window should save, so rebuild tests compare against them.
fixture::Bytes rebuiltBytes()
{
    return fixture::archive(kThree);
}

void rebuild(WindowHarness& ui)
{
    const fixture::Bytes bytes = rebuiltBytes();
    sbf::MemorySource source(bytes);
    sbf::SbfArchive other;
    const QString folder = ui.path(QStringLiteral("sounds"));
    // Loading counts as successful only when it returns -1. A failure only warns, so the test's
    // later comparisons report it.
    if (other.loadFrom(source) != -1 || !sbf::unpackArchive(other, folder.toStdString()).ok)
        qWarning("cannot unpack the archive to rebuild from");
    ui.answer(folder);
    ui.action("rebuildFromFolderToolStripMenuItem")->trigger();
}

// File, Save to path, the menu item enabled as opening the menu does.
void save(WindowHarness& ui, const QString& path)
{
    ui.answer(path);
    // The item is enabled by hand, because no menu is opened here to enable it.
    ui.action("saveToolStripMenuItem")->setEnabled(true);
    ui.action("saveToolStripMenuItem")->trigger();
}

} // namespace

// Registered so that QFETCH can carry a lambda as a column value.
Q_DECLARE_METATYPE(Edit)

class UndoTest : public QObject {
    Q_OBJECT

private slots:

    // Each row holds the row to focus, the edit, and its expected undo text. The texts use labels
    // kept from the setup move, which leaves rows labelled 0, 2, 1, 3. So row 1 names Sample 2 and
    // row 2 names Sample 1.
    void undoRestoresAndRedoRepeats_data()
    {
        QTest::addColumn<int>("focus");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("undoText");
        const Edit remove = [](WindowHarness& ui) { ui.click(ui.button("buttonRemove")); };
        QTest::newRow("remove") << 1 << remove << "Undo Remove Sample 2";
        // Row 3 is the last row, still labelled 3 after the setup move.
        QTest::newRow("remove last") << 3 << remove << "Undo Remove Sample 3";
        QTest::newRow("move up") << 2 << Edit([](WindowHarness& ui) { ui.click(ui.button("buttonUP")); })
                                 << "Undo Move Up Sample 1";
        QTest::newRow("move down") << 0 << Edit([](WindowHarness& ui) { ui.click(ui.button("buttonDOWN")); })
                                   << "Undo Move Down Sample 0";
        QTest::newRow("add") << 1 << Edit(add) << "Undo Add Sample 2";
        QTest::newRow("replace") << 2 << Edit(replace) << "Undo Replace Sample 1";
        // Two files dropped on row 0 make a single step, named for both samples.
        QTest::newRow("drop") << 3 << Edit([](WindowHarness& ui) {
            dropFiles(ui, 0, {ui.file("a.wav", fixture::wav({12})), ui.file("b.wav", fixture::wav({14}))});
        }) << "Undo Add 2 Samples";
        QTest::newRow("rebuild from folder") << 2 << Edit(rebuild) << "Undo Rebuild from Folder";
        QTest::newRow("set rate") << 2 << Edit(setRate) << "Undo Set Rate of Sample 1";
    }

    void undoRestoresAndRedoRepeats()
    {
        QFETCH(int, focus);
        QFETCH(Edit, edit);
        QFETCH(QString, undoText);
        // A fresh window for each row, so no undo history carries over.
        WindowHarness ui;
        ui.open("four.sbf", fixture::archive(kFour));
        // Moved labels first, so that undo must keep labels, not renumber.
        ui.focusRow(1);
        ui.click(ui.button("buttonDOWN"));
        // The setup move becomes the clean state. The edit is then the only unsaved change, and
        // undoing it must clear the modified mark.
        ui.undoStack().setClean();
        ui.focusRow(focus);
        auto& window = ui.window();
        const State before = stateOf(ui);

        edit(ui);
        QVERIFY(ui.messages.isEmpty());
        const State after = stateOf(ui);
        // The edit must change something, or the undo checks below would pass with nothing undone.
        QVERIFY(after != before);
        QVERIFY(window.isWindowModified());
        // `shown` strips mnemonic marks before the text is compared.
        QCOMPARE(fixture::shown(ui.action("undoToolStripMenuItem")->text()), undoText);

        ui.action("undoToolStripMenuItem")->trigger();
        const State undone = stateOf(ui);
        QCOMPARE(undone.bytes, before.bytes);
        QCOMPARE(undone.rows, before.rows);
        QCOMPARE(undone.focused, before.focused);
        QVERIFY(!window.isWindowModified());
        QVERIFY(ui.action("redoToolStripMenuItem")->isEnabled());
        // The redo text is the undo text with its first four characters, "Undo", replaced by
        // "Redo".
        QCOMPARE(fixture::shown(ui.action("redoToolStripMenuItem")->text()), QString(undoText).replace(0, 4, QStringLiteral("Redo")));

        ui.action("redoToolStripMenuItem")->trigger();
        const State redone = stateOf(ui);
        QCOMPARE(redone.bytes, after.bytes);
        QCOMPARE(redone.rows, after.rows);
        QCOMPARE(redone.focused, after.focused);
        QVERIFY(window.isWindowModified());
    }

    void mixedChainUndoesToTheOpenedFile()
    {
        WindowHarness ui;
        const fixture::Bytes opened = fixture::archive(kFour);
        ui.open("four.sbf", opened);
        const State start = stateOf(ui);
        QCOMPARE(start.bytes, opened);

        ui.focusRow(0);
        ui.click(ui.button("buttonDOWN"));
        add(ui);
        // Row 4 is the fifth row, which exists only after the add.
        ui.focusRow(4);
        ui.click(ui.button("buttonRemove"));
        ui.focusRow(0);
        replace(ui);
        ui.click(ui.button("buttonRemove"));
        ui.click(ui.button("buttonRemove"));
        dropFiles(ui, 0, {ui.file("c.wav", fixture::wav({16})), ui.file("d.wav", fixture::wav({18}))});
        ui.focusRow(1);
        ui.click(ui.button("buttonUP"));
        QVERIFY(ui.messages.isEmpty());
        const State end = stateOf(ui);

        // By keys, as a user undoes: Ctrl+Z all the way, then Ctrl+Y and Ctrl+Shift+Z back.
        const int steps = ui.undoStack().count();
        // One step for each edit: move, add, remove, replace, two removes, drop, move. That makes
        // 8.
        QCOMPARE(steps, 8);
        // Keys go to the list, so the shortcuts must work while the list has focus.
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(&ui.list(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(stateOf(ui).bytes, opened);
        QCOMPARE(stateOf(ui).rows, start.rows);
        QVERIFY(!ui.window().isWindowModified());
        // With the stack at its bottom, Undo is disabled.
        QVERIFY(!ui.action("undoToolStripMenuItem")->isEnabled());
        for (int i = 0; i < steps; ++i) {
            // Ctrl+Y and Ctrl+Shift+Z alternate, so both redo shortcuts are used.
            if (i % 2 == 0)
                QTest::keyClick(&ui.list(), Qt::Key_Y, Qt::ControlModifier);
            else
                QTest::keyClick(&ui.list(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        }
        // The whole state is compared, focus included.
        QCOMPARE(stateOf(ui), end);
    }

    // The rebuild trades the whole archive, so the window's file goes with it
    // and comes back: title, the name Save asks about, and steps on either
    // side. The removed block lives in the opened file's load arena, which
    // must outlast the rebuild for that Remove to be undone.
    void rebuildUndoneInOrderWithEditsAround()
    {
        WindowHarness ui;
        const fixture::Bytes opened = fixture::archive(kFour);
        ui.open("four.sbf", opened);
        const QString openedTitle = QStringLiteral("SBF Manager - four.sbf : 4 samples");
        // The title's count follows the list: one sample removed.
        const QString removedTitle = QStringLiteral("SBF Manager - four.sbf : 3 samples");
        ui.focusRow(1);
        ui.click(ui.button("buttonRemove"));
        const State removed = stateOf(ui);

        rebuild(ui);
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join('\n')));
        const State rebuilt = stateOf(ui);
        // After the rebuild, the window saves exactly the `kThree` archive.
        QCOMPARE(rebuilt.bytes, rebuiltBytes());
        // The title now names the folder, counts its three samples, and ends with the modified
        // star.
        QCOMPARE(ui.shownTitle(), QStringLiteral("SBF Manager - sounds : 3 samples*"));
        ui.focusRow(2);
        // This snapshot is taken after focusing but before the remove, so undoing the remove must
        // bring back this focus as well.
        const State aimed = stateOf(ui);
        ui.click(ui.button("buttonRemove"));
        // Three steps: remove, rebuild, remove.
        QCOMPARE(ui.undoStack().count(), 3);

        ui.action("undoToolStripMenuItem")->trigger();
        QCOMPARE(stateOf(ui), aimed);
        QCOMPARE(fixture::shown(ui.action("undoToolStripMenuItem")->text()), QStringLiteral("Undo Rebuild from Folder"));
        ui.action("undoToolStripMenuItem")->trigger();
        QCOMPARE(stateOf(ui), removed);
        // Undoing the rebuild brings back the opened file's name with the count after the first
        // remove.
        QCOMPARE(ui.shownTitle(), removedTitle + '*');
        // Still the opened file's edits that Save would keep.
        ui.action("newToolStripMenuItem")->trigger();
        // No answer is queued, and the state check that follows shows New did not go ahead.
        QCOMPARE(ui.questions.value(0), QStringLiteral("Save changes to four.sbf before closing?"));
        QCOMPARE(stateOf(ui), removed);
        ui.action("undoToolStripMenuItem")->trigger();
        QCOMPARE(stateOf(ui).bytes, opened);
        QCOMPARE(ui.shownTitle(), openedTitle);
        QVERIFY(!ui.action("undoToolStripMenuItem")->isEnabled());

        ui.action("redoToolStripMenuItem")->trigger();
        // The first redo repeats the remove and the second repeats the rebuild.
        ui.action("redoToolStripMenuItem")->trigger();
        QCOMPARE(stateOf(ui), rebuilt);
        QCOMPARE(ui.shownTitle(), QStringLiteral("SBF Manager - sounds : 3 samples*"));
        ui.action("newToolStripMenuItem")->trigger();
        // The second question asked names the folder, not the opened file.
        QCOMPARE(ui.questions.value(1), QStringLiteral("Save changes to sounds before closing?"));
    }

    // Saved over the opened file and undone, the window still knows that file
    // as it wrote it: a save over it again is no change by another program.
    void rebuildSavedOverTheOpenedFileThenUndone()
    {
        WindowHarness ui;
        const fixture::Bytes opened = fixture::archive(kFour);
        ui.open("four.sbf", opened);
        const QString path = ui.path("four.sbf");
        rebuild(ui);
        // The rebuilt archive is written over the opened file.
        save(ui, path);
        QCOMPARE(fixture::readFile(path), rebuiltBytes());
        QVERIFY(!ui.window().isWindowModified());

        ui.action("undoToolStripMenuItem")->trigger();
        QVERIFY(ui.window().isWindowModified());
        save(ui, path);
        // No question means the window took the file as its own last write, not as a change by
        // another program.
        QVERIFY2(ui.questions.isEmpty(), qPrintable(ui.questions.join('\n')));
        QCOMPARE(fixture::readFile(path), opened);
        QVERIFY(!ui.window().isWindowModified());

        // Another program's change is still caught after a redo.
        ui.action("redoToolStripMenuItem")->trigger();
        // Another writer replaces the file with a one-sample archive.
        ui.file("four.sbf", fixture::archive({kFour[0]}));
        save(ui, path);
        QCOMPARE(ui.questions.size(), 1);
        // After one question, the other writer's bytes are still on disk, so this save did not
        // overwrite them.
        QCOMPARE(fixture::readFile(path), fixture::archive({kFour[0]}));
    }

    void saveSetsTheCleanState()
    {
        WindowHarness ui;
        ui.open("four.sbf", fixture::archive(kFour));
        ui.focusRow(1);
        ui.click(ui.button("buttonRemove"));
        ui.answer(ui.path("saved.sbf"));
        ui.action("saveToolStripMenuItem")->setEnabled(true);
        ui.action("saveToolStripMenuItem")->trigger();
        QVERIFY(!ui.window().isWindowModified());
        // Undo past the save is a change again; redo back to it is not.
        ui.action("undoToolStripMenuItem")->trigger();
        // Undo past the save brings back four samples and the star.
        QCOMPARE(ui.shownTitle(), QStringLiteral("SBF Manager - four.sbf : 4 samples*"));
        ui.action("redoToolStripMenuItem")->trigger();
        // Redo returns to the saved state, so there is no star.
        QCOMPARE(ui.shownTitle(), QStringLiteral("SBF Manager - four.sbf : 3 samples"));
    }

    void newAndOpenStartAfresh_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("new") << false;
        QTest::newRow("open") << true;
    }

    void newAndOpenStartAfresh()
    {
        QFETCH(bool, open);
        WindowHarness ui;
        ui.open("four.sbf", fixture::archive(kFour));
        ui.click(ui.button("buttonRemove"));
        QVERIFY(ui.action("undoToolStripMenuItem")->isEnabled());
        // Discard is queued for the unsaved-changes question, so New or Open goes ahead.
        ui.questionAnswers.push_back(QMessageBox::Discard);
        if (open) {
            ui.open("again.sbf", fixture::archive(kFour));
        } else {
            ui.action("newToolStripMenuItem")->trigger();
        }
        QVERIFY(!ui.action("undoToolStripMenuItem")->isEnabled());
        QVERIFY(!ui.action("redoToolStripMenuItem")->isEnabled());
        // Starting afresh leaves the undo stack empty, not just disabled.
        QCOMPARE(ui.undoStack().count(), 0);
        QVERIFY(!ui.window().isWindowModified());
    }

    void editMenuSitsBetweenFileAndActions()
    {
        WindowHarness ui;
        QStringList titles;
        for (QAction* menu : ui.menuBar()->actions())
            titles.append(fixture::shown(menu->text()));
        QCOMPARE(titles.mid(0, 3), (QStringList{"File", "Edit", "Actions"}));
        QCOMPARE(ui.action("undoToolStripMenuItem")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
        // Ctrl+Shift+Z comes first in the redo shortcut list, so it is the primary shortcut.
        QCOMPARE(ui.action("redoToolStripMenuItem")->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))}));
        // A fresh window has nothing to undo.
        QVERIFY(!ui.action("undoToolStripMenuItem")->isEnabled());
    }
};

QTEST_MAIN(UndoTest)
#include "undo_test.moc"
