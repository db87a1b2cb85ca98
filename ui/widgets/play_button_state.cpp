#include "play_button_state.h"

#include <QGuiApplication>
#include <QAbstractButton>

namespace SBFManager {
namespace {

// Often enough that the button comes up with the sound's end.
constexpr int kPollMs = 50;

} // namespace

PlayButtonState::PlayButtonState(QAbstractButton* button, std::function<bool()> playing, QObject* parent,
                                 const QString& playingName)
    : QObject(parent),
      button_(button),
      playing_(std::move(playing)),
      idleName_(button->accessibleName()),
      playingName_(playingName)
{
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &PlayButtonState::refresh);
}

void PlayButtonState::watch()
{
    refresh();
    if (button_->isDown())
        poll_.start();
}

void PlayButtonState::refresh()
{
    const bool playing = playing_ && playing_();
    if (!playing)
        poll_.stop();
    // A press in progress is the user's: the button shows it as it is.
    if (button_->isDown() != playing && QGuiApplication::mouseButtons() == Qt::NoButton)
        button_->setDown(playing);
    // Asked each time, so that a change of language reaches it.
    const QString playingName = playingName_.isEmpty() ? tr("Playing Sample") : playingName_;
    button_->setAccessibleName(playing ? playingName : idleName_);
}

} // namespace SBFManager
