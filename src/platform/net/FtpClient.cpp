#include "platform/net/FtpClient.h"

#include "platform/net/Curl.h"
#include "platform/net/NetError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestro::net {

namespace {

// What PWD answers: 257 "<folder>" ..., with "" standing for one quote.
QString quotedPath(const QByteArray& reply)
{
    const qsizetype open = reply.indexOf('"');
    if (open < 0) return {};
    QByteArray out;
    for (qsizetype i = open + 1; i < reply.size(); ++i) {
        if (reply[i] != '"') {
            out += reply[i];
        } else if (i + 1 < reply.size() && reply[i + 1] == '"') {
            out += '"';
            ++i;
        } else {
            break;
        }
    }
    return QString::fromUtf8(out);
}

size_t readFile(char* buffer, size_t size, size_t count, void* p)
{
    const qint64 n = static_cast<QFile*>(p)->read(buffer, qint64(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

// A download's file: written beside the target under a name of its own and
// renamed over the target only when complete, so a failed download leaves
// the old file as it was. Not forced to the disk before the rename, as
// download tools do not: on a large file that wait was most of the time,
// and it swung with whatever else the disk was doing.
class DownloadFile {
public:
    // A link as target: the file it points to is replaced, the link stays.
    explicit DownloadFile(const QString& target)
        : target_(QFileInfo(target).isSymLink() ? QFileInfo(target).symLinkTarget() : target) {}
    ~DownloadFile()
    {
        if (!done_ && file_.isOpen()) {
            file_.close();
            file_.remove();
        }
    }
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    bool open()
    {
        const QFileInfo target(target_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            file_.setFileName(target_ + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QChar(u'0')));
            // a new name only: never a file or link someone put there
            if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
                // a replaced file keeps its permissions
                if (target.exists()) file_.setPermissions(target.permissions());
                return true;
            }
            if (file_.error() != QFileDevice::OpenError || !QFileInfo::exists(file_.fileName())) break;
        }
        return false;
    }
    static size_t write(char* data, size_t size, size_t count, void* p)
    {
        auto* self = static_cast<DownloadFile*>(p);
        return self->file_.write(data, qint64(size * count)) == qint64(size * count) ? size * count : 0;
    }
    bool failed() const { return file_.error() != QFileDevice::NoError; }
    QString errorString() const { return file_.errorString(); }
    // Puts the file in the target's place; false (the target untouched) on failure.
    bool commit()
    {
        file_.close();
        if (file_.error() != QFileDevice::NoError) return false;
        if (::rename(QFile::encodeName(file_.fileName()).constData(), QFile::encodeName(target_).constData()) != 0) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        done_ = true;
        return true;
    }
    QString commitError() const { return error_.isEmpty() ? file_.errorString() : error_; }

private:
    QString target_;
    QFile file_;
    QString error_;
    bool done_ = false;
};

} // namespace

FtpConnection::FtpConnection(const ServerOptions& options, bool passive)
    : session_({"ftp", "ftps"}, [&] {
          ServerOptions o = options;
          // a public login needs no TLS (public servers stay usable)
          o.anonymous = o.userName.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) == 0;
          return o;
      }()),
      passive_(passive)
{
}

QString FtpConnection::absolute(const QString& name) const
{
    if (name.contains(u'\r') || name.contains(u'\n')) throw NetError{QStringLiteral("Invalid file name: it holds a line break")};
    if (name.startsWith(u'/')) return name;
    return cwd_.endsWith(u'/') ? cwd_ + name : cwd_ + u'/' + name;
}

void* FtpConnection::request(const QString& remotePath)
{
    // "%2F" makes the path absolute; no CWD, the full path goes with each command
    const QByteArray path = remotePath.isEmpty() ? QByteArray("/") : "/%2F" + QUrl::toPercentEncoding(remotePath.mid(1), "/");
    CURL* h = session_.request(path);
    const Curl& c = curl();
    c.setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    if (!passive_) c.setopt(h, CURLOPT_FTPPORT, "-");
    return h;
}

QList<QByteArray> FtpConnection::quote(const QList<QByteArray>& commands)
{
    CURL* h = request({});
    CurlList list;
    for (const QByteArray& command : commands) list.append(command.constData());
    curl().setopt(h, CURLOPT_QUOTE, list.get());
    curl().setopt(h, CURLOPT_NOBODY, 1L);
    return session_.perform();
}

void FtpConnection::connect()
{
    const QString home = quotedPath(lastReply(quote({"PWD"}), "257"));
    if (!home.isEmpty()) cwd_ = home;
}

void FtpConnection::changeDir(const QString& dir)
{
    const QString target = absolute(dir);
    const QString now = quotedPath(lastReply(quote({"CWD " + target.toUtf8(), "PWD"}), "257"));
    cwd_ = now.isEmpty() ? target : now;
}

void FtpConnection::put(const QString& localPath, const QString& remoteName)
{
    const QString remote = absolute(remoteName.isEmpty() ? QFileInfo(localPath).fileName() : remoteName);
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) throw LocalIoError{QStringLiteral("Cannot open file \"%1\". %2").arg(localPath, file.errorString())};
    CURL* h = request(remote);
    const Curl& c = curl();
    c.setopt(h, CURLOPT_UPLOAD, 1L);
    c.setopt(h, CURLOPT_READFUNCTION, &readFile);
    c.setopt(h, CURLOPT_READDATA, &file);
    c.setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    session_.perform();
}

void FtpConnection::get(const QString& remoteName, const QString& localPath, bool overwrite)
{
    const QString remote = absolute(remoteName);
    if (!overwrite && QFileInfo::exists(localPath)) throw LocalIoError{QStringLiteral("File \"%1\" already exists.").arg(localPath)};
    DownloadFile file(localPath);
    if (!file.open()) throw LocalIoError{QStringLiteral("Cannot create file \"%1\". %2").arg(localPath, file.errorString())};
    CURL* h = request(remote);
    const Curl& c = curl();
    c.setopt(h, CURLOPT_WRITEFUNCTION, &DownloadFile::write);
    c.setopt(h, CURLOPT_WRITEDATA, &file);
    c.setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024);
    try {
        session_.perform();
    } catch (const NetError&) {
        if (file.failed()) throw LocalIoError{QStringLiteral("Cannot write file \"%1\". %2").arg(localPath, file.errorString())};
        throw;
    }
    if (!file.commit()) throw LocalIoError{QStringLiteral("Cannot write file \"%1\". %2").arg(localPath, file.commitError())};
}

qint64 FtpConnection::size(const QString& remoteName)
{
    const QByteArray reply = lastReply(quote({"TYPE I", "SIZE " + absolute(remoteName).toUtf8()}), "213");
    bool ok = false;
    const qint64 n = reply.mid(4).trimmed().toLongLong(&ok);
    if (!ok) throw NetError{QStringLiteral("The server did not tell the size of %1").arg(remoteName)};
    return n;
}

void FtpConnection::remove(const QString& remoteName) { quote({"DELE " + absolute(remoteName).toUtf8()}); }
void FtpConnection::makeDir(const QString& name) { quote({"MKD " + absolute(name).toUtf8()}); }
void FtpConnection::removeDir(const QString& name) { quote({"RMD " + absolute(name).toUtf8()}); }
void FtpConnection::noop() { quote({"NOOP"}); }

void FtpConnection::rename(const QString& from, const QString& to)
{
    quote({"RNFR " + absolute(from).toUtf8(), "RNTO " + absolute(to).toUtf8()});
}

} // namespace kestro::net
