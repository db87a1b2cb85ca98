// The real editor, run as a child process, ends cleanly on SIGTERM, SIGINT
// and SIGHUP: the window closes and the program exits with 0. With edits
// unsaved it asks nothing (nobody is there at the session's end to answer):
// the edits are in the recovery copy and it exits within a second.
#include "recovery_copy.h"
#include "sanitized.h"
#include "sbf_archive.h"
#include "ui_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

namespace {

// Whether the process has a handler of its own for signal: the editor
// installs its handlers once the window is up.
bool catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // /proc files claim a size of 0, so read to the end rather than test atEnd().
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1u;
    }
    return false;
}

// Starts the editor and waits until it catches signal.
bool startEditor(QProcess& editor, const QStringList& arguments, int signal)
{
    editor.start(QStringLiteral(SBFMANAGER_PATH), arguments);
    if (!editor.waitForStarted())
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!catches(editor.processId(), signal) && editor.state() == QProcess::Running && waited.elapsed() < 60000)
        QThread::msleep(20);
    return catches(editor.processId(), signal);
}

void addSignals()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int{SIGTERM};
    QTest::newRow("SIGINT") << int{SIGINT};
    QTest::newRow("SIGHUP") << int{SIGHUP};
}

} // namespace

class SignalExitTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        state_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_STATE_HOME", QFile::encodeName(state_->path()));
    }

    void endsCleanly_data() { addSignals(); }

    void endsCleanly()
    {
        QFETCH(int, signal);
        QProcess editor;
        editor.setProcessChannelMode(QProcess::ForwardedChannels);
        QVERIFY2(startEditor(editor, {}, signal), "the editor never set up its signal handlers");

        ::kill(static_cast<pid_t>(editor.processId()), signal);
        const bool finished = editor.waitForFinished(30000);
        if (!finished)
            editor.kill();
        QVERIFY2(finished, "the editor went on running after the signal");
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), 0);
        QVERIFY(sbf::findRecoveryCopies(sbf::recoveryFolder()).empty());
    }

    // A FIFO planted as a copy's record is never opened to wait on: --recover
    // answers, and a plain start shows its window and ends on a signal.
    void aFifoRecordWedgesNoStart()
    {
        const QString copyFolder =
            QFile::decodeName(QByteArray::fromStdString(sbf::recoveryFolder())) + QStringLiteral("/copy-1");
        QVERIFY(QDir().mkpath(copyFolder));
        QVERIFY(fixture::writeFile(copyFolder + QStringLiteral("/archive.sbf"), fixture::archive({{100}})));
        QCOMPARE(::mkfifo(QFile::encodeName(copyFolder + QStringLiteral("/record")).constData(), 0600), 0);

        QProcess listing;
        listing.start(QStringLiteral(SBFMANAGER_PATH), {QStringLiteral("--recover")});
        const bool listed = listing.waitForFinished(30000);
        if (!listed)
            listing.kill();
        QVERIFY2(listed, "--recover waited on the FIFO");
        QCOMPARE(listing.readAllStandardOutput(), QByteArray("No recovery copies to open.\n"));

        QProcess editor;
        QVERIFY2(startEditor(editor, {}, SIGTERM), "the editor never set up its signal handlers");
        QThread::msleep(500);
        ::kill(static_cast<pid_t>(editor.processId()), SIGTERM);
        const bool finished = editor.waitForFinished(30000);
        if (!finished)
            editor.kill();
        QVERIFY2(finished, "the editor waited on the FIFO");
        QCOMPARE(editor.exitCode(), 0);
        QVERIFY(QFileInfo(copyFolder + QStringLiteral("/record")).exists());
    }

    // A recovery folder others may write is refused, said once, on standard error.
    void recoverRefusesAFolderOthersCanWrite()
    {
        const QString folder = QFile::decodeName(QByteArray::fromStdString(sbf::recoveryFolder()));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
        QProcess listing;
        listing.start(QStringLiteral(SBFMANAGER_PATH), {QStringLiteral("--recover")});
        QVERIFY(listing.waitForFinished(30000));
        QCOMPARE(listing.exitCode(), 1);
        QCOMPARE(listing.readAllStandardOutput(), QByteArray());
        const QByteArray error = listing.readAllStandardError();
        QVERIFY2(error.contains("sbfmanager: The recovery folder " + QFile::encodeName(folder) +
                                " is not used: other users can write to it."),
                 error.constData());
    }

    // --help and --version are answered without a display or a sound device.
    void informationNeedsNoDisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("--help") << QStringLiteral("--help") << QByteArray("Usage: sbfmanager [FILE.sbf]\n");
        QTest::newRow("--version") << QStringLiteral("--version") << QByteArray("sbfmanager ");
    }

    void informationNeedsNoDisplay()
    {
        QFETCH(QString, option);
        QFETCH(QByteArray, start);
        QProcess editor;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")})
            environment.remove(name);
        // A platform that needs a display, and no sound at all: Qt and SDL
        // would both fail to start.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("none"));
        editor.setProcessEnvironment(environment);
        editor.start(QStringLiteral(SBFMANAGER_PATH), {option});
        const bool finished = editor.waitForFinished(30000);
        if (!finished)
            editor.kill();
        QVERIFY(finished);
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), 0);
        const QByteArray out = editor.readAllStandardOutput();
        QVERIFY2(out.startsWith(start), out.constData());
        QCOMPARE(editor.readAllStandardError(), QByteArray());
    }

    // The edits unsaved are those of a copy the last run left, recovered
    // with --recover: the signal keeps them in that copy, whole.
    void unsavedEditsGoToTheRecoveryCopy_data() { addSignals(); }

    void unsavedEditsGoToTheRecoveryCopy()
    {
        QFETCH(int, signal);
        QTemporaryDir files;
        const QString original = files.filePath(QStringLiteral("Klänge.sbf"));
        QVERIFY(fixture::writeFile(original, fixture::archive({{100}, {40}, {250}})));
        const fixture::Bytes edited = fixture::archive({{250}, {100}});
        const QString copyFolder =
            QFile::decodeName(QByteArray::fromStdString(sbf::recoveryFolder())) + QStringLiteral("/copy-left");
        QVERIFY(QDir().mkpath(copyFolder));
        QVERIFY(fixture::writeFile(copyFolder + QStringLiteral("/archive.sbf"), edited));
        sbf::RecoveryRecord record{QFile::encodeName(original).toStdString(),
                                   sbf::stampFile(QFile::encodeName(original).toStdString()), 1000, 2, 2, {}};
        const std::string text = sbf::formatRecord(record);
        QVERIFY(fixture::writeFile(copyFolder + QStringLiteral("/record"), fixture::Bytes(text.begin(), text.end())));

        QProcess editor;
        QVERIFY2(startEditor(editor, {QStringLiteral("--recover")}, signal),
                 "the editor never set up its signal handlers");
        // The list comes first, then the window, which takes the copy over
        // once it shows.
        QVERIFY(editor.bytesAvailable() > 0 || editor.waitForReadyRead(30000));
        QVERIFY2(editor.readAllStandardOutput().startsWith("1. " + QFile::encodeName(original)),
                 "--recover did not list the copy");
        QThread::msleep(1500);

        QElapsedTimer ending;
        ending.start();
        ::kill(static_cast<pid_t>(editor.processId()), signal);
        const bool finished = editor.waitForFinished(5000);
        if (!finished)
            editor.kill();
        QVERIFY2(finished, "the editor with unsaved edits went on running after the signal");
        // At once, not after a wait of its own; a sanitized editor's exit
        // also scans its whole heap for leaks.
#ifdef SBF_SANITIZED
        constexpr qint64 kAtOnce = 3000;
#else
        constexpr qint64 kAtOnce = 1000;
#endif
        QVERIFY2(ending.elapsed() < kAtOnce, qPrintable(QStringLiteral("took %1 ms").arg(ending.elapsed())));
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), 0);

        const auto copies = sbf::findRecoveryCopies(sbf::recoveryFolder());
        QCOMPARE(copies.size(), std::size_t{1});
        QCOMPARE(copies.front().record.original, record.original);
        const std::string kept = sbf::recoveryArchivePath(copies.front().folder);
        QCOMPARE(fixture::readFile(QFile::decodeName(QByteArray::fromStdString(kept))), edited);
        QCOMPARE(fixture::readFile(original), fixture::archive({{100}, {40}, {250}}));
    }

private:
    std::unique_ptr<QTemporaryDir> state_;
};

QTEST_GUILESS_MAIN(SignalExitTest)
#include "signal_exit_test.moc"
