// The commands act on the rows the user sees selected, never on the focus
// outline alone; a command that can do nothing (no selection, an empty list,
// the first row's Move Up) is disabled; an empty archive is asked about only
// what can be done with it.
#include "window_harness.h"

#include "sbffile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using fixture::Sample;

namespace {
const std::vector<Sample> kThree = {{100, 44100, "data", 1}, {40, 44100, "data", 2}, {250, 44100, "JUNK", 3}};
} // namespace

namespace {

const char* const kButtons[] = {"buttonPlay", "buttonAdd",    "buttonUP",
                                "buttonDOWN", "buttonRemove", "buttonReplaceSample"};

QString enabledButtons(const WindowHarness& ui)
{
    QString shown;
    for (const char* name : kButtons)
        shown += ui.button(name)->isEnabled() ? u'1' : u'0';
    return shown;
}

} // namespace

class SelectionTest : public QObject {
    Q_OBJECT

private slots:
    void deselectedRowTakesNoCommand_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click below the rows") << "blank";
        QTest::newRow("ctrl+click the row") << "ctrl";
    }

    void deselectedRowTakesNoCommand()
    {
        QFETCH(QString, how);
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(kThree));
        ui.focusRow(1);
        QTreeView& list = ui.list();
        if (how == "blank") {
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, list.viewport()->height() - 3));
        } else {
            const QRect cell = list.visualRect(list.model()->index(1, 0));
            QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
        }
        // The highlight is gone; only the focus outline stays on row 1.
        QVERIFY(list.selectionModel()->selectedRows().isEmpty());
        QCOMPARE(ui.focusedRow(), 1);
        QCOMPARE(enabledButtons(ui), QStringLiteral("000000"));
        for (const char* action : {"exportToolStripMenuItem", "replaceWithAudioToolStripMenuItem",
                                   "importAudioToolStripMenuItem", "contextRemove"})
            QVERIFY2(!ui.action(action)->isEnabled(), action);

        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Delete);
        QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
        ui.action("exportToolStripMenuItem")->trigger();
        // Space plays nothing; the list then selects the row, as it does.
        QTest::keyClick(&list, Qt::Key_Space);
        QCOMPARE(fixture::rowCount(list), 3);
        QVERIFY(!ui.window().isWindowModified());
        QVERIFY(!ui.model().playingIndex().has_value());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(ui.dialogsShown.mid(1).isEmpty());

        // Selected again, the commands come back.
        ui.focusRow(1);
        QCOMPARE(enabledButtons(ui), QStringLiteral("111111"));
    }

    // Play, Add, Up, Down, Remove, Replace, each 1 when enabled.
    void buttonsFollowTheSelection_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("selected"); // -1: none
        QTest::addColumn<QString>("enabled");
        QTest::newRow("empty list") << 0 << -1 << "010000";
        QTest::newRow("first row") << 3 << 0 << "110111";
        QTest::newRow("middle row") << 3 << 1 << "111111";
        QTest::newRow("last row") << 3 << 2 << "111011";
        QTest::newRow("only row") << 1 << 0 << "110011";
    }

    void buttonsFollowTheSelection()
    {
        QFETCH(int, rows);
        QFETCH(int, selected);
        QFETCH(QString, enabled);
        WindowHarness ui;
        ui.open("voices.sbf", fixture::archive(std::vector<Sample>(kThree.begin(), kThree.begin() + rows)));
        if (selected >= 0)
            ui.focusRow(selected);
        QCOMPARE(enabledButtons(ui), enabled);
        QCOMPARE(ui.action("exportAllToolStripMenuItem")->isEnabled(), rows != 0);
        QCOMPARE(ui.action("contextMoveUp")->isEnabled(), enabled[2] == u'1');
        QCOMPARE(ui.action("contextMoveDown")->isEnabled(), enabled[3] == u'1');
    }

    // Removing the last sample leaves a changed archive that cannot be saved:
    // New asks only whether to discard it, and never offers a failing Save.
    void emptiedArchiveIsAskedOnlyToDiscard_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("discarded") << true;
        QTest::newRow("cancelled") << false;
    }

    void emptiedArchiveIsAskedOnlyToDiscard()
    {
        QFETCH(bool, discard);
        WindowHarness ui;
        ui.open("one.sbf", fixture::archive({kThree[0]}));
        ui.focusRow(0);
        ui.click(ui.button("buttonRemove"));
        QVERIFY(ui.window().isWindowModified());
        if (discard)
            ui.prompts().answerIndexes = {0};
        ui.action("newToolStripMenuItem")->trigger();

        QCOMPARE(ui.questions, QStringList{QStringLiteral("one.sbf has no samples, so its changes cannot "
                                                          "be saved. Discard them?")});
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(ui.window().isWindowModified(), !discard);
        QCOMPARE(ui.titleText(),
                 discard ? QStringLiteral("SBF Manager") : QStringLiteral("SBF Manager - one.sbf : 0 samples"));
    }
};

QTEST_MAIN(SelectionTest)
#include "selection_test.moc"
