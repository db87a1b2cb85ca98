// The real editor, run as a child process, ends cleanly on SIGTERM and
// SIGINT: the window closes as on File, Exit and the program exits with 0.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <csignal>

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

} // namespace

class SignalExitTest : public QObject {
    Q_OBJECT

private slots:
    void endsCleanly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int{SIGTERM};
        QTest::newRow("SIGINT") << int{SIGINT};
    }

    void endsCleanly()
    {
        QFETCH(int, signal);
        QProcess editor;
        editor.setProcessChannelMode(QProcess::ForwardedChannels);
        editor.start(QStringLiteral(SBFMANAGER_PATH), {});
        QVERIFY(editor.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (!catches(editor.processId(), signal) && editor.state() == QProcess::Running && waited.elapsed() < 60000)
            QThread::msleep(20);
        QVERIFY2(catches(editor.processId(), signal), "the editor never set up its signal handlers");

        ::kill(static_cast<pid_t>(editor.processId()), signal);
        const bool finished = editor.waitForFinished(30000);
        if (!finished)
            editor.kill();
        QVERIFY2(finished, "the editor went on running after the signal");
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(editor.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(SignalExitTest)
#include "signal_exit_test.moc"
