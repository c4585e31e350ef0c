// The media module: players on Qt Multimedia behind the interface of
// MediaModule.h.

#include "platform/media/MediaModule.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>
#include <QVideoWidget>

namespace kestro::media {

namespace {

class QtPlayer final : public Player {
public:
    explicit QtPlayer(PlayerListener* listener) : listener_(listener)
    {
        // Qt 6's QMediaPlayer makes no sound without an audio output, and setVolume works through
        // audio_, so the two are tied here once.
        player_.setAudioOutput(&audio_);
        QObject::connect(&player_, &QMediaPlayer::playbackStateChanged, [this] { changed(); });
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, [this] { changed(); });
        // An empty Qt error text is replaced by a fixed message, so errorText() is non-empty after
        // any failure; only setSource clears it again.
        QObject::connect(&player_, &QMediaPlayer::errorOccurred, [this](QMediaPlayer::Error e, const QString& text) {
            if (e != QMediaPlayer::NoError)
                error_ = text.isEmpty() ? QStringLiteral("The medium cannot be played.") : text;
            changed();
        });
    }
    ~QtPlayer() override
    {
        // Nulled first: stop() below may emit playbackStateChanged, and changed() then skips the
        // listener instead of calling it during destruction.
        listener_ = nullptr;
        player_.stop();
        // video_ is a QPointer: if the parent already deleted the widget, data() is null and the
        // delete does nothing.
        delete video_.data();
    }

    void setSource(const QUrl& url) override
    {
        error_.clear();
        player_.setSource(url);
    }
    QUrl source() const override { return player_.source(); }
    void play() override { player_.play(); }
    void pause() override { player_.pause(); }
    void stop() override { player_.stop(); }
    State state() const override
    {
        switch (player_.playbackState()) {
        case QMediaPlayer::PlayingState: return State::Playing;
        case QMediaPlayer::PausedState: return State::Paused;
        // Covers QMediaPlayer::StoppedState.
        default: return State::Stopped;
        }
    }
    // The cast relies on Status listing the same eight values in the same order as
    // QMediaPlayer::MediaStatus.
    Status status() const override { return Status(int(player_.mediaStatus())); }
    QString errorText() const override { return error_; }
    qint64 position() const override { return player_.position(); }
    void setPosition(qint64 ms) override { player_.setPosition(ms); }
    qint64 duration() const override { return player_.duration(); }
    void setRate(double rate) override { player_.setPlaybackRate(rate); }
    double rate() const override { return player_.playbackRate(); }
    // Percent is clamped, then scaled: 40 gives 0.4, and 150 gives 1.0.
    void setVolume(int percent) override { audio_.setVolume(float(qBound(0, percent, 100)) / 100.0f); }
    // One widget per player: the first call makes it and connects it as the video output, and
    // later calls with another parent move the same widget.
    QWidget* video(QWidget* parent) override
    {
        if (!video_) {
            video_ = new QVideoWidget(parent);
            player_.setVideoOutput(video_.data());
        } else if (video_->parentWidget() != parent) {
            video_->setParent(parent);
        }
        return video_.data();
    }

private:
    void changed()
    {
        if (listener_)
            listener_->playerChanged();
    }

    PlayerListener* listener_;
    QMediaPlayer player_;
    QAudioOutput audio_;
    QPointer<QVideoWidget> video_;
    QString error_;
};

} // namespace

} // namespace kestro::media

extern "C" __attribute__((visibility("default"))) kestro::media::Player* kestro_media_create_player(
    kestro::media::PlayerListener* listener)
{
    // The caller owns the player and deletes it through Player's virtual destructor.
    return new kestro::media::QtPlayer(listener);
}
