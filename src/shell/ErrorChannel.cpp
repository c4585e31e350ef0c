#include "shell/ErrorChannel.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestro {

namespace {

struct Channel {
    int socket = -1;
    QByteArray unsent; // notes the socket had no room for yet
    unsigned char* block = nullptr;
    std::uint32_t builderId = 0;
};

Channel& channel()
{
    static Channel c;
    return c;
}

QByteArray& blockNameOverride()
{
    static QByteArray name;
    return name;
}

QString& socketNameOverride()
{
    static QString name;
    return name;
}

void put32(unsigned char* at, std::uint32_t v) { qToLittleEndian(v, at); }

// windows-1252 at 0x80..0x9F; 0 where the code page has no character.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char to1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] != 0 && kHigh1252[i] == c)
            return char(0x80 + i);
    return '?';
}

using Clock = std::chrono::steady_clock;

// Where a local server listening under `name` keeps its socket: an absolute
// name is the path itself, any other lies in the temp folder.
QByteArray builderSocketPath(const QString& name)
{
    return QFile::encodeName(name.startsWith(u'/') ? name : QDir::tempPath() + u'/' + name);
}

// Connects to the builder's socket; -1 when nobody listens there. A builder
// whose backlog is full is tried again until `waitMs` ran out.
int connectToBuilder(const QString& name, int waitMs)
{
    const QByteArray path = builderSocketPath(name);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // A longer path is one no builder's local server can listen on (the
    // two bytes spare are what it keeps); cut short it would name another.
    if (path.isEmpty() || size_t(path.size()) + 2 > sizeof addr.sun_path)
        return -1;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EAGAIN || Clock::now() >= deadline) {
            ::close(fd);
            return -1;
        }
        ::poll(nullptr, 0, 10);
    }
    return fd;
}

// Waits up to `waitMs` for something to read; false on a time-out or error.
bool waitReadable(int fd, int waitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p {fd, POLLIN, 0};
        const int n = ::poll(&p, 1, int(std::max<long long>(left, 0)));
        if (n >= 0 || errno != EINTR)
            return n > 0;
    }
}

// The builder's id: 4 bytes, each wait for more bounded by `waitMs`; 0 when
// they do not all come.
std::uint32_t readBuilderId(int fd, int waitMs)
{
    unsigned char id[4];
    size_t got = 0;
    while (got < sizeof id && waitReadable(fd, waitMs)) {
        const ssize_t n = ::recv(fd, id + got, sizeof id - got, 0);
        if (n > 0)
            got += size_t(n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return got == sizeof id ? qFromLittleEndian<std::uint32_t>(id) : 0;
}

// Sends what fits now: the program never waits for the builder, and a
// builder that went away raises no SIGPIPE; it just gets no more notes.
void sendNote(Channel& ch, std::uint32_t note)
{
    unsigned char bytes[4];
    put32(bytes, note);
    ch.unsent.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    const ssize_t n = ::send(ch.socket, ch.unsent.constData(), size_t(ch.unsent.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
        ch.unsent.remove(0, n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        ::close(ch.socket);
        ch.socket = -1;
        ch.unsent.clear();
    }
}

// The shared block, owner-only; null when it cannot be made.
unsigned char* mapErrorBlock()
{
    const int fd = ::shm_open(errorBlockName().constData(), O_CREAT | O_RDWR, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return nullptr;
    // The name is visible to every user: a block someone else made is not
    // written to, and ours stays owner-only whoever made it first.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0
        || (st.st_size < kErrorBlockSize && ::ftruncate(fd, kErrorBlockSize) != 0)) {
        ::close(fd);
        return nullptr;
    }
    void* view = ::mmap(nullptr, kErrorBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return view == MAP_FAILED ? nullptr : static_cast<unsigned char*>(view);
}

} // namespace

void setErrorChannelNamesForTests(const QByteArray& blockName, const QString& socketName)
{
    blockNameOverride() = blockName;
    socketNameOverride() = socketName;
}

QByteArray errorBlockName()
{
    return blockNameOverride().isEmpty() ? QByteArray(kErrorBlockName) : blockNameOverride();
}

QString builderSocketName()
{
    return socketNameOverride().isEmpty() ? QString::fromLatin1(kBuilderSocketName) : socketNameOverride();
}

QByteArray BuilderText(const QString& msg)
{
    QByteArray out;
    for (char32_t c : msg.toUcs4()) {
        if (out.size() == 255)
            break;
        out.append(to1252(c));
    }
    return out;
}

void OpenErrorChannel(int waitMs)
{
    Channel& ch = channel();
    if (ch.block)
        return;
    const int socket = connectToBuilder(builderSocketName(), waitMs);
    if (socket < 0)
        return;
    ch.block = mapErrorBlock();
    if (!ch.block) {
        ::close(socket);
        return;
    }
    // The builder answers with its id; a builder that does not answer gets
    // the block but no announcements.
    ch.builderId = readBuilderId(socket, waitMs);
    put32(ch.block, std::uint32_t(::getpid()));
    put32(ch.block + 4, ch.builderId);
    ch.socket = socket;
}

void CloseErrorChannel()
{
    Channel& ch = channel();
    if (ch.block)
        ::munmap(ch.block, kErrorBlockSize);
    ch.block = nullptr;
    ch.builderId = 0;
    if (ch.socket >= 0)
        ::close(ch.socket);
    ch.socket = -1;
    ch.unsent.clear();
}

bool ErrorChannelOpen() { return channel().block != nullptr; }

void SendErrorMessage(const QString& msg, int line, int column)
{
    Channel& ch = channel();
    if (!ch.block)
        return;
    const QByteArray text = BuilderText(msg);
    ch.block[16] = static_cast<unsigned char>(text.size());
    std::memcpy(ch.block + 17, text.constData(), size_t(text.size()));
    put32(ch.block + 8, std::uint32_t(line));
    put32(ch.block + 12, std::uint32_t(column));
    if (ch.builderId == 0 || ch.socket < 0)
        return;
    sendNote(ch, kErrorWrittenMessage);
}

} // namespace kestro
