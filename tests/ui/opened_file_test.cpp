// The editor opens an archive from its headers and reads each block from
// the open file when it is needed: Save writes exactly what a load of the
// whole file and the same edits write, over the very file too and twice in
// a row, and a file another program cut short makes Save and Export fail
// with a clear message, losing nothing.
#include "window_harness.h"

#include "archive_document.h"
#include "sbf_archive.h"
#include "untidy_archives.h"

#include <QAction>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

namespace {

// What a load of all of bytes, edited by edit, saves.
fixture::Bytes wholeLoadSaved(const fixture::Bytes& bytes, const QString& scratch,
                              const std::function<void(sbf::SbfArchive&)>& edit)
{
    sbf::SbfArchive archive;
    sbf::MemorySource source(bytes);
    if (archive.loadFrom(source) != -1)
        return {};
    edit(archive);
    if (archive.saveFile(scratch.toStdString()) == 0)
        return {};
    return fixture::readFile(scratch);
}

// File, Save over the file opened (enabled as the menu's opening enables it).
void save(WindowHarness& ui)
{
    ui.action("saveToolStripMenuItem")->setEnabled(true);
    ui.action("saveToolStripMenuItem")->trigger();
}

} // namespace

Q_DECLARE_METATYPE(sbftest::ArchiveCase)

class OpenedFileTest : public QObject {
    Q_OBJECT

private slots:
    void savesWhatTheWholeLoadSaves_data()
    {
        QTest::addColumn<sbftest::ArchiveCase>("archive");
        for (const sbftest::ArchiveCase& c : sbftest::archiveCases())
            QTest::newRow(c.name) << c;
    }

    void savesWhatTheWholeLoadSaves()
    {
        QFETCH(sbftest::ArchiveCase, archive);
        const fixture::Bytes bytes = archive.build();
        WindowHarness ui;
        ui.open(QStringLiteral("untidy.sbf"), bytes);
        const QString path = ui.path(QStringLiteral("untidy.sbf"));
        const QString scratch = ui.path(QStringLiteral("whole.sbf"));

        ui.focusRow(0);
        ui.click(ui.button("buttonDOWN"));
        save(ui);
        QCOMPARE(ui.messages, QStringList());
        QCOMPARE(fixture::readFile(path),
                 wholeLoadSaved(bytes, scratch, [](sbf::SbfArchive& a) { a.moveSampleDown(0); }));

        // Saved over again: the blocks not touched still come from the file
        // as it was opened, now replaced under its name.
        ui.action("undoToolStripMenuItem")->trigger();
        ui.click(ui.button("buttonRemove"));
        save(ui);
        QCOMPARE(ui.messages, QStringList());
        QCOMPARE(fixture::readFile(path),
                 wholeLoadSaved(bytes, scratch, [](sbf::SbfArchive& a) { a.removeSample(0); }));
        ui.action("undoToolStripMenuItem")->trigger();
        save(ui);
        QCOMPARE(fixture::readFile(path), wholeLoadSaved(bytes, scratch, [](sbf::SbfArchive&) {}));
    }

    void fileCutShortFailsSaveAndExport()
    {
        const fixture::Bytes bytes =
            fixture::archive({{4000, 22050, "data", 1}, {6000, 22050, "data", 2}, {8000, 22050, "data", 3}});
        WindowHarness ui;
        ui.open(QStringLiteral("three.sbf"), bytes);
        const QString path = ui.path(QStringLiteral("three.sbf"));
        ui.focusRow(0);
        ui.click(ui.button("buttonDOWN"));
        const QString title = ui.shownTitle();
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), static_cast<off_t>(bytes.size() / 2)), 0);
        const fixture::Bytes cut = fixture::readFile(path);

        // Told to save over the other program's change, it still cannot.
        ui.questionAnswer = true;
        save(ui);
        QCOMPARE(ui.questions.size(), 1);
        QCOMPARE(ui.messages,
                 QStringList{QStringLiteral("Error Saving SBF File: three.sbf: the file changed while it was read")});
        QCOMPARE(fixture::readFile(path), cut);
        QVERIFY(ui.window().document().isModified());
        QCOMPARE(ui.shownTitle(), title);
        QCOMPARE(fixture::rowCount(ui.list()), 3);

        // The last sample's block is gone from the file: nothing is written.
        ui.messages.clear();
        ui.focusRow(2);
        ui.answer(ui.path(QStringLiteral("last.wav")));
        ui.action("exportToolStripMenuItem")->trigger();
        QCOMPARE(ui.messages,
                 QStringList{QStringLiteral("Error Exporting Sample: the file changed while it was read")});
        QVERIFY(!QFileInfo::exists(ui.path(QStringLiteral("last.wav"))));
    }
};

QTEST_MAIN(OpenedFileTest)
#include "opened_file_test.moc"
