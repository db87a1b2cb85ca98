#pragma once
// Holds back the user's clicks and keys from one window while a task runs
// inside one of its handlers and lets events through for its progress: a
// click or key handled mid-task would act on what the task is reading.
// The task's own dialogs, windows of their own, still take input.
#include <QObject>

class QWidget;

namespace SBFManager {

class InputPause : public QObject {
public:
    explicit InputPause(QWidget* window);
    ~InputPause() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
};

} // namespace SBFManager
