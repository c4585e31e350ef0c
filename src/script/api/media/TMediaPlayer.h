#pragma once
// The media player scripts reach: the main window's hidden `MediaPlayer`
// and players scripts make. Commands run on Qt Multimedia through the media
// module, opened with the first command. `Notify` covers the next command:
// when that completes, is superseded by another, aborted by Stop or Close, or
// fails, OnNotify fires once with `NotifyValue` saying which.

#include "platform/media/MediaModule.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace kestro {

namespace api {
class Members;
void mediaPlayerMembers(Members& c);
} // namespace api

class TMediaPlayer : public QWidget, private media::PlayerListener {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ fileName WRITE setFileName)
    Q_PROPERTY(int DeviceType READ deviceType WRITE setDeviceType)
    Q_PROPERTY(QWidget* Display READ display WRITE setDisplay)
    Q_PROPERTY(int Mode READ mode)
    Q_PROPERTY(int Position READ position WRITE setPosition)
    Q_PROPERTY(int Length READ length)
public:
    // The TMPModes and TMPNotifyValues ordinals.
    enum Mode { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
    enum NotifyValue { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

    explicit TMediaPlayer(QWidget* parent = nullptr);
    ~TMediaPlayer() override;

    // The main window's player (made hidden on first use).
    static TMediaPlayer* main();

    QString fileName() const { return fileName_; }
    void setFileName(const QString& name) { fileName_ = name; }
    int deviceType() const { return deviceType_; }
    void setDeviceType(int t) { deviceType_ = t; }
    QWidget* display() const { return display_.data(); }
    void setDisplay(QWidget* w);
    int mode() const;
    int position() const;
    void setPosition(int ms);
    int length() const;
    bool notify() const { return notify_; }
    void setNotify(bool on) { notify_ = on; }
    int notifyValue() const { return notifyValue_; }
    // Where the video shows, in the display's coordinates.
    QRect displayRect() const { return displayRect_; }

    // Each answers an error text, empty when it went well.
    QString PlayFile(const QString& fileName);
    QString Open();
    QString Play();
    QString Pause();
    QString Stop();
    QString Close();
    void DisplayRect(int left, int top, int width, int height);

signals:
    void OnNotify();

private:
    enum class Command { Open, Play, Pause, Stop, Close };
    void begin(Command c);
    void complete(NotifyValue v);
    void playerChanged() override;
    void placeVideo();

    std::unique_ptr<media::Player> player_;
    QString fileName_;
    int deviceType_ = 0;
    QPointer<QWidget> display_;
    QRect displayRect_;
    bool notify_ = false;
    int notifyValue_ = nvSuccessful;
    bool opened_ = false;
    bool pending_ = false; // a Play waits for its notification
};

} // namespace kestro
