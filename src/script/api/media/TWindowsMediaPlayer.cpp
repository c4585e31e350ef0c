/*
 * Drives a Qt widget that plays one medium or an .m3u playlist through a media::Player, which is
 * created the first time one is needed. setUrl either loads the URL directly or reads the playlist
 * and loads its first entry. load waits for the medium, then starts playback, and throws a script
 * error if that fails. Transport calls set the player's rate, the reverse flag and a timer that
 * steps the position backwards. playState folds these and the player's status into the numbers
 * scripts compare with. At the end of one playlist entry, the next entry is loaded from the event
 * loop.
 */
#include "script/api/media/TWindowsMediaPlayer.h"

#include "platform/pascal/Engine.h"
#include "script/api/media/MediaModuleLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>

namespace kestro {

using media::Player;

namespace {

constexpr double kFastRate = 5.0;
// Each tick of the reverse timer moves back this step times kFastRate, so 500 ms every 100 ms.
constexpr int kReverseStepMs = 100; // five times the speed, backwards

// Script button codes are bit values: left 1, right 2, middle 4, and any other button 0.
int buttonNumber(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int shiftNumber(Qt::KeyboardModifiers m)
{
    // The modifiers are or-ed as bits, so Shift with Alt gives 1 | 4 = 5.
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

// The entries of an .m3u playlist, relative ones against its folder.
QStringList readPlaylist(const QString& path)
{
    QFile f(path);
    QStringList entries;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    // Relative entries are resolved against the playlist's own folder, not the working directory.
    const QDir folder = QFileInfo(path).absoluteDir();
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        // Blank lines and #-lines such as #EXTM3U are skipped.
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QUrl url(line);
        // A scheme of two or more letters, such as http, keeps the line as it is. A one-letter
        // scheme, as a drive letter parses, does not count; that line is kept only if QDir calls
        // it absolute. So "song.mp3" becomes the folder path joined with song.mp3.
        entries << (url.scheme().size() > 1 || QDir::isAbsolutePath(line) ? line : folder.filePath(line));
    }
    return entries;
}

[[noreturn]] void fail(const QString& text)
{
    throw pascal::ScriptError(QStringLiteral("Exception"), text);
}

} // namespace

QString positionText(double seconds)
{
    // Fractions are cut off and negatives clamp to 0. 3725 s gives h 1, m 2, s 5, so "1:02:05";
    // 125 s gives "02:05".
    const qint64 total = qMax<qint64>(0, qint64(seconds));
    const qint64 h = total / 3600, m = total / 60 % 60, s = total % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

TWindowsMediaPlayer::TWindowsMediaPlayer(QWidget* parent) : QWidget(parent)
{
    reverseTimer_.setInterval(kReverseStepMs);
    // The timer only runs between FastReverse and the next transport call or the start of the
    // medium.
    connect(&reverseTimer_, &QTimer::timeout, this, [this] { stepBack(); });
}

TWindowsMediaPlayer::~TWindowsMediaPlayer() = default;

void TWindowsMediaPlayer::ensurePlayer()
{
    // The player is kept once made, so a volume set before any medium still holds when one is
    // loaded.
    if (!player_)
        player_ = api::newMediaPlayer(this);
}

void TWindowsMediaPlayer::setUrl(const QString& url)
{
    // url_ and the cleared playlist are stored before any check, so URL reads back the new value
    // even when loading throws.
    url_ = url;
    playlist_.clear();
    entry_ = -1;
    if (url.isEmpty()) {
        // An empty URL unloads the current medium without creating a player.
        if (player_)
            player_->setSource(QUrl());
        return;
    }
    const QUrl u = api::mediaUrl(url);
    if (u.isLocalFile() && u.toLocalFile().endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive)) {
        // The file is checked before reading, because readPlaylist returns an empty list both for
        // an unreadable file and for one with no entries.
        if (!QFileInfo(u.toLocalFile()).isFile())
            fail(QStringLiteral("The medium \"%1\" does not exist.").arg(url));
        playlist_ = readPlaylist(u.toLocalFile());
        if (playlist_.isEmpty())
            fail(QStringLiteral("The playlist \"%1\" names no medium.").arg(url));
        entry_ = 0;
        load(playlist_.first());
        return;
    }
    load(url);
}

void TWindowsMediaPlayer::load(const QString& entry)
{
    ensurePlayer();
    // A reverse scan and a fast rate left over from the previous medium are dropped before the new
    // source is set.
    reverseTimer_.stop();
    reverse_ = false;
    played_ = false;
    player_->setRate(1.0);
    player_->setSource(api::mediaUrl(entry));
    // The video surface is sized to the widget now; resizeEvent keeps it in step later.
    player_->video(this)->setGeometry(rect());
    if (const QString error = api::waitForMedium(*player_, entry); !error.isEmpty()) {
        // The failed source is unset so that playState reports Undefined rather than a half-loaded
        // medium.
        player_->setSource(QUrl());
        fail(error);
    }
    Play();
}

void TWindowsMediaPlayer::Play()
{
    if (!player_)
        return;
    // Play also ends a reverse scan and a fast forward at normal rate.
    reverseTimer_.stop();
    reverse_ = false;
    player_->setRate(1.0);
    played_ = true;
    player_->play();
}

void TWindowsMediaPlayer::Pause()
{
    // Pausing stops the reverse steps but leaves reverse_ set, so playState still reports
    // ScanReverse.
    reverseTimer_.stop();
    if (player_)
        player_->pause();
}

void TWindowsMediaPlayer::Stop()
{
    reverseTimer_.stop();
    reverse_ = false;
    if (player_) {
        player_->setRate(1.0);
        player_->stop();
    }
}

void TWindowsMediaPlayer::FastForward()
{
    if (!player_)
        return;
    reverseTimer_.stop();
    reverse_ = false;
    player_->setRate(kFastRate);
    played_ = true;
    player_->play();
}

void TWindowsMediaPlayer::FastReverse()
{
    if (!player_)
        return;
    // played backwards by steps: decoders only run forwards
    player_->pause();
    player_->setRate(1.0);
    reverse_ = true;
    played_ = true;
    reverseTimer_.start();
}

void TWindowsMediaPlayer::stepBack()
{
    if (!player_)
        return;
    // From 3000 ms one step lands at 2500 ms. Reaching 0 or below seeks to the start and stops.
    const qint64 at = player_->position() - qint64(kReverseStepMs * kFastRate);
    if (at <= 0) {
        player_->setPosition(0);
        Stop();
        return;
    }
    player_->setPosition(at);
}

void TWindowsMediaPlayer::Next()
{
    // entry_ is -1 without a playlist, so Next and Previous do nothing for a single medium, and
    // nothing at either end of the list.
    if (entry_ >= 0 && entry_ + 1 < playlist_.size())
        load(playlist_[++entry_]);
}

void TWindowsMediaPlayer::Previous()
{
    if (entry_ > 0)
        load(playlist_[--entry_]);
}

void TWindowsMediaPlayer::Set_Volume(int volume)
{
    ensurePlayer();
    player_->setVolume(volume);
}

double TWindowsMediaPlayer::currentPosition() const
{
    return player_ ? player_->position() / 1000.0 : 0.0;
}

void TWindowsMediaPlayer::setCurrentPosition(double seconds)
{
    // Negative seconds clamp to the start; 2.5 s becomes 2500 ms.
    if (player_)
        player_->setPosition(qint64(qMax(0.0, seconds) * 1000));
}

QString TWindowsMediaPlayer::currentPositionString() const
{
    return positionText(currentPosition());
}

int TWindowsMediaPlayer::playState() const
{
    // Checks run in order: a reverse scan is reported before end of media, and a playing player
    // above rate 1 counts as ScanForward.
    if (!player_ || player_->source().isEmpty())
        return Undefined;
    if (reverse_)
        return ScanReverse;
    if (player_->status() == Player::Status::EndOfMedia)
        return MediaEnded;
    switch (player_->state()) {
    case Player::State::Playing: return player_->rate() > 1.0 ? ScanForward : Playing;
    case Player::State::Paused: return Paused;
    // A player that is neither playing nor paused is Stopped once anything played since the load,
    // otherwise Ready.
    default: return played_ ? Stopped : Ready;
    }
}

void TWindowsMediaPlayer::playerChanged()
{
    // a playlist goes on with its next entry
    if (player_ && player_->status() == Player::Status::EndOfMedia && entry_ >= 0 && entry_ + 1 < playlist_.size()) {
        // Queued so that Next, which waits for the new medium, runs after the listener callback
        // has returned.
        QMetaObject::invokeMethod(this, [this] {
            try {
                // A std::exception thrown while loading the next entry is swallowed, since nothing
                // can receive it from the event loop.
                Next();
            } catch (const std::exception&) {
                // an entry that cannot be played ends the list
            }
        }, Qt::QueuedConnection);
    }
}

void TWindowsMediaPlayer::mousePressEvent(QMouseEvent* e)
{
    // Positions are widget coordinates cut to whole pixels; the event still goes on to QWidget.
    emit OnClick(buttonNumber(e->button()), shiftNumber(e->modifiers()), int(e->position().x()), int(e->position().y()));
    QWidget::mousePressEvent(e);
}

void TWindowsMediaPlayer::mouseDoubleClickEvent(QMouseEvent* e)
{
    emit OnDoubleClick(buttonNumber(e->button()), shiftNumber(e->modifiers()), int(e->position().x()),
                       int(e->position().y()));
    QWidget::mouseDoubleClickEvent(e);
}

void TWindowsMediaPlayer::resizeEvent(QResizeEvent* e)
{
    // Without a player there is no video surface to resize yet.
    if (player_)
        player_->video(this)->setGeometry(rect());
    QWidget::resizeEvent(e);
}

} // namespace kestro
