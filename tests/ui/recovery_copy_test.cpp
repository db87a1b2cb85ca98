// The recovery copy follows the unsaved edits: written a moment after each,
// the bytes a save would write, gone once the edits are saved or undone. The
// next editor offers the copies no running editor holds: Recover gives the
// same rows and bytes, unsaved, the original untouched; Discard removes the
// copy; Later keeps it for another time.
#include "window_harness.h"

#include "archive_document.h"
#include "recovery_copy.h"
#include "recovery_keeper.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using fixture::Sample;
using namespace std::chrono_literals;

namespace {

const std::vector<Sample> kThree = {{100, 44100, "data", 1}, {40, 44100, "data", 2}, {250, 44100, "data", 3}};

void save(WindowHarness& ui, const QString& path)
{
    ui.answer(path);
    ui.action("saveToolStripMenuItem")->setEnabled(true);
    ui.action("saveToolStripMenuItem")->trigger();
}

// What File, Save would write now.
fixture::Bytes savedBytes(WindowHarness& ui)
{
    const QString path = ui.path(QStringLiteral("compare.sbf"));
    if (ui.model().saveFile(path.toStdString()) == 0)
        qWarning("cannot save the archive to compare with");
    return fixture::readFile(path);
}

QString copyArchive(SBFManager::RecoveryKeeper& keeper)
{
    return keeper.copyFolder() + QStringLiteral("/archive.sbf");
}

// What a process ending leaves: the copy, its lock gone with the process
// (the window itself removes its copy as the harness clears its edits).
void leftBehind(WindowHarness& ui)
{
    auto& keeper = ui.window().recovery();
    if (!keeper.finish(10s) || keeper.copyFolder().isEmpty())
        qWarning("no recovery copy was written");
    const QString kept = QFileInfo(keeper.copyFolder()).absolutePath() + QStringLiteral("/copy-left-behind");
    QDir().mkpath(kept);
    for (const QString& name : {QStringLiteral("archive.sbf"), QStringLiteral("record")})
        QFile::copy(keeper.copyFolder() + u'/' + name, kept + u'/' + name);
}

// A window whose copies are written at once, into the test's state folder.
void writeAtOnce(WindowHarness& ui)
{
    ui.window().recovery().setDelays(0ms, 0ms);
}

} // namespace

class RecoveryCopyTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        state_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/Zustand-ä-XXXXXX"));
        qputenv("XDG_STATE_HOME", QFile::encodeName(state_->path()));
    }

    void copyFollowsTheUnsavedEdits()
    {
        WindowHarness ui;
        writeAtOnce(ui);
        ui.open(QStringLiteral("Klänge.sbf"), fixture::archive(kThree));
        auto& keeper = ui.window().recovery();
        QVERIFY(keeper.copyFolder().isEmpty());

        ui.focusRow(0);
        ui.click(ui.button("buttonRemove"));
        QTRY_VERIFY(!keeper.copyFolder().isEmpty());
        QVERIFY(keeper.finish(10s));
        QCOMPARE(fixture::readFile(copyArchive(keeper)), savedBytes(ui));
        const QString folder = keeper.copyFolder();

        // A second edit replaces the copy in the same place.
        ui.click(ui.button("buttonDOWN"));
        QTRY_COMPARE(fixture::readFile(copyArchive(keeper)), savedBytes(ui));
        QCOMPARE(keeper.copyFolder(), folder);

        // Undone back to the saved state: nothing is left to recover.
        ui.action("undoToolStripMenuItem")->trigger();
        ui.action("undoToolStripMenuItem")->trigger();
        QVERIFY(keeper.finish(10s));
        QVERIFY(!QFileInfo::exists(folder));

        ui.action("redoToolStripMenuItem")->trigger();
        QTRY_VERIFY(!keeper.copyFolder().isEmpty());
        save(ui, ui.path(QStringLiteral("Klänge.sbf")));
        QVERIFY(!ui.window().document().isModified());
        QVERIFY(keeper.finish(10s));
        QVERIFY(keeper.copyFolder().isEmpty());
        QCOMPARE(QDir(recoveryFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }

    void discardingTheEditsDropsTheCopy()
    {
        WindowHarness ui;
        writeAtOnce(ui);
        ui.open(QStringLiteral("three.sbf"), fixture::archive(kThree));
        ui.focusRow(1);
        ui.click(ui.button("buttonRemove"));
        QTRY_VERIFY(!ui.window().recovery().copyFolder().isEmpty());
        ui.questionAnswers.push_back(QMessageBox::Discard);
        QVERIFY(ui.window().close());
        QVERIFY(ui.window().recovery().finish(10s));
        QCOMPARE(QDir(recoveryFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }

    void nextStartOffersTheCopy_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("changedSince");
        QTest::newRow("Recover") << 0 << false;
        QTest::newRow("Recover, the file changed since") << 0 << true;
        QTest::newRow("Discard") << 1 << false;
        QTest::newRow("Later") << 2 << false;
        QTest::newRow("Escape") << -1 << false;
    }

    void nextStartOffersTheCopy()
    {
        QFETCH(int, answer);
        QFETCH(bool, changedSince);
        QTemporaryDir files;
        const QString original = files.filePath(QStringLiteral("Stimme – 1.sbf"));
        QVERIFY(fixture::writeFile(original, fixture::archive(kThree)));
        QList<QStringList> editedRows;
        fixture::Bytes editedBytes;
        {
            // The session ends with two edits unsaved.
            WindowHarness first;
            QVERIFY(first.window().openArchive(original));
            first.focusRow(0);
            first.click(first.button("buttonRemove"));
            first.click(first.button("buttonDOWN"));
            first.window().endSession();
            leftBehind(first);
            editedRows = fixture::rowTexts(first.list());
            editedBytes = savedBytes(first);
        }
        if (changedSince)
            QVERIFY(fixture::writeFile(original, fixture::archive({kThree[2]})));
        const fixture::Bytes onDisk = fixture::readFile(original);

        WindowHarness next;
        next.prompts().answerIndexes = {answer};
        const bool recovered = next.window().recovery().offerCopies(next.window().prompts());
        QCOMPARE(next.questions.size(), 1);
        const QString question = next.questions.front();
        QVERIFY2(question.contains(original) && question.contains(QStringLiteral("2 unsaved edits")),
                 qPrintable(question));
        QCOMPARE(question.contains(QStringLiteral("changed by another program")), changedSince);
        QCOMPARE(recovered, answer == 0);
        const QStringList left = QDir(recoveryFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(left.size(), answer == 1 ? 0 : 1);
        if (answer != 0) {
            QCOMPARE(next.window().document().sampleCount(), 0u);
            // Later (or Escape) keeps it for the next start; Discard does not.
            next.window().recovery().offerCopies(next.window().prompts());
            QCOMPARE(next.questions.size(), answer == 1 ? 1 : 2);
            return;
        }
        QCOMPARE(fixture::rowTexts(next.list()), editedRows);
        QCOMPARE(savedBytes(next), editedBytes);
        QVERIFY(next.window().document().isModified());
        QCOMPARE(next.titleText(), QStringLiteral("SBF Manager - Stimme – 1.sbf : 2 samples"));
        QCOMPARE(fixture::readFile(original), onDisk);

        // The editor that recovered it holds it: it is not offered again.
        next.window().recovery().offerCopies(next.window().prompts());
        QCOMPARE(next.questions.size(), 1);
        // Saved over the original: a change since is asked about first, and
        // the copy goes.
        next.questionAnswer = true;
        save(next, original);
        QCOMPARE(next.questions.size(), changedSince ? 2 : 1);
        QCOMPARE(fixture::readFile(original), editedBytes);
        QVERIFY(next.window().recovery().finish(10s));
        QCOMPARE(QDir(recoveryFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }

    void aCopyBeingWrittenIsNotOffered()
    {
        WindowHarness running;
        writeAtOnce(running);
        running.open(QStringLiteral("three.sbf"), fixture::archive(kThree));
        running.focusRow(0);
        running.click(running.button("buttonRemove"));
        QTRY_VERIFY(!running.window().recovery().copyFolder().isEmpty());
        // The lock is the writer's own: a second look, even from the same
        // process, finds the copy taken.
        QVERIFY(!running.window().recovery().offerCopies(running.window().prompts()));
        QVERIFY(running.questions.isEmpty());
    }

    // A record another program wrote: its path is shown escaped (a newline
    // cannot forge a second line, nor an escape sequence reach the screen),
    // and a path the user may not write is never the place Save writes to.
    void aPlantedRecordIsShownEscapedAndSavedOnlyElsewhere()
    {
        const std::string original = "/nonexistent-folder/a.sbf\n2. /etc/passwd, forged entry\x1b[2J";
        const QString copyFolder = recoveryFolder() + QStringLiteral("/copy-planted");
        QVERIFY(QDir().mkpath(copyFolder));
        QVERIFY(fixture::writeFile(copyFolder + QStringLiteral("/archive.sbf"), fixture::archive(kThree)));
        const std::string text = sbf::formatRecord({original, std::nullopt, 1000, 1, 3, {}});
        QVERIFY(fixture::writeFile(copyFolder + QStringLiteral("/record"), fixture::Bytes(text.begin(), text.end())));

        WindowHarness next;
        next.prompts().answerIndexes = {0};
        QVERIFY(next.window().recovery().offerCopies(next.window().prompts()));
        QCOMPARE(next.questions.size(), 1);
        const QString question = next.questions.front();
        QVERIFY2(question.contains(QStringLiteral("/nonexistent-folder/a.sbf\\n2. /etc/passwd, forged entry\\x1B[2J")),
                 qPrintable(question));
        QVERIFY(!question.contains(QChar(0x1b)));
        QVERIFY(question.contains(QStringLiteral("Save As")));
        // Recovered untitled: Save asks where, as Save As does.
        QCOMPARE(next.window().document().sampleCount(), 3u);
        QVERIFY(next.window().document().documentPath().isEmpty());
        QVERIFY(next.window().document().isModified());
        const QString elsewhere = next.path(QStringLiteral("saved.sbf"));
        save(next, elsewhere);
        QCOMPARE(next.dialogsShown.size(), 1);
        QCOMPARE(fixture::readFile(elsewhere), fixture::archive(kThree));
    }

    // A recovery folder other users can write is not used: said once, and
    // the copy in it neither offered nor removed.
    void aFolderOthersCanWriteIsSaidOnce()
    {
        const QString copyFolder = recoveryFolder() + QStringLiteral("/copy-planted");
        QVERIFY(QDir().mkpath(copyFolder));
        QVERIFY(fixture::writeFile(copyFolder + QStringLiteral("/archive.sbf"), fixture::archive(kThree)));
        const std::string text = sbf::formatRecord({"", std::nullopt, 1000, 1, 3, {}});
        QVERIFY(fixture::writeFile(copyFolder + QStringLiteral("/record"), fixture::Bytes(text.begin(), text.end())));
        QVERIFY(QFile::setPermissions(recoveryFolder(), QFile::Permissions(0x7777)));

        WindowHarness next;
        QVERIFY(!next.window().recovery().offerCopies(next.window().prompts()));
        QVERIFY(next.questions.isEmpty());
        QCOMPARE(next.messages.size(), 1);
        QVERIFY2(next.messages.front().contains(QStringLiteral("is not used: other users can write to it")),
                 qPrintable(next.messages.front()));
        QVERIFY(QFileInfo::exists(copyFolder + QStringLiteral("/archive.sbf")));
    }

private:
    static QString recoveryFolder()
    {
        return QFile::decodeName(QByteArray::fromStdString(sbf::recoveryFolder()));
    }

    std::unique_ptr<QTemporaryDir> state_;
};

QTEST_MAIN(RecoveryCopyTest)
#include "recovery_copy_test.moc"
