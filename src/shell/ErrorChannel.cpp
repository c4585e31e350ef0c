#include "shell/ErrorChannel.h"

#include <QLocalSocket>
#include <QtEndian>

#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestro {

namespace {

struct Channel {
    std::unique_ptr<QLocalSocket> socket;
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
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(builderSocketName());
    if (!socket->waitForConnected(waitMs))
        return;

    const int fd = ::shm_open(errorBlockName().constData(), O_CREAT | O_RDWR, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    // The name is visible to every user: a block someone else made is not
    // written to, and ours stays owner-only whoever made it first.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0
        || (st.st_size < kErrorBlockSize && ::ftruncate(fd, kErrorBlockSize) != 0)) {
        ::close(fd);
        return;
    }
    void* view = ::mmap(nullptr, kErrorBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED)
        return;
    ch.block = static_cast<unsigned char*>(view);

    // The builder answers with its id; a builder that does not answer gets
    // the block but no announcements.
    while (socket->bytesAvailable() < 4 && socket->waitForReadyRead(waitMs)) {
    }
    if (socket->bytesAvailable() >= 4) {
        const QByteArray id = socket->read(4);
        ch.builderId = qFromLittleEndian<std::uint32_t>(id.constData());
    }
    put32(ch.block, std::uint32_t(::getpid()));
    put32(ch.block + 4, ch.builderId);
    ch.socket = std::move(socket);
}

void CloseErrorChannel()
{
    Channel& ch = channel();
    if (ch.block)
        ::munmap(ch.block, kErrorBlockSize);
    ch.block = nullptr;
    ch.builderId = 0;
    if (ch.socket)
        ch.socket->abort();
    ch.socket.reset();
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
    if (ch.builderId == 0 || !ch.socket)
        return;
    unsigned char note[4];
    put32(note, kErrorWrittenMessage);
    ch.socket->write(reinterpret_cast<const char*>(note), 4);
    ch.socket->flush();
}

} // namespace kestro
