#pragma once
// The Play button shows when a sound plays: held down, and named so for
// screen readers, until the sound ends or is stopped. It stays a push
// button (a checkable one would read as a check box).
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QPushButton;

namespace SBFManager {

class PlayButtonState : public QObject {
    Q_OBJECT

public:
    // playing tells whether a sound is still heard.
    PlayButtonState(QPushButton* button, std::function<bool()> playing, QObject* parent = nullptr);

    // After a play starts: shows it, and watches for its end.
    void watch();
    // Shows what plays now.
    void refresh();

private:
    QPushButton* button_;
    std::function<bool()> playing_;
    QString idleName_;
    QTimer poll_;
};

} // namespace SBFManager
