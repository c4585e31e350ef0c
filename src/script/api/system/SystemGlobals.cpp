// The global functions on the user, the machine and the keyboard; sounds,
// the clipboard, timing and boxes; windows and window messages.

#include "script/api/system/SystemGlobals.h"

#include "database/ShellServices.h"
#include "controls/Hints.h"
#include "platform/text/Languages.h"
#include "platform/desktop/Processes.h"
#include "platform/handles/HandleTable.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "script/api/GlobalFunctions.h"
#include "script/api/system/BoxFlags.h"
#include "script/api/system/KeyboardLayouts.h"
#include "script/api/system/Sounds.h"
#include "script/api/system/WindowMessages.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kestro::api {

namespace {

using pascal::lib::int32;
using pascal::lib::text;
// handle reads argument i as a handle. uint32 reinterprets a script integer's bits as unsigned, so
// -1 becomes 4294967295.
Handle handle(const VariantArray& a, int i) { return pascal::lib::arg(a, i).toHandle(); }
unsigned uint32(const VariantArray& a, int i) { return unsigned(int32(a, i)); }

// ------------------------------------------------------------ user, machine, keyboard

Variant getUserName(VariantArray&)
{
    // sysconf gives -1 when no limit is set, and a 16384-byte buffer is used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? std::size_t(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // A lookup error and an unknown uid both give an empty name.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return Variant(QString());
    return Variant(QString::fromLocal8Bit(found->pw_name));
}

Variant getComputerName(VariantArray&)
{
    char name[256] = {};
    // One byte is held back, so the zero-filled array stays terminated even when the name is
    // truncated.
    if (gethostname(name, sizeof name - 1) != 0)
        return Variant(QString());
    return Variant(computerNameFrom(QString::fromLocal8Bit(name)));
}

// Lang is a low-byte language number; when several layouts match, the last one's activation
// decides the result.
Variant changeKeyboardLayoutFn(VariantArray& a) { return Variant(changeKeyboardLayout(int32(a, 0))); }
Variant getKeyboardLayout(VariantArray&) { return Variant(keyboardLayout()); }

Variant getHardDiskSerial(VariantArray& a)
{
    // Only "C" has a volume: the file system holding "/".
    const QString drive = text(a, 0);
    // An empty argument, or any first letter other than C in either case, gives an empty serial.
    // Only the first character is checked, so "C:" and "c:\" both work.
    if (drive.isEmpty() || drive.at(0).toUpper() != u'C')
        return Variant(QString());
    return Variant(rootVolumeSerial());
}

// The full language identifier of the system locale, whereas GetKeyboardLayout keeps only the low
// byte.
Variant getUserDefaultLangID(VariantArray&) { return Variant(LanguageIdOf(QLocale::system())); }

Variant paramStr(VariantArray& a)
{
    const int index = int32(a, 0);
    // Index 0 is the executable's path. Other indexes read the argument list, and value() gives an
    // empty string for a negative or too large index.
    if (index == 0)
        return Variant(QCoreApplication::applicationFilePath());
    return Variant(QCoreApplication::arguments().value(index));
}

// The number of arguments after the program name, never below 0.
Variant paramCount(VariantArray&) { return Variant(int(qMax(qsizetype(0), QCoreApplication::arguments().size() - 1))); }

// The name is passed in the local 8-bit encoding; an unset variable gives an empty string.
Variant getEnvironmentVariable(VariantArray& a) { return Variant(qEnvironmentVariable(text(a, 0).toLocal8Bit().constData())); }

// KillTask's own result is passed back to the script unchanged.
Variant killTask(VariantArray& a) { return Variant(KillTask(text(a, 0))); }

// ------------------------------------------------------------ sound, clipboard, timing, boxes

Variant messageBeepFn(VariantArray& a) { messageBeep(int32(a, 0)); return Variant(0); }
Variant beepFn(VariantArray& a) { beep(int32(a, 0), int32(a, 1)); return Variant(0); }
Variant playSoundFn(VariantArray& a) { return Variant(playSound(text(a, 0))); }

Variant clipboardSet(VariantArray& a)
{
    // Sets plain text on the default clipboard and returns 0, as the procedures here do.
    QGuiApplication::clipboard()->setText(text(a, 0));
    return Variant(0);
}

Variant clipboardGet(VariantArray&) { return Variant(QGuiApplication::clipboard()->text()); }

Variant sleepFn(VariantArray& a)
{
    // Negative durations are clamped to 0; the calling thread blocks for the whole time.
    std::this_thread::sleep_for(std::chrono::milliseconds(qMax(0, int32(a, 0))));
    return Variant(0);
}

Variant getTickCount(VariantArray&)
{
    timespec t{};
    // CLOCK_BOOTTIME counts from boot, including time spent suspended.
    clock_gettime(CLOCK_BOOTTIME, &t);
    const std::uint64_t ms = std::uint64_t(t.tv_sec) * 1000u + std::uint64_t(t.tv_nsec) / 1000000u;
    // Truncated to 32 bits, so the count wraps about every 49.7 days. It is then widened so the
    // script's cardinal is never negative.
    return Variant(std::int64_t(std::uint32_t(ms)));
}

// A box with the flags' buttons, icon and default, owned by the main window.
int showBox(const QString& text, const QString& caption, int flags, int timeoutMs)
{
    // Flags naming an unknown button set give 0, and no box is shown.
    const std::optional<BoxStyle> style = boxStyle(flags);
    if (!style)
        return 0;
    // Foreground only when both bits are set. MessageBox has them only if the script's flags carry
    // them, while MessageDlgTimeOut always adds them.
    const bool foreground = (flags & kSystemModal) && (flags & kSetForeground);
    // answerId turns the button that Ui::message returns into the script's number, or 0 for a
    // button it does not list.
    return answerId(Ui::message(caption, text, style->icon, style->buttons, shellServices().mainWindow(),
                                style->defaultButton, timeoutMs, foreground));
}

Variant messageDlgTimeOut(VariantArray& a)
{
    // Always a self-closing box raised above other windows; the script's flags still choose the
    // buttons, icon and default button.
    return Variant(showBox(text(a, 0), text(a, 1), int32(a, 2) | kSystemModal | kSetForeground, int32(a, 3)));
}

// No timeout (0), and only the modal bits that the script's own flags carry.
Variant messageBox(VariantArray& a) { return Variant(showBox(text(a, 0), text(a, 1), int32(a, 2), 0)); }

Variant showHint(VariantArray& a)
{
    // nil, a stale handle or a non-control: the hint goes to the screen point
    auto* ctrl = qobject_cast<QWidget*>(HandleTable::instance().object(handle(a, 0)));
    // The optional arguments default to -1, -1 and 2000 ms when the script leaves them out.
    ShowHint(ctrl, text(a, 1), a.size() > 2 ? int32(a, 2) : -1, a.size() > 3 ? int32(a, 3) : -1,
             a.size() > 4 ? int32(a, 4) : 2000);
    return Variant(0);
}

// ------------------------------------------------------------ windows and messages

Variant findWindowFn(VariantArray& a) { return Variant(std::int64_t(findWindow(text(a, 0), text(a, 1)))); }
Variant setParentFn(VariantArray& a) { return Variant(std::int64_t(setParent(handle(a, 0), handle(a, 1)))); }

Variant setWindowPosFn(VariantArray& a)
{
    // Argument 6 is read as unsigned, so the flag bits keep their values whatever sign the script
    // gave.
    return Variant(setWindowPos(handle(a, 0), int32(a, 1), int32(a, 2), int32(a, 3), int32(a, 4), int32(a, 5),
                                uint32(a, 6)));
}

Variant setWindowLongFn(VariantArray& a) { return Variant(setWindowLong(handle(a, 0), int32(a, 1), int32(a, 2))); }
Variant getWindowLongFn(VariantArray& a) { return Variant(getWindowLong(handle(a, 0), int32(a, 1))); }

Variant postMessageFn(VariantArray& a)
{
    // The message number is passed as unsigned; wParam and lParam stay signed 32-bit.
    return Variant(postMessage(handle(a, 0), uint32(a, 1), int32(a, 2), int32(a, 3)));
}

Variant sendMessageFn(VariantArray& a)
{
    return Variant(sendMessage(handle(a, 0), uint32(a, 1), int32(a, 2), int32(a, 3)));
}

Variant releaseCaptureFn(VariantArray&) { return Variant(releaseCapture()); }

Variant getCursorPos(VariantArray& a)
{
    // Global screen coordinates of the pointer.
    const QPoint p = QCursor::pos();
    // The var parameters are written back by position, and any the call did not supply are
    // skipped.
    if (a.size() > 0) a[0] = Variant(p.x());
    if (a.size() > 1) a[1] = Variant(p.y());
    return Variant(0);
}

} // namespace

