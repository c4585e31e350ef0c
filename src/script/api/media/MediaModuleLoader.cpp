/*
 * Links script media players to the media module. newMediaPlayer fetches the module's player
 * factory, mediaUrl turns a script's name into a URL, and waitForMedium blocks, with events
 * running, until a loading medium settles. TMediaPlayer::Open uses them in that order: it creates
 * the player once, sets the source, then waits.
 */
#include "script/api/media/MediaModuleLoader.h"

#include "platform/lazy/Module.h"
#include "platform/pascal/Engine.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace kestro::api {

namespace {

// The upper bound on the wait, in milliseconds.
constexpr int kLoadWaitMs = 5000;

} // namespace

std::unique_ptr<media::Player> newMediaPlayer(media::PlayerListener* listener)
{
    QString error;
    // On failure the lookup leaves its reason in error, which becomes part of the script error.
    auto* create = moduleFunction<media::CreatePlayer>(media::kModule, media::kCreatePlayer, &error);
    if (!create)
        throw pascal::ScriptError(QStringLiteral("Exception"), QStringLiteral("Media cannot be played: ") + error);
    // The caller owns the new player.
    return std::unique_ptr<media::Player>(create(listener));
}

QUrl mediaUrl(const QString& name)
{
    const QUrl url(name);
    // "C:/x.wav" parses with a one-letter scheme; a real scheme is longer
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    // A relative name is resolved against the current folder.
    return QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath());
}

QString waitForMedium(media::Player& player, const QString& name)
{
    const QUrl url = player.source();
    // A local file that does not exist is reported at once, without waiting.
    if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isFile())
        return QStringLiteral("The medium \"%1\" does not exist.").arg(name);
    using S = media::Player::Status;
    QElapsedTimer clock;
    clock.start();
    // The loop ends when the medium has loaded, when an error text appears, or after 5000 ms.
    while ((player.status() == S::Loading || player.status() == S::NoMedia) && player.errorText().isEmpty()
           && clock.elapsed() < kLoadWaitMs) {
        // Each pass runs the event loop for up to 20 ms so the player can make progress.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // A medium still loading when the time runs out counts as success, and the answer is empty.
    if (!player.errorText().isEmpty() || player.status() == S::Invalid)
        return QStringLiteral("The medium \"%1\" cannot be played: %2").arg(name, player.errorText());
    return {};
}

} // namespace kestro::api
