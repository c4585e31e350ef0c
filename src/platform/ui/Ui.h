#pragma once
// Every message box, input box and file dialog of the runtime goes through
// this service. With KESTRO_UI_LOG=<file> each box is appended to the file as
// one JSON line {"caption","text","icon","buttons"} and answered from
// KESTRO_UI_ANSWERS (comma list, one answer per box in order) instead of
// waiting for a person:
//  - a message box takes a button name (ok, cancel, yes, no, abort, retry,
//    ignore, tryagain, continue, all, notoall, yestoall, help); when the list
//    is used up, or the answer names no button of the box, its default
//    button; a box with a time-out also takes "timeout" (it closes itself at
//    once); its line has "default" when it has several buttons, "timeout"
//    (milliseconds) and "foreground" when asked;
//  - an input box takes the answer as the typed text, except "cancel"
//    (cancelled) and "ok" (accepted unchanged); no answer left accepts it
//    unchanged; its line has "kind":"input" (or "password"), "text" is the
//    prompt, and the value is never logged;
//  - a file dialog takes a path (several separated by ";"), "cancel" or no
//    answer cancels; its line has "kind" (open, openmany, save, directory),
//    "dir" and "filter" (a folder dialog: its options, see directory());
//  - a print dialog takes "cancel", "ok" (or no answer: the proposed setup
//    is accepted) or changes separated by ";": "printer=NAME", "copies=N",
//    "pages=all", "pages=N" or "pages=N-M"; its line has "kind":"print",
//    "printer", "copies" and "pages" as proposed.
// Texts keep a lone CR as line break; it becomes a real line break only when
// shown.

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace kestro {

struct PrintSetup;

// How a folder dialog browses: `root` bounds where it may go (empty: the
// whole system); a button makes new folders; files may be listed beside
// the folders (only folders can be chosen).
struct DirectoryOptions {
    QString root;
    bool newFolder = true;
    bool showFiles = false;
};

enum class MsgIcon { None, Information, Warning, Error, Question };

enum MsgButton : unsigned {
    MsgNone = 0,
    MsgOk = 1, MsgCancel = 2, MsgYes = 4, MsgNo = 8, MsgAbort = 16, MsgRetry = 32,
    MsgIgnore = 64, MsgAll = 128, MsgNoToAll = 256, MsgYesToAll = 512, MsgHelp = 1024,
    MsgTryAgain = 2048, MsgContinue = 4096,
    // Never shown: a box with a time-out closed itself.
    MsgTimedOut = 0x10000
};
using MsgButtons = unsigned;

class Ui {
public:
    // Shows a box and returns the button pressed. The default button is
    // `defaultButton` when the box has it, else OK, else Yes, else Retry,
    // else the first button shown. A box closed without a button gives
    // Cancel when it has one, else its default button. With `timeoutMs` > 0
    // the box closes itself after that time and gives MsgTimedOut; a
    // `foreground` box stays on top of every window and is raised and
    // activated when it appears.
    static MsgButton message(const QString& caption, const QString& text, MsgIcon icon = MsgIcon::None,
                             MsgButtons buttons = MsgOk, QWidget* owner = nullptr,
                             MsgButton defaultButton = MsgNone, int timeoutMs = 0, bool foreground = false);
    // One-line input; returns false when cancelled (value unchanged then).
    static bool inputQuery(const QString& caption, const QString& prompt, QString& value,
                           QWidget* owner = nullptr, bool password = false);
    // Empty text when cancelled. Filters may be written "Name (*.a *.b);;..."
    // or "Name|*.a;*.b|...".
    static QString openFileName(const QString& caption, const QString& dir = QString(),
                                const QString& filter = QString(), QWidget* owner = nullptr);
    static QStringList openFileNames(const QString& caption, const QString& dir = QString(),
                                     const QString& filter = QString(), QWidget* owner = nullptr);
    static QString saveFileName(const QString& caption, const QString& dir = QString(),
                                const QString& filter = QString(), QWidget* owner = nullptr);
    // `dir` is preselected. Its log line has "root", "newFolder" and
    // "showFiles" ("true"/"false") besides "kind" and "dir".
    static QString directory(const QString& caption, const QString& dir = QString(), QWidget* owner = nullptr,
                             const DirectoryOptions& options = {});
    // The printer, the copies and the pages of a document of `pageCount`
    // pages (0: not known); false when cancelled, `setup` unchanged then.
    static bool printDialog(const QString& caption, PrintSetup& setup, int pageCount = 0, QWidget* owner = nullptr);

    // A window of our own (a preview) run modally; when boxes are logged it is
    // shown and closed at once, so unattended runs never wait on it.
    static void exec(QDialog& dialog);

    // True when boxes are logged and answered instead of shown.
    static bool isLogged();
    // Test hook: switch the log file and answer list from inside a process
    // (empty logFile returns to the environment's settings).
    static void setLogForTests(const QString& logFile, const QStringList& answers);

    // The text as shown: CR LF and a lone CR become line breaks.
    static QString displayText(const QString& text);
    // A filter in either form as the file dialogs take it.
    static QString dialogFilter(const QString& filter);
};

} // namespace kestro
