/*
 * Runs an FTP session on a control connection that curl opens and logs in, then drives itself by
 * sending command lines and parsing the replies. send writes a line and reads exactly one reply
 * through readReply, which keeps any bytes past that reply in received_, so replies stay paired
 * with commands; command adds a check of the reply's first digit. transfer sets up a data
 * connection through openData (passive or active), sends the transfer command, runs the caller's
 * mover and reads the closing reply. Names are made absolute against the tracked working folder,
 * and a download goes to a DownloadFile that replaces the target only on success.
 */
#include "platform/net/FtpClient.h"

#include "platform/net/Curl.h"
#include "platform/net/ExchangeLimits.h"
#include "platform/net/FtpDataConnection.h"
#include "platform/net/NetError.h"
#include "platform/net/TlsClient.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <poll.h>
#include <sys/socket.h>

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
    // Example: 257 "/a""b" is current gives /a"b. With no quote the result is empty, which the
    // callers take as unknown.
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
    // Reached without commit, as after a failed transfer: the partial file goes and the target is
    // not touched.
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
            // A sibling name with six hex digits from 24 random bits, such as report.pdf.0a1b2c.
            // Being in the target's folder keeps it on the same file system, which rename needs.
            // The file is opened unbuffered.
            file_.setFileName(target_ + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QChar(u'0')));
            // a new name only: never a file or link someone put there
            if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
                // a replaced file keeps its permissions
                if (target.exists()) file_.setPermissions(target.permissions());
                return true;
            }
            // Only a name that is already taken is worth another try; any other failure, or 100
            // taken names, ends the attempt.
            if (file_.error() != QFileDevice::OpenError || !QFileInfo::exists(file_.fileName())) break;
        }
        return false;
    }
    // With the file unbuffered, a short count means this write failed, not a later flush.
    bool append(const char* data, qint64 size) { return file_.write(data, size) == size; }
    bool failed() const { return file_.error() != QFileDevice::NoError; }
    QString errorString() const { return file_.errorString(); }
    // Puts the file in the target's place; false (the target untouched) on failure.
    bool commit()
    {
        file_.close();
        // Closing brings out any error left from writing; a file with one is not put in place.
        if (file_.error() != QFileDevice::NoError) return false;
        // On one file system rename replaces the target in one step, so the target is either the
        // old file or the whole new one.
        if (::rename(QFile::encodeName(file_.fileName()).constData(), QFile::encodeName(target_).constData()) != 0) {
            // Kept because the QFile knows nothing of this failure; commitError prefers it.
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        // From here on the file is the target, so the destructor must not remove it.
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

// Takes one whole reply off the front of `buffer`: its lines up to the one
// that starts with the first line's code and a blank. False while it is
// still coming.
bool takeReply(QByteArray& buffer, int& code, QByteArray& text)
{
    qsizetype from = 0;
    QByteArray first;
    QList<QByteArray> lines;
    for (;;) {
        // No newline yet: the reply is incomplete and the buffer stays as it is for the next read.
        const qsizetype end = buffer.indexOf('\n', from);
        if (end < 0) return false;
        QByteArray line = buffer.mid(from, end - from);
        if (line.endsWith('\r')) line.chop(1);
        from = end + 1;
        lines << line;
        if (first.isEmpty()) {
            first = line.left(3);
            // A first line "NNN-" opens a multi-line reply; any other first line of three or more
            // characters ends the reply at once. Example: "230-Hi", "230-more", "230 Done": the
            // second line does not start with "230 ", the third does, so all three are taken.
            if (line.size() < 3 || (line.size() > 3 && line[3] == '-')) continue;
        } else if (!(line.startsWith(first) && (line.size() == 3 || line[3] == ' '))) {
            continue;
        }
        // Only this reply's bytes are removed; whatever follows stays for the next reply.
        buffer.remove(0, from);
        bool ok = false;
        code = first.toInt(&ok);
        // A code that is not a number becomes 0.
        if (!ok) code = 0;
        text = lines.join('\n');
        return true;
    }
}

// "229 Entering Extended Passive Mode (|||6446|)": the port, or -1.
int extendedPassivePort(const QByteArray& reply)
{
    const qsizetype open = reply.indexOf('(');
    // The character after "(" is taken as the delimiter and must appear three times. Example:
    // (|||6446|) gives 6446.
    if (open < 0 || open + 4 >= reply.size()) return -1;
    const char d = reply[open + 1];
    if (reply[open + 2] != d || reply[open + 3] != d) return -1;
    const qsizetype end = reply.indexOf(d, open + 4);
    bool ok = false;
    const int port = reply.mid(open + 4, end - open - 4).toInt(&ok);
    // end is -1 when the closing delimiter is missing; that case and a port outside 1..65535 give
    // -1.
    return ok && end > 0 && port > 0 && port < 65536 ? port : -1;
}

// "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)": the port, or -1. The
// address named is not used: the data goes to the server we talk to.
int passivePort(const QByteArray& reply)
{
    QList<int> numbers;
    QByteArray digits;
    // Scanning starts after the first blank, so the code 227 is not counted; one step past the end
    // reads as a blank, so the final number is kept. Without any blank, i starts at 0 and the loop
    // does not run.
    for (qsizetype i = reply.indexOf(' ') + 1; i > 0 && i <= reply.size(); ++i) {
        const char c = i < reply.size() ? reply[i] : ' ';
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (!digits.isEmpty()) {
            numbers << digits.toInt();
            digits.clear();
        }
    }
    if (numbers.size() < 6) return -1;
    // The last two numbers are the port's high and low byte: (192,168,1,2,25,22) gives 25*256+22 =
    // 6422.
    const int port = numbers[numbers.size() - 2] * 256 + numbers.last();
    return port > 0 && port < 65536 ? port : -1;
}

NetError refused(const QByteArray& command, const QByteArray& reply)
{
    // Only the verb is named: a refused "STOR /a" gives "STOR failed: 550 ...". Without a blank,
    // indexOf gives -1 and left keeps the whole command.
    const QByteArray verb = command.left(command.indexOf(' '));
    return NetError{QStringLiteral("%1 failed: %2").arg(QString::fromUtf8(verb), QString::fromUtf8(reply.trimmed()))};
}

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

FtpConnection::~FtpConnection()
{
    // handle_ is set only once connect has a socket, so a session that never connected sends
    // nothing.
    if (!handle_) return;
    try {
        send("QUIT");
    } catch (...) {
        // gone already, or its goodbye went past the bounds or was stopped:
        // nothing may leave a destructor
    }
}

QString FtpConnection::absolute(const QString& name) const
{
    // A name goes into a command line, where a line break would end the command and start another
    // one.
    if (name.contains(u'\r') || name.contains(u'\n')) throw NetError{QStringLiteral("Invalid file name: it holds a line break")};
    if (name.startsWith(u'/')) return name;
    // A relative name is joined to the working folder with one slash: "/pub" and "a" give
    // "/pub/a".
    return cwd_.endsWith(u'/') ? cwd_ + name : cwd_ + u'/' + name;
}

void FtpConnection::connect()
{
    CURL* h = static_cast<CURL*>(session_.request("/"));
    const Curl& c = curl();
    // curl connects and logs in; the session's commands are ours
    c.setopt(h, CURLOPT_CONNECT_ONLY, 1L);
    {
        // The watch lives only through perform and records the control connection's TLS session,
        // which data connections later use.
        CurlTlsWatch watch(h);
        session_.perform();
        controlTls_ = watch.connection();
    }
    curl_socket_t s = CURL_SOCKET_BAD;
    // The socket curl left open is the one wait polls.
    if (c.getinfo(h, CURLINFO_ACTIVESOCKET, &s) != CURLE_OK || s == CURL_SOCKET_BAD)
        throw NetError{QStringLiteral("The connection to the server is not open")};
    // Set only after the socket is known, because send and the destructor test it.
    handle_ = h;
    socket_ = long(s);
    // PBSZ has to come before PROT; PROT P asks the server to protect the data connections.
    if (dataProtected()) {
        command("PBSZ 0");
        command("PROT P");
    }
    // Binary type, so files move byte for byte.
    command("TYPE I");
    const QString home = quotedPath(command("PWD").text);
    // A PWD reply that cannot be read leaves the folder at "/".
    if (!home.isEmpty()) cwd_ = home;
}

void FtpConnection::wait(bool forWrite)
{
    pollfd p{int(socket_), short(forWrite ? POLLOUT : POLLIN), 0};
    const int timeout = session_.options().readTimeoutMs;
    for (;;) {
        // A read time-out of 0 or less waits without end; an interrupted poll is retried.
        const int n = ::poll(&p, 1, timeout > 0 ? timeout : -1);
        if (n > 0) return;
        if (n == 0) throw NetError{QStringLiteral("Read timed out.")};
        if (errno != EINTR) throw NetError{QString::fromLocal8Bit(std::strerror(errno))};
    }
}

FtpConnection::Reply FtpConnection::readReply()
{
    Reply r;
    const Curl& c = curl();
    char buffer[4096];
    // a reply that never ends meets the exchange's time and the bound of memory
    ExchangeWatch watch;
    // Bytes left from an earlier read may already hold a whole reply, so the buffer is checked
    // before receiving more.
    while (!takeReply(received_, r.code, r.text)) {
        size_t n = 0;
        const CURLcode rc = c.recv(static_cast<CURL*>(handle_), buffer, sizeof buffer, &n);
        // Under curl the socket does not block: nothing to read yet means waiting for it.
        if (rc == CURLE_AGAIN) {
            wait(false);
            continue;
        }
        // A zero-byte read without error means the server has closed.
        if (rc != CURLE_OK || n == 0) throw NetError{QStringLiteral("The server closed the connection")};
        received_.append(buffer, qsizetype(n));
        // The whole unread buffer is held to the memory bound, so a reply without end fails
        // instead of growing.
        ExchangeWatch::checkSize(received_.size(), false);
        watch.tick();
    }
    return r;
}

FtpConnection::Reply FtpConnection::send(const QByteArray& line)
{
    if (!handle_) throw NetError{QStringLiteral("Not connected")};
    const QByteArray out = line + "\r\n";
    const Curl& c = curl();
    // A send may take only part of the line; the loop carries on from done until all of it is out.
    for (qsizetype done = 0; done < out.size();) {
        size_t n = 0;
        const CURLcode rc = c.send(static_cast<CURL*>(handle_), out.constData() + done, size_t(out.size() - done), &n);
        if (rc == CURLE_AGAIN) {
            wait(true);
            continue;
        }
        if (rc != CURLE_OK) throw NetError{QStringLiteral("The server closed the connection")};
        done += qsizetype(n);
    }
    // Every line sent is followed by reading its one reply, which keeps replies paired with
    // commands.
    return readReply();
}

FtpConnection::Reply FtpConnection::command(const QByteArray& line, char wanted)
{
    const Reply r = send(line);
    // Only the first digit is checked: the default '2' accepts any 2xx.
    if (!r.text.startsWith(wanted)) throw refused(line, r.text);
    return r;
}

std::unique_ptr<FtpDataConnection> FtpConnection::openData()
{
    const ServerOptions& o = session_.options();
    if (passive_) {
        // In passive mode the data goes to the control connection's peer, whatever address the
        // reply names.
        const SocketAddress server = SocketAddress::peerOf(int(socket_));
        Reply r = send("EPSV");
        // EPSV is tried first; a refusal or an unreadable reply falls back to PASV, which must
        // succeed.
        int port = r.text.startsWith('2') ? extendedPassivePort(r.text) : -1;
        if (port < 0) {
            r = command("PASV");
            port = passivePort(r.text);
        }
        if (port < 0) throw refused("PASV", r.text);
        return FtpDataConnection::connect(server, port, o.connectTimeoutMs, o.readTimeoutMs);
    }
    // Active mode listens on the control connection's local address, on a port the system picks.
    auto data = FtpDataConnection::listen(SocketAddress::localOf(int(socket_)), o.readTimeoutMs);
    const SocketAddress at = data->listening();
    const QByteArray port = QByteArray::number(at.port());
    // In EPRT, family 1 is IPv4 and 2 is IPv6.
    const Reply r = send("EPRT |" + QByteArray(at.family() == AF_INET6 ? "2" : "1") + '|' + at.host() + '|' + port + '|');
    if (!r.text.startsWith('2')) {
        // PORT carries only IPv4 addresses, so a refused IPv6 EPRT ends here.
        if (at.family() == AF_INET6) throw refused("EPRT", r.text);
        command("PORT " + at.host().replace('.', ',') + ',' + QByteArray::number(at.port() / 256) + ',' +
                QByteArray::number(at.port() % 256));
    }
    return data;
}

void FtpConnection::transfer(const QByteArray& transferCommand, const std::function<void(FtpDataConnection&)>& move)
{
    const ServerOptions& o = session_.options();
    // The data connection is connected, or listening, before the command is sent.
    std::unique_ptr<FtpDataConnection> data = openData();
    const Reply start = send(transferCommand);
    // A 1xx reply means the server is about to move the data; any other reply ends the transfer.
    if (!start.text.startsWith('1')) throw refused(transferCommand, start.text);
    try {
        // In active mode this waits for the server to connect and checks the connection comes from
        // the server's host; in passive mode it returns at once.
        data->accept(SocketAddress::peerOf(int(socket_)), o.connectTimeoutMs);
        // only now: some servers drop a data connection that speaks before the command came
        if (dataProtected()) data->secure(o.host.trimmed(), o.tls, controlTls_);
        move(*data);
        // finish tells the server the data has ended, and reset closes the socket before the final
        // reply is read.
        data->finish();
        data.reset();
    } catch (...) {
        // the server's word on the broken transfer keeps the replies in step
        data.reset();
        try {
            // A NetError here is dropped, so the original failure is the one that leaves.
            readReply();
        } catch (const NetError&) {
        }
        throw;
    }
    const Reply end = readReply();
    // The closing reply must be 2xx, or the transfer counts as failed.
    if (!end.text.startsWith('2')) throw refused(transferCommand, end.text);
}

void FtpConnection::changeDir(const QString& dir)
{
    const QString target = absolute(dir);
    command("CWD " + target.toUtf8());
    // Reading the folder back through PWD gives the server's own form of it; if that cannot be
    // read, the asked path is kept.
    const QString now = quotedPath(command("PWD").text);
    cwd_ = now.isEmpty() ? target : now;
}

void FtpConnection::put(const QString& localPath, const QString& remoteName)
{
    // An empty remote name takes the local file's name.
    const QString remote = absolute(remoteName.isEmpty() ? QFileInfo(localPath).fileName() : remoteName);
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) throw LocalIoError{QStringLiteral("Cannot open file \"%1\". %2").arg(localPath, file.errorString())};
    transfer("STOR " + remote.toUtf8(), [&](FtpDataConnection& data) {
        QByteArray buffer(256 * 1024, Qt::Uninitialized);
        ExchangeWatch watch;
        for (;;) {
            const qint64 n = file.read(buffer.data(), buffer.size());
            if (n < 0) throw LocalIoError{QStringLiteral("Cannot read file \"%1\". %2").arg(localPath, file.errorString())};
            // End of the local file: returning lets transfer finish the data connection.
            if (n == 0) return;
            data.write(buffer.constData(), n);
            // Each block runs the host's check and counts against the exchange's time.
            watch.tick();
        }
    });
}

void FtpConnection::get(const QString& remoteName, const QString& localPath, bool overwrite)
{
    const QString remote = absolute(remoteName);
    // Checked before the temporary file is made, so a refused overwrite leaves nothing behind.
    if (!overwrite && QFileInfo::exists(localPath)) throw LocalIoError{QStringLiteral("File \"%1\" already exists.").arg(localPath)};
    DownloadFile file(localPath);
    if (!file.open()) throw LocalIoError{QStringLiteral("Cannot create file \"%1\". %2").arg(localPath, file.errorString())};
    transfer("RETR " + remote.toUtf8(), [&](FtpDataConnection& data) {
        QByteArray buffer(256 * 1024, Qt::Uninitialized);
        ExchangeWatch watch;
        qint64 written = 0;
        // read returns 0 at the end of the data, which ends the loop.
        while (const qint64 n = data.read(buffer.data(), buffer.size())) {
            // The running total is checked before writing, so a block that would pass the file
            // bound is never written.
            ExchangeWatch::checkSize(written += n, true);
            if (!file.append(buffer.constData(), n))
                throw LocalIoError{QStringLiteral("Cannot write file \"%1\". %2").arg(localPath, file.errorString())};
            watch.tick();
        }
    });
    // Reached only after transfer succeeded; a throw before this point leaves the target
    // untouched, and DownloadFile removes its file.
    if (!file.commit()) throw LocalIoError{QStringLiteral("Cannot write file \"%1\". %2").arg(localPath, file.commitError())};
}

qint64 FtpConnection::size(const QString& remoteName)
{
    const QByteArray reply = command("SIZE " + absolute(remoteName).toUtf8()).text;
    bool ok = false;
    // Example: for "213 1234", everything after the code and blank gives 1234.
    const qint64 n = reply.mid(4).trimmed().toLongLong(&ok);
    if (!ok) throw NetError{QStringLiteral("The server did not tell the size of %1").arg(remoteName)};
    return n;
}

void FtpConnection::remove(const QString& remoteName) { command("DELE " + absolute(remoteName).toUtf8()); }
void FtpConnection::makeDir(const QString& name) { command("MKD " + absolute(name).toUtf8()); }
void FtpConnection::removeDir(const QString& name) { command("RMD " + absolute(name).toUtf8()); }
void FtpConnection::noop() { command("NOOP"); }

void FtpConnection::rename(const QString& from, const QString& to)
{
    // RNFR is answered with 3xx (more to come), not 2xx.
    command("RNFR " + absolute(from).toUtf8(), '3');
    command("RNTO " + absolute(to).toUtf8());
}

} // namespace kestro::net
