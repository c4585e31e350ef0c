#pragma once
// Every message box, input box and file dialog of the runtime goes through
// this service. With KESTRO_UI_LOG=<file> each box is appended to the file as
// one JSON line {"caption","text","icon","buttons"} and answered from
// KESTRO_UI_ANSWERS (comma list: ok, yes, no, cancel, ... or a text for input
// boxes and file dialogs; when the list is used up, the box's default button)
// instead of waiting for a person. Texts keep a lone CR as line break; it
// becomes a real line break only when shown.

#include <QString>
#include <QStringList>

class QWidget;

namespace kestro {

enum class MsgIcon { None, Information, Warning, Error, Question };

enum MsgButton : unsigned {
    MsgNone = 0,
    MsgOk = 1, MsgCancel = 2, MsgYes = 4, MsgNo = 8, MsgAbort = 16, MsgRetry = 32,
    MsgIgnore = 64, MsgAll = 128, MsgNoToAll = 256, MsgYesToAll = 512, MsgHelp = 1024
};
using MsgButtons = unsigned;

class Ui {
public:
    // Shows a box and returns the button pressed (the default button, or the
    // first of `buttons`, when a logged box has no answer left).
    static MsgButton message(const QString& caption, const QString& text, MsgIcon icon = MsgIcon::None,
                             MsgButtons buttons = MsgOk, QWidget* owner = nullptr,
                             MsgButton defaultButton = MsgNone);
    // One-line input; returns false when cancelled (value unchanged then).
    static bool inputQuery(const QString& caption, const QString& prompt, QString& value,
                           QWidget* owner = nullptr, bool password = false);
    // Empty text when cancelled.
    static QString openFileName(const QString& caption, const QString& dir = QString(),
                                const QString& filter = QString(), QWidget* owner = nullptr);
    static QStringList openFileNames(const QString& caption, const QString& dir = QString(),
                                     const QString& filter = QString(), QWidget* owner = nullptr);
    static QString saveFileName(const QString& caption, const QString& dir = QString(),
                                const QString& filter = QString(), QWidget* owner = nullptr);
    static QString directory(const QString& caption, const QString& dir = QString(), QWidget* owner = nullptr);

    // True when boxes are logged and answered instead of shown.
    static bool isLogged();
    // Test hook: switch the log file and answer list from inside a process
    // (empty logFile returns to the environment's settings).
    static void setLogForTests(const QString& logFile, const QStringList& answers);
};

} // namespace kestro
