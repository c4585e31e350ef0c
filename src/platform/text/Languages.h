#pragma once
// Windows language identifiers, which scripts and the messages use, for a
// locale; and the rich-text editor's language name for one.

#include <QString>

class QLocale;

namespace kestro {

// The rich-text editor's language for a Windows language identifier, and
// for the user's locale.
QString RichViewLanguageFor(int langId);
int LanguageIdOf(const QLocale& locale);
QString GetRichViewLanguage();

} // namespace kestro
