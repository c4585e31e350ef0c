#pragma once
// The embedded media player control: `URL` loads a medium (or an .m3u
// playlist) and plays it; the transport calls and the play state follow the
// control scripts know. Playback runs on Qt Multimedia through the media
// module, opened when the first medium is set.

#include "platform/media/MediaModule.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace kestro {

namespace api {
class Members;
void windowsMediaPlayerMembers(Members& c);
} // namespace api

class TWindowsMediaPlayer : public QWidget, private media::PlayerListener {
    Q_OBJECT
    Q_PROPERTY(QString URL READ url WRITE setUrl)
public:
    // The play states scripts compare with.
    enum PlayState { Undefined = 0, Stopped = 1, Paused = 2, Playing = 3, ScanForward = 4, ScanReverse = 5,
                     MediaEnded = 8, Ready = 10 };

    explicit TWindowsMediaPlayer(QWidget* parent = nullptr);
    ~TWindowsMediaPlayer() override;

    QString url() const { return url_; }
    // Loads and plays; throws the script error when the medium is missing
    // or cannot be played.
    void setUrl(const QString& url);

    void Play();
    void Pause();
    void Stop();
    void FastForward();
    void FastReverse();
    void Next();
    void Previous();
    void Set_Volume(int volume);
    double currentPosition() const; // seconds
    void setCurrentPosition(double seconds);
    QString currentPositionString() const;
    int playState() const;

signals:
    void OnClick(int button, int shift, int x, int y);
    void OnDoubleClick(int button, int shift, int x, int y);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void playerChanged() override;
    void load(const QString& entry);
    void ensurePlayer();
    void stepBack();

    std::unique_ptr<media::Player> player_;
    QString url_;
    QStringList playlist_; // the entries of an .m3u URL
    int entry_ = -1;
    bool reverse_ = false;
    bool played_ = false;
    QTimer reverseTimer_;
};

// "mm:ss", or "h:mm:ss" from one hour on.
QString positionText(double seconds);

} // namespace kestro
