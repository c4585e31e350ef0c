#pragma once
// The media module opened on first use, and the wait for a medium to load.

#include "platform/media/MediaModule.h"

#include <memory>

namespace kestro::api {

// A new player of the media module; a script error when the module is missing.
std::unique_ptr<media::Player> newMediaPlayer(media::PlayerListener* listener);
// The medium a URL or file name names: a local path unless it has a scheme.
QUrl mediaUrl(const QString& name);
// Waits (at most a few seconds, events running) until the player has loaded
// its medium or failed; empty, or why it cannot be played.
QString waitForMedium(media::Player& player, const QString& name);

} // namespace kestro::api