QString volumeSerialFromUuid(const QString& uuid)
{
    QString hex = uuid;
    // Dashes are removed first, so "ABCD-1234" reads as ABCD1234, which is 2882343476.
    hex.remove(u'-');
    bool ok = false;
    const std::uint32_t serial = hex.left(8).toUInt(&ok, 16);
    // toUInt also fails on a non-hex character. Fewer than 8 digits give an empty result even when
    // they parse.
    return ok && hex.size() >= 8 ? QString::number(serial) : QString();
}

QString rootVolumeSerial(const QString& byUuidDir)
{
    struct stat root{};
    // st_dev of "/" identifies the device holding the root file system, and it is compared with
    // each link's device number.
    if (stat("/", &root) != 0)
        return QString();
    const QDir dir(byUuidDir);
    // QDir::System lets device entries be listed. Name order makes the choice stable when several
    // links match.
    for (const QString& uuid : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        struct stat device{};
        // stat follows the link, and only a block device whose device number equals the root's
        // st_dev counts.
        if (stat(QFile::encodeName(dir.filePath(uuid)).constData(), &device) == 0 && S_ISBLK(device.st_mode)
            && device.st_rdev == root.st_dev)
            return volumeSerialFromUuid(uuid);
    }
    return QString();
}

QString computerNameFrom(const QString& hostName)
{
    // For example, "workstation-alpha.local" gives "WORKSTATION-ALP": the first label, upper-cased
    // and cut to 15 characters.
    return hostName.section(u'.', 0, 0).toUpper().left(15);
}

