#pragma once
// SIGTERM and SIGINT (a session ending, kill, Ctrl+C in the terminal) close
// the windows as File, Exit does, from Qt's event loop rather than from the
// signal handler, where almost nothing is safe to call.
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

private:
    void onSignal();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace SBFManager
