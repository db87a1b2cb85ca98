#include "play_button_state.h"

#include <QGuiApplication>
#include <QPushButton>

namespace SBFManager {
namespace {

// Often enough that the button comes up with the sound's end.
constexpr int kPollMs = 50;

} // namespace

PlayButtonState::PlayButtonState(QPushButton* button, std::function<bool()> playing, QObject* parent)
    : QObject(parent), button_(button), playing_(std::move(playing)), idleName_(button->accessibleName())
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
    button_->setAccessibleName(playing ? tr("Playing Sample") : idleName_);
}

} // namespace SBFManager
