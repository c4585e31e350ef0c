#pragma once
// What the media module (libkestro_media.so, on Qt Multimedia) offers the
// program: one player per object, plain virtual calls both ways, so that the
// program never links the multimedia libraries and start-up never loads them.

#include <QString>
#include <QUrl>

class QWidget;

namespace kestro::media {

// Told when the player's state, media status or error changes.
class PlayerListener {
public:
    virtual ~PlayerListener() = default;
    virtual void playerChanged() = 0;
};

class Player {
public:
    enum class State { Stopped, Playing, Paused };
    enum class Status { NoMedia, Loading, Loaded, Stalled, Buffering, Buffered, EndOfMedia, Invalid };

    virtual ~Player() = default;
    virtual void setSource(const QUrl& url) = 0;
    virtual QUrl source() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual State state() const = 0;
    virtual Status status() const = 0;
    // Empty while nothing has failed.
    virtual QString errorText() const = 0;
    virtual qint64 position() const = 0; // milliseconds
    virtual void setPosition(qint64 ms) = 0;
    virtual qint64 duration() const = 0;
    virtual void setRate(double rate) = 0;
    virtual double rate() const = 0;
    virtual void setVolume(int percent) = 0;
    // The widget showing the video, made on the first call.
    virtual QWidget* video(QWidget* parent) = 0;
};

inline constexpr const char* kModule = "media";
inline constexpr const char* kCreatePlayer = "kestro_media_create_player";
// The factory: a new player telling `listener` (may be null) of its changes.
using CreatePlayer = Player*(PlayerListener* listener);

} // namespace kestro::media
