#pragma once
// The keyboard layouts of the desktop as language numbers (the low byte of
// a language identifier: 9 English, 25 Russian). On X11 they are the XKB
// groups (libX11, opened on first use); where the desktop offers no such
// control (Wayland, offscreen) nothing can be switched and the current
// layout is the input locale's language.

#include <QString>

namespace kestro::api {

// The language of the active layout.
int keyboardLayout();
// Activates every layout of `language` in list order; the last activation's
// success, false (nothing changed) when no layout has that language.
bool changeKeyboardLayout(int language);

// The language of an XKB layout name ("us", "ru", "fr(azerty)", "ara");
// 0 for a name that names no country or language.
int languageOfLayout(const QString& layout);

} // namespace kestro::api
