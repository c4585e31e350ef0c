#pragma once
// System helpers the controls, the shell and the scripts call: processes,
// the local address, the desktop's default programs, hints, forms by name,
// font styles, role lists and the rich-text editor's language.

#include <QByteArray>
#include <QFlags>
#include <QList>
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

// A network interface as the system lists it: its name and hardware address.
struct NetInterface {
    QString name;
    QByteArray hardwareAddress;
};

// A network adapter as scripts list them.
struct NetAdapter {
    QString mac;          // "AA-BB-CC-DD-EE-FF"; empty without a hardware address
    QString friendlyName; // the interface name
    QString description;  // the device's driver, else the interface name
    int type = 0;         // 6 Ethernet, 71 wireless, 144 FireWire
};

// "Ethernet Network Adapter", "Wireless Network Adapter", "FireWire Network
// Adapter"; empty for other types.
QString NetAdapterTypeName(int type);

// The Ethernet, wireless and FireWire adapters among `interfaces`, in their
// order, their kind and driver read from `sysClassNet` (<name>/type,
// <name>/wireless or <name>/phy80211, <name>/device/driver); loopback and
// other kinds are left out.
QList<NetAdapter> NetAdaptersOf(const QList<NetInterface>& interfaces,
                                const QString& sysClassNet = QStringLiteral("/sys/class/net"));

// The machine's adapters (getifaddrs); false when the system gives no
// interface list.
bool NetAdapters(QList<NetAdapter>& adapters);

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
