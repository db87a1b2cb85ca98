#pragma once
// A play button shows when its sound plays: held down, and named so for
// screen readers, until the sound ends or is stopped. It stays a push
// button (a checkable one would read as a check box). The main window's Play
// button and the play buttons of its modal dialogs show it alike.
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QAbstractButton;

namespace SBFManager {

class PlayButtonState : public QObject {
    Q_OBJECT

public:
    // playing tells whether the button's sound is still heard; playingName
    // is the button's name meanwhile ("Playing Sample" when empty).
    PlayButtonState(QAbstractButton* button, std::function<bool()> playing, QObject* parent = nullptr,
                    const QString& playingName = {});

    // After a play starts: shows it, and watches for its end.
    void watch();
    // Shows what plays now.
    void refresh();

private:
    QAbstractButton* button_;
    std::function<bool()> playing_;
    QString idleName_;
    QString playingName_;
    QTimer poll_;
};

} // namespace SBFManager
