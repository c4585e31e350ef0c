#pragma once
// The main window's HTTP client `IdHTTP` and its TLS handler
// `IdSSLIOHandlerSocketOpenSSL`, named children of the window so that scripts
// reach them as its members; the script's web functions use them.

class QWidget;

namespace kestro {

class TIdHTTP;

// Creates them on the main window, once; nothing is loaded until a request.
void createNetComponents(QWidget* mainWindow);
// Takes the headers, the trusted CA file and the bounds of every exchange
// from the settings now in use.
void applyNetSettings();
// The main window's client (null before it made it).
TIdHTTP* mainHttpClient();

} // namespace kestro