// The system, the desktop and messages.
std::span<const GlobalFunction> systemGlobals()
{
    // Each row holds the script declaration, the handler, a flag and a category string.
    // PostMessage is the only row with GlobalAnswerAsIs, and four rows have a null category.
    static const GlobalFunction rows[] = {
        {"function GetUserName: string", getUserName, GlobalNone, "System"},
        {"function GetComputerName: string", getComputerName, GlobalNone, "System"},
        {"function ChangeKeyboardLayout(Lang: integer): Boolean", changeKeyboardLayoutFn, GlobalNone, "System"},
        {"function GetKeyboardLayout: Integer", getKeyboardLayout, GlobalNone, nullptr},
        {"function GetHardDiskSerial(DriveLetter: string): string", getHardDiskSerial, GlobalNone, "System"},
        {"function GetUserDefaultLangID: integer", getUserDefaultLangID, GlobalNone, nullptr},
        {"function ParamStr(Index: Integer): string", paramStr, GlobalNone, "System"},
        {"function ParamCount: Integer", paramCount, GlobalNone, "System"},
        {"function GetEnvironmentVariable(const VarName: string): string", getEnvironmentVariable, GlobalNone, "System"},
        {"function KillTask(ExeFileName: string): Integer", killTask, GlobalNone, "System"},
        {"procedure MessageBeep(TypeSound: integer)", messageBeepFn, GlobalNone, "ctOther"},
        {"procedure Beep(Freq, Duration: integer)", beepFn, GlobalNone, "ctOther"},
        {"function PlaySound(FileName: string): boolean", playSoundFn, GlobalNone, "ctOther"},
        {"procedure ClipboardSet(text: string)", clipboardSet, GlobalNone, "System"},
        {"function ClipboardGet: string", clipboardGet, GlobalNone, "System"},
        {"procedure Sleep(milliseconds: integer)", sleepFn, GlobalNone, "System"},
        {"function GetTickCount: cardinal", getTickCount, GlobalNone, "System"},
        {"function MessageDlgTimeOut(Msg, Caption: string; Flags: integer; Milliseconds: integer)", messageDlgTimeOut, GlobalNone, "ctOther"},
        {"function MessageBox(const Text, Caption: string; Flags: Longint): Integer", messageBox, GlobalNone, "ctOther"},
        {"procedure ShowHint(Ctrl: TControl; Msg: string; x: integer = -1; y: integer = -1; HideAfter: integer = 2000)", showHint, GlobalNone, nullptr},
        {"function FindWindow(ClassName, WindowName: string): integer", findWindowFn, GlobalNone, "System"},
        {"function SetParent(hWndChild, hWndNewParent: integer): integer", setParentFn, GlobalNone, "System"},
        {"function SetWindowPos(hWnd: integer; hWndInsertAfter: integer; X, Y, cx, cy: Integer; uFlags: integer): boolean", setWindowPosFn, GlobalNone, "System"},
        {"function SetWindowLong(hWnd: Integer; nIndex: Integer; dwNewLong: Integer): Integer", setWindowLongFn, GlobalNone, "System"},
        {"function GetWindowLong(hWnd: Integer; nIndex: Integer): Integer", getWindowLongFn, GlobalNone, "System"},
        {"function PostMessage(hWnd, Msg, wParam, lParam: integer): integer", postMessageFn, GlobalAnswerAsIs, "System"},
        {"function SendMessage(hWnd, Msg, wParam, lParam: integer): integer", sendMessageFn, GlobalNone, "System"},
        {"function ReleaseCapture: boolean", releaseCaptureFn, GlobalNone, nullptr},
        {"procedure GetCursorPos(var X, Y: integer)", getCursorPos, GlobalNone, "System"},
    };
    // The array is static, so the span stays valid for the life of the program.
    return rows;
}

} // namespace kestro::api
