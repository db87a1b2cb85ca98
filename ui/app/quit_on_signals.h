#pragma once
// SIGTERM, SIGINT and SIGHUP (a session ending, kill, Ctrl+C in the
// terminal, the terminal closing) close the windows, from Qt's event loop
// rather than from the signal handler, where almost nothing is safe to call.
// Whoever keeps unsaved edits hears of it first (ending), while the windows
// are still up.
#include <QObject>

class QSocketNotifier;

namespace SBFManager {

class QuitOnSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; one instance at a time.
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

signals:
    void ending();

private:
    void onSignal();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace SBFManager
