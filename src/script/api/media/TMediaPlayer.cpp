/*
 * Drives a media::Player for the player widget that scripts see. The player is created on the
 * first Open, and opened_ records whether a medium loaded; the getters, Pause and Stop touch the
 * player only when it did. Each command first calls begin, which settles a Play still pending and,
 * when Notify is set, uses it up. A Play keeps pending_ set until playerChanged sees end of media
 * or a failure, while other commands complete at once. complete posts OnNotify through the event
 * loop, and placeVideo puts the video widget into the display, or into this widget, at the chosen
 * rectangle.
 */
#include "script/api/media/TMediaPlayer.h"

#include "script/api/media/MediaModuleLoader.h"
#include "shell/ShellGlobals.h"
#include "shell/TfrmMainKestro.h"

namespace kestro {

using media::Player;

TMediaPlayer::TMediaPlayer(QWidget* parent) : QWidget(parent)
{
    hide();
}

TMediaPlayer::~TMediaPlayer() = default;

TMediaPlayer* TMediaPlayer::main()
{
    // Kept in a QPointer, which becomes null when that player is deleted, so the next call makes a
    // new one.
    static QPointer<TMediaPlayer> orphan; // without a main window (tools, tests)
    QWidget* owner = frmMainKestro;
    if (owner) {
        // Only a direct child named MediaPlayer of the main window counts; without one, a new one
        // is made under that window.
        if (auto* p = owner->findChild<TMediaPlayer*>(QStringLiteral("MediaPlayer"), Qt::FindDirectChildrenOnly))
            return p;
    } else if (orphan) {
        return orphan;
    }
    auto* p = new TMediaPlayer(owner);
    p->setObjectName(QStringLiteral("MediaPlayer"));
    if (!owner)
        orphan = p;
    return p;
}

void TMediaPlayer::setDisplay(QWidget* w)
{
    display_ = w;
    placeVideo();
}

int TMediaPlayer::mode() const
{
    // Before a successful Open the mode is mpNotReady.
    if (!player_ || !opened_)
        return mpNotReady;
    switch (player_->state()) {
    case Player::State::Playing: return mpPlaying;
    case Player::State::Paused: return mpPaused;
    default: return mpStopped;
    }
}

int TMediaPlayer::position() const
{
    return player_ && opened_ ? int(player_->position()) : 0;
}

void TMediaPlayer::setPosition(int ms)
{
    if (player_ && opened_)
        player_->setPosition(qMax(0, ms));
}

int TMediaPlayer::length() const
{
    return player_ && opened_ ? int(player_->duration()) : 0;
}

void TMediaPlayer::begin(Command c)
{
    if (pending_) // the Play still waiting is overtaken
        complete(c == Command::Stop || c == Command::Close ? nvAborted : nvSuperseded);
    if (!notify_)
        return;
    // Notify is used up here, so it covers one command only.
    notify_ = false;
    if (c == Command::Play)
        pending_ = true;
    else
        complete(nvSuccessful);
}

void TMediaPlayer::complete(NotifyValue v)
{
    pending_ = false;
    // delivered from the event loop, as the command's own call has returned
    QMetaObject::invokeMethod(this, [this, v] {
        notifyValue_ = v;
        emit OnNotify();
    }, Qt::QueuedConnection);
}

void TMediaPlayer::playerChanged()
{
    // Only a pending Play reacts to the player's changes.
    if (!pending_ || !player_)
        return;
    if (!player_->errorText().isEmpty() || player_->status() == Player::Status::Invalid)
        complete(nvFailure);
    else if (player_->status() == Player::Status::EndOfMedia)
        complete(nvSuccessful);
}

void TMediaPlayer::placeVideo()
{
    // Nothing is placed until a player exists and either a display or a rectangle has been given.
    if (!player_ || (!display_ && displayRect_.isNull()))
        return;
    QWidget* video = player_->video(display_ ? display_.data() : this);
    if (!displayRect_.isNull())
        video->setGeometry(displayRect_);
    else
        video->setGeometry(video->parentWidget()->rect());
    video->show();
}

QString TMediaPlayer::Open()
{
    begin(Command::Open);
    if (!player_)
        player_ = api::newMediaPlayer(this);
    player_->setSource(api::mediaUrl(fileName_));
    opened_ = true;
    // An empty file name is an error straight away, without any wait.
    QString error = fileName_.isEmpty() ? QStringLiteral("No medium is named.") : api::waitForMedium(*player_, fileName_);
    if (!error.isEmpty()) {
        opened_ = false;
        // On failure the source is cleared and opened_ is reset.
        player_->setSource(QUrl());
    }
    placeVideo();
    return error;
}

QString TMediaPlayer::Play()
{
    if (!opened_) {
        // The implicit Open runs with Notify switched off, so its begin does not use up the flag.
        // After a successful Open the flag is restored, and it covers the Play.
        const bool notify = notify_;
        notify_ = false;
        if (QString error = Open(); !error.isEmpty())
            return error;
        notify_ = notify;
    }
    begin(Command::Play);
    player_->play();
    return {};
}

QString TMediaPlayer::PlayFile(const QString& fileName)
{
    fileName_ = fileName;
    // Resetting opened_ makes Play open the new name.
    opened_ = false;
    return Play();
}

QString TMediaPlayer::Pause()
{
    begin(Command::Pause);
    if (player_ && opened_)
        player_->pause();
    return {};
}

QString TMediaPlayer::Stop()
{
    begin(Command::Stop);
    if (player_ && opened_)
        player_->stop();
    return {};
}

QString TMediaPlayer::Close()
{
    begin(Command::Close);
    if (player_) {
        player_->stop();
        player_->setSource(QUrl());
    }
    opened_ = false;
    return {};
}

void TMediaPlayer::DisplayRect(int left, int top, int width, int height)
{
    displayRect_ = QRect(left, top, width, height);
    placeVideo();
}

} // namespace kestro
