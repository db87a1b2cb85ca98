// The window shows one document: after any edit, undo or redo the waveform
// pane shows the focused sample and the title counts the list's rows; the
// save that the "Save changes?" question starts checks the file on disk as
// File, Save does; file dialogs start in the archive's folder.
#include "window_harness.h"

#include "waveform_view.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using fixture::Sample;

namespace {

// 16-bit mono: each sample's frame count is half its size, and no two agree.
const std::vector<Sample> kFour = {
    {100, 44100, "data", 1}, {40, 44100, "data", 2}, {250, 44100, "data", 3}, {16, 44100, "data", 4}};

std::uint64_t framesOf(const QString& label)
{
    const int index = label.mid(QStringLiteral("Sample ").size()).toInt();
    return kFour.at(static_cast<std::size_t>(index)).size / 2;
}

// A step a user takes, by the name the tables give it.
void take(WindowHarness& ui, const QString& step)
{
    if (step == QStringLiteral("remove"))
        ui.click(ui.button("buttonRemove"));
    else if (step == QStringLiteral("up"))
        ui.click(ui.button("buttonUP"));
    else if (step == QStringLiteral("down"))
        ui.click(ui.button("buttonDOWN"));
    else if (step == QStringLiteral("undo"))
        ui.action("undoToolStripMenuItem")->trigger();
    else if (step == QStringLiteral("redo"))
        ui.action("redoToolStripMenuItem")->trigger();
    else if (step == QStringLiteral("add")) {
        ui.answer(ui.file("new.wav", fixture::wav({30})));
        ui.click(ui.button("buttonAdd"));
    } else
        qFatal("unknown step %s", qPrintable(step));
}

} // namespace

class DocumentTest : public QObject {
    Q_OBJECT

private slots:
    void waveformShowsTheFocusedSample_data()
    {
        QTest::addColumn<int>("focus");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("focusedLabel");
        QTest::newRow("remove: the next row") << 1 << QStringList{"remove"} << "Sample 2";
        QTest::newRow("remove: the last row moves up") << 2 << QStringList{"remove"} << "Sample 3";
        QTest::newRow("remove the last row") << 3 << QStringList{"remove"} << "Sample 2";
        QTest::newRow("remove twice") << 1 << QStringList{"remove", "remove"} << "Sample 3";
        QTest::newRow("move down") << 1 << QStringList{"down"} << "Sample 1";
        QTest::newRow("move up") << 2 << QStringList{"up"} << "Sample 2";
        QTest::newRow("undo remove") << 1 << QStringList{"remove", "undo"} << "Sample 1";
        QTest::newRow("redo remove") << 2 << QStringList{"remove", "undo", "redo"} << "Sample 3";
        QTest::newRow("undo move") << 0 << QStringList{"down", "undo"} << "Sample 0";
        QTest::newRow("redo move") << 0 << QStringList{"down", "undo", "redo"} << "Sample 0";
    }

    void waveformShowsTheFocusedSample()
    {
        QFETCH(int, focus);
        QFETCH(QStringList, steps);
        QFETCH(QString, focusedLabel);
        WindowHarness ui;
        ui.open("four.sbf", fixture::archive(kFour));
        ui.action("waveformToolStripMenuItem")->trigger();
        ui.focusRow(focus);
        for (const QString& step : steps)
            take(ui, step);

        const int focused = ui.focusedRow();
        QVERIFY(focused >= 0);
        QCOMPARE(ui.selectedRow(), focused);
        QCOMPARE(fixture::cell(ui.list(), focused, 0), focusedLabel);
        SBFManager::WaveformView& pane = *ui.pane();
        QCOMPARE(pane.frames(), framesOf(focusedLabel));
        // A click in the pane plays the focused sample from there, under a cursor.
        QTest::mouseClick(&pane, Qt::LeftButton, {}, QPoint(pane.width() / 2, pane.height() / 2));
        QCOMPARE(ui.model().playingIndex(), std::optional<std::uint32_t>(static_cast<std::uint32_t>(focused)));
        QTRY_VERIFY(pane.cursorFrame().has_value());
        ui.click(ui.button("buttonStop"));
    }

    void titleCountsTheRows_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("count");
        QTest::newRow("opened") << QStringList{} << 4;
        QTest::newRow("remove") << QStringList{"remove"} << 3;
        QTest::newRow("remove all") << QStringList{"remove", "remove", "remove", "remove"} << 0;
        QTest::newRow("add") << QStringList{"add"} << 5;
        QTest::newRow("undo add") << QStringList{"add", "undo"} << 4;
        QTest::newRow("redo remove") << QStringList{"remove", "remove", "undo", "redo"} << 2;
    }

    void titleCountsTheRows()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, count);
        WindowHarness ui;
        ui.open("four.sbf", fixture::archive(kFour));
        ui.focusRow(1);
        for (const QString& step : steps)
            take(ui, step);
        QCOMPARE(fixture::rowCount(ui.list()), count);
        QCOMPARE(ui.titleText(), QStringLiteral("SBF Manager - four.sbf : %1 samples").arg(count));
    }

    void saveFromTheQuestionChecksTheFileOnDisk_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("keep the other program's file") << false;
        QTest::newRow("save over it") << true;
    }

    void saveFromTheQuestionChecksTheFileOnDisk()
    {
        QFETCH(bool, overwrite);
        WindowHarness ui;
        ui.open("four.sbf", fixture::archive(kFour));
        ui.focusRow(1);
        ui.click(ui.button("buttonRemove"));
        // Another program writes the file meanwhile.
        const fixture::Bytes theirs = fixture::archive({kFour[3]});
        QVERIFY(fixture::writeFile(ui.path("four.sbf"), theirs));

        ui.questionAnswers.push_back(QMessageBox::Save);
        ui.questionAnswer = overwrite;
        ui.answer(ui.path("four.sbf"));
        ui.action("newToolStripMenuItem")->trigger();

        QCOMPARE(ui.questions,
                 (QStringList{"Save changes to four.sbf before closing?",
                              "This file has been changed by another program since it was opened or last saved. "
                              "Save over those changes?"}));
        // Told to save over it, the save is still refused: the other program
        // wrote over the blocks not yet read from the file.
        QCOMPARE(ui.messages, overwrite ? QStringList{"Error Saving SBF File: four.sbf: the file changed while it was read"}
                                        : QStringList());
        QCOMPARE(fixture::readFile(ui.path("four.sbf")), theirs);
        // Nothing saved: New stopped, the edit is still there.
        QCOMPARE(fixture::rowCount(ui.list()), 3);
        QVERIFY(ui.window().isWindowModified());
    }

    void fileDialogsStartInTheArchivesFolder()
    {
        WindowHarness ui;
        ui.open("four.sbf", fixture::archive(kFour));
        const QString folder = QFileInfo(ui.path("four.sbf")).absolutePath();
        const auto dialogs = ui.window().findChildren<QFileDialog*>();
        QCOMPARE(dialogs.size(), 9);
        for (QFileDialog* dialog : dialogs)
            QVERIFY2(dialog->directory().absolutePath() == folder, qPrintable(dialog->objectName()));
    }
};

QTEST_MAIN(DocumentTest)
#include "document_test.moc"
