/*
 * Hands files and URLs to the desktop through xdg-open, found on PATH and started with an argument
 * list. openDocument runs the opener as a child process, shows a busy pointer while it works, and
 * tells the user where the file is when nothing opened it. showInFolder tries the file manager
 * over the session bus before falling back to the opener. Copies for other programs go into a
 * per-user folder that must be a real directory owned by this user with no group or other access;
 * writeTempCopy relies on that when it replaces a file.
 */
#include "platform/desktop/Desktop.h"
#include "platform/ui/Ui.h"
#include "platform/ui/WaitCursor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestro {

namespace {

bool startOpener(const QString& argument)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    // Returns false both when xdg-open is not on PATH and when it could not be started.
    return QProcess::startDetached(opener, {argument});
}

// A folder we made for this user alone: ours, a directory, no access for others.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    // lstat does not follow a link, so a symlink in the folder's place is not a directory and is
    // refused.
    if (lstat(path.constData(), &st) != 0)
        return false;
    // The folder must be owned by the effective user, and 077 must clear every group and other
    // permission bit.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// The desktop's opener may search for seconds before it starts a program or
// gives up (where no viewer is installed): the pointer shows the program at
// work until the opener ends, another program's window takes over, or
// OpenerBusyLimit has passed (an opener that waits for its viewer).
constexpr int OpenerBusyLimit = 20000;

std::shared_ptr<WaitCursor> openerBusy(QObject* opener)
{
    auto busy = std::make_shared<WaitCursor>(Qt::BusyCursor);
    // The state and timer hooks are set only in a GUI application. They are bound to the opener as
    // context, so they go away with it; the shared pointer in the caller's handlers keeps the
    // cursor alive.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        WaitCursor* b = busy.get();
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, opener, [b](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                b->end();
        });
        QTimer::singleShot(OpenerBusyLimit, opener, [b] { b->end(); });
    }
    return busy;
}

void tellWhere(const QString& path, QWidget* owner)
{
    Ui::message(QStringLiteral("Information"),
                QStringLiteral("No program on this computer opened the file.\rIt is saved at:\r%1").arg(path),
                MsgIcon::Information, MsgOk, owner);
}

} // namespace

void Desktop::openDocument(const QString& path, QWidget* owner)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without an opener the user is told at once, and no process is made.
    if (opener.isEmpty()) {
        tellWhere(path, owner);
        return;
    }
    // Without a parent: a viewer the opener still waits for outlives us, as
    // a destroyed QProcess would end it.
    auto* process = new QProcess;
    // The opener's output and errors go straight to this program's own channels.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    const auto busy = openerBusy(process);
    // A QPointer becomes null if the owner is destroyed before the opener answers, so the box then
    // appears without an owner.
    QPointer<QWidget> box = owner;
    QObject::connect(process, &QProcess::finished, process,
                     [process, path, box, busy](int code, QProcess::ExitStatus status) {
                         busy->end();
                         // deleteLater, since the process is still emitting this signal.
                         process->deleteLater();
                         if (status != QProcess::NormalExit || code != 0)
                             tellWhere(path, box);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, path, box, busy](QProcess::ProcessError e) {
        // Only a failed start is handled here; a crash also reaches finished with CrashExit, so
        // handling it here too would show the box twice.
        if (e != QProcess::FailedToStart)
            return;
        busy->end();
        process->deleteLater();
        tellWhere(path, box);
    });
    process->start(opener, {path});
}

bool Desktop::open(const QString& pathOrUrl)
{
    if (pathOrUrl.isEmpty())
        return false;
    return startOpener(pathOrUrl);
}

bool Desktop::openUrl(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    // A file URL is passed as a plain path; any other URL is passed fully encoded.
    return startOpener(url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded));
}

bool Desktop::showInFolder(const QString& path)
{
    const QFileInfo info(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes a list of file URIs and a startup id, which is left empty.
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
        // Waits at most 3000 ms; an error reply or a timeout is not a ReplyMessage and falls back
        // to opening the folder.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    // The absolute path of the folder holding the file, not the file itself.
    return startOpener(info.absolutePath());
}

bool Desktop::isLaunchable(const QString& path)
{
    static const QStringList launchers = {
        QStringLiteral("desktop"), QStringLiteral("exe"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("com"), QStringLiteral("msi"), QStringLiteral("sh"), QStringLiteral("jar"),
        QStringLiteral("appimage")};
    const QFileInfo info(path);
    // The suffix after the last dot, compared in lower case, so "Setup.EXE" matches "exe".
    if (launchers.contains(info.suffix().toLower()))
        return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4);
    // The literal is split so that \x7f does not take the E into its hex escape; a file of fewer
    // than four bytes matches neither test.
    return head.startsWith("#!") || head == QByteArray("\x7f" "ELF", 4);
}

QString Desktop::tempFolder()
{
    const QString dir = QDir(QDir::tempPath()).filePath(QStringLiteral("kestro-%1").arg(geteuid()));
    const QByteArray native = QFile::encodeName(dir);
    // mkdir with 0700 never grants more than that, but an existing entry (EEXIST) may be anything,
    // so it is checked next.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivateFolder(native) ? dir : QString();
}

QString Desktop::tempFilePath(const QString& fileName)
{
    QString name = fileName;
    name.replace(u'\\', u'/');
    // Backslashes are turned into slashes first, so "a\b/../c.txt" keeps "c.txt"; a name ending in
    // a separator leaves nothing and is refused.
    name = name.mid(name.lastIndexOf(u'/') + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    const QString folder = tempFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

// The folder is ours alone, so the name cannot be taken between the unlink
// and the exclusive create; O_NOFOLLOW refuses a link left in its place.
QString Desktop::writeTempCopy(const QString& fileName, const QByteArray& data)
{
    const QString path = tempFilePath(fileName);
    if (path.isEmpty())
        return {};
    const QByteArray native = QFile::encodeName(path);
    // An earlier copy is removed first, so O_EXCL below can create the file anew; a missing one
    // (ENOENT) is fine.
    if (unlink(native.constData()) != 0 && errno != ENOENT)
        return {};
    // O_EXCL fails if anything reappeared at the name, and 0600 leaves the copy readable by this
    // user alone.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    const char* p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        // A write cut short by a signal is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        // A write error or a zero-byte write closes the file and removes the partial copy, which
        // also keeps a zero result from looping forever.
        if (n <= 0) {
            ::close(fd);
            unlink(native.constData());
            return {};
        }
        // A partial write advances the pointer, and the loop writes the rest.
        p += n;
        left -= n;
    }
    // A failed close also yields an empty result.
    return ::close(fd) == 0 ? path : QString();
}

} // namespace kestro
