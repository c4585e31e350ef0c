#pragma once
// System helpers the controls, the shell and the scripts call: processes,
// the local address, the desktop's default programs, hints, forms by name,
// font styles, role lists and the rich-text editor's language.

#include <QFlags>
#include <QString>
#include <QStringList>

class QFont;
class QLocale;
class QWidget;

namespace kestro {

// Ends (SIGKILL) every process whose executable name, as a file name or as
// the whole path, equals exeFileName ignoring the case of a-z only. Returns
// the outcome of the last attempt (non-zero for success), 0 when none matched.
int KillTask(const QString& exeFileName);

// The first IPv4 address of an interface that is up and not loopback
// (127.0.1.1 of /etc/hosts is no answer); "No. IP Address" when there is none.
QString GetIPAddress();

// The desktop file id of the default program for a MIME type (the XDG
// mimeapps.list defaults, then any installed program that declares the
// type); empty when there is none.
QString DefaultApplicationFor(const QString& mimeType);

// True for the spreadsheet automation ids ("Excel.Application",
// "com.sun.star.ServiceManager") exactly when the desktop has a default
// program for .xlsx files; false for every other id.
bool ProgIDExists(const QString& progId);

// Shows `msg` in the shell's balloon hint (a tooltip before the shell
// exists) for hideAfter milliseconds: at the screen point
// (x, y) for no control or a window; otherwise pointing at the control (or
// at (x, y) when given), after switching a tab page to it and focusing it.
void ShowHint(QWidget* ctrl, const QString& msg, int x = -1, int y = -1, int hideAfter = 2000);

// The first top-level window whose objectName is exactly `name`.
QWidget* FindFormByName(const QString& name);

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

// Bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strike-out.
TFontStyles IntToFontStyles(int value);
void ApplyFontStyles(QFont& font, TFontStyles styles);

using TArrayOfRoles = QStringList;
// Split at every comma, nothing trimmed; the empty text gives no element.
TArrayOfRoles StrToArrayOfRoles(const QString& text);

// The rich-text editor's language for a Windows language identifier, and
// for the user's locale.
QString RichViewLanguageFor(int langId);
int LanguageIdOf(const QLocale& locale);
QString GetRichViewLanguage();

} // namespace kestro
