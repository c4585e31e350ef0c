#pragma once
// The runtime's one way to hand files to the desktop: open a document with
// the user's default program, show a file in the file manager, and keep the
// copies it opens in one private folder. Programs are started with an argument
// list, never through a shell, so no file name is ever read as a command.

#include <QString>

class QUrl;
class QWidget;

namespace kestro {

class Desktop {
public:
    // Opens a file or URL with the default program (`xdg-open`, looked up on
    // PATH so tests can put a stub there). False when it could not be started.
    static bool open(const QString& pathOrUrl);
    static bool openUrl(const QUrl& url);
    // Opens a file written for the user (an export, a stored document).
    // When no program takes it (the opener is missing or fails), one box
    // tells where the file is; the opener's answer comes later, so the box
    // may follow after this returns.
    static void openDocument(const QString& path, QWidget* owner = nullptr);

    // Shows the file selected in the file manager; where none answers on the
    // session bus, opens the folder holding it.
    static bool showInFolder(const QString& path);

    // True for files that would run code when "opened": ELF binaries, "#!"
    // scripts and the launcher and installer extensions. Documents taken from
    // a database are refused when this holds.
    static bool isLaunchable(const QString& path);

    // The private per-user folder for copies handed to other programs:
    // created with mode 0700 on first use and refused (empty result) when it
    // exists but belongs to someone else or others may enter it.
    static QString tempFolder();

    // A path for `fileName` inside tempFolder(): only its last part is kept
    // ("\" and "/" both split), so nothing is written outside the folder.
    // Empty when the folder cannot be had or the name has no plain part.
    static QString tempFilePath(const QString& fileName);

    // Writes `data` as tempFilePath(fileName), readable by this user alone
    // (0600), replacing an earlier copy. The path, or empty when it could not
    // be written.
    static QString writeTempCopy(const QString& fileName, const QByteArray& data);
};

} // namespace kestro
