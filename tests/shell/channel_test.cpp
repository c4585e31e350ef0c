// The builder channel read back by a test acting as the builder: it listens
// on the local socket, answers with its id and reads the shared block.

#include "ShellFixture.h"

#include "shell/ErrorChannel.h"
#include "shell/ExceptionHandler.h"
#include "shell/TfrmMainKestro.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <stdexcept>
#include <memory>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// Checks how the runtime reports script errors to a builder process over a local socket and a
// named shared-memory block. Builder plays that process on its own thread. It listens, writes its
// id back when the runtime connects, and counts each four-byte note equal to kErrorWrittenMessage.
// readBlock parses the block at fixed offsets. The tests expect the channel to open with /debug as
// the first argument and a builder listening, and not when either is missing. Each error then
// rewrites the block and sends one note. The end-to-end cases run in a fixed order inside one
// test, under names that carry this process id.
constexpr std::uint32_t kBuilderId = 0x00C0FFEE;

// The builder: listens, answers the runtime's connection with its id and
// counts the announcements it receives.
class Builder {
public:
    // A socket or block left from an earlier run is removed first, so the runtime meets only this
    // builder.
    explicit Builder(bool answer = true)
    {
        QLocalServer::removeServer(builderSocketName());
        ::shm_unlink(errorBlockName().constData());
        thread_.reset(QThread::create([this, answer] {
            QLocalServer server;
            server.setSocketOptions(QLocalServer::UserAccessOption);
            listening_ = server.listen(builderSocketName());
            // ready_ is set whether or not listen worked. The constructor spins on it, so
            // listening() is settled by the time construction returns.
            ready_ = true;
            if (!listening_)
                return;
            // The 20 ms wait lets the loop notice stop_, so the destructor can end a builder that
            // nobody connected to.
            while (!stop_ && !server.waitForNewConnection(20)) {
            }
            if (stop_)
                return;
            QLocalSocket* s = server.nextPendingConnection();
            // The id goes out as four little-endian bytes. A builder made with answer false sends
            // nothing, and the block's builder field then stays 0.
            if (answer) {
                unsigned char id[4];
                qToLittleEndian(kBuilderId, id);
                s->write(reinterpret_cast<const char*>(id), 4);
                s->flush();
                s->waitForBytesWritten(1000);
            }
            while (!stop_ && s->state() == QLocalSocket::ConnectedState) {
                if (s->waitForReadyRead(50)) {
                    // Notes are taken four bytes at a time; a partial note waits for the next
                    // read, and other values are read and dropped.
                    while (s->bytesAvailable() >= 4) {
                        const QByteArray note = s->read(4);
                        if (qFromLittleEndian<std::uint32_t>(note.constData()) == kErrorWrittenMessage)
                            ++announced;
                    }
                }
            }
        }));
        thread_->start();
        while (!ready_)
            std::this_thread::yield();
    }
    ~Builder()
    {
        // stop_ ends either wait loop within its 20 or 50 ms timeout before the thread is joined.
        stop_ = true;
        thread_->wait();
        ::shm_unlink(errorBlockName().constData());
    }
    bool listening() const { return listening_; }
    // Polls every 10 ms, so the default 2000 ms gives at most 200 checks, and it returns as soon
    // as n notes have arrived.
    bool waitAnnounced(int n, int ms = 2000)
    {
        for (int i = 0; i < ms / 10 && announced < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return announced >= n;
    }

    // Atomic because the builder thread increments it while the test thread reads it.
    std::atomic<int> announced{0};

private:
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> listening_{false};
    std::atomic<bool> stop_{false};
};

struct Block {
    std::uint32_t runtime = 0, builder = 0;
    std::int32_t line = 0, column = 0;
    QByteArray text;
};

// Layout read here: bytes 0-3 hold the runtime's pid, 4-7 the builder id, 8-11 the line and 12-15
// the column, all little-endian; byte 16 is the text length and the text starts at byte 17.
// Returns false when no block exists or a full kErrorBlockSize read fails.
bool readBlock(Block& b)
{
    const int fd = ::shm_open(errorBlockName().constData(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    unsigned char raw[kErrorBlockSize];
    const bool ok = ::pread(fd, raw, sizeof raw, 0) == kErrorBlockSize;
    ::close(fd);
    b.runtime = qFromLittleEndian<std::uint32_t>(raw);
    b.builder = qFromLittleEndian<std::uint32_t>(raw + 4);
    b.line = qFromLittleEndian<std::int32_t>(raw + 8);
    b.column = qFromLittleEndian<std::int32_t>(raw + 12);
    b.text = QByteArray(reinterpret_cast<const char*>(raw + 17), raw[16]);
    return ok;
}

} // namespace

// Each AppException after fsScriptRunLine sets a position should produce one note and a block
// carrying that position.
void errorsReachTheBuilderWithLineAndColumn()
{
    Builder builder;
    ASSERT_TRUE(builder.listening());
    ProjectFolder p;
    p.setMainForm("ScriptEnabled=\"True\"");
    Startup& s = p.start({}, {"/debug"});
    ASSERT_TRUE(ErrorChannelOpen());

    struct stat st {};
    const int fd = ::shm_open(errorBlockName().constData(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fstat(fd, &st), 0);
    ::close(fd);
    // The block is readable and writable only by its owner, and its size is exactly
    // kErrorBlockSize.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, kErrorBlockSize);

    struct Case { QString pos; int line, column; QString message; QByteArray sent; };
    const QString long300(300, u'x');
    // Positions parse as line:column, and a missing or non-numeric part becomes -1; for example,
    // "abc:5" gives -1 and 5. The 300-character message arrives as 255 bytes, and characters
    // outside the builder's code page become '?'.
    const Case cases[] = {
        {"", -1, -1, "before any line ran", "before any line ran"},
        {"12:7", 12, 7, "Division by zero", "Division by zero"},
        {"abc:5", -1, 5, "bad line", "bad line"},
        {"40", 40, -1, "no column", "no column"},
        {"3:4", 3, 4, long300, QByteArray(255, 'x')},
        {"1:1", 1, 1, QString::fromUtf8("caf\u00e9 \u20ac5 \u043f\u0440 \U0001F600"), QByteArray("caf\xe9 \x80" "5 ?? ?")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos.toStdString());
        s.mainWindow()->fsScriptRunLine(QString(), c.pos);
        s.mainWindow()->AppException(c.message);
        // n counts notes across all cases, because the builder's count is never reset.
        ASSERT_TRUE(builder.waitAnnounced(++n));
        Block b;
        ASSERT_TRUE(readBlock(b));
        EXPECT_EQ(b.runtime, std::uint32_t(::getpid()));
        EXPECT_EQ(b.builder, kBuilderId);
        EXPECT_EQ(b.line, c.line);
        EXPECT_EQ(b.column, c.column);
        EXPECT_EQ(b.text, c.sent);
        // no position, no line for it
        EXPECT_EQ(p.boxes().last().text, c.pos.isEmpty() ? c.message : c.message + "\rScript position: " + c.pos);
        EXPECT_EQ(p.boxes().last().caption, "Exception");
    }
    // Ending the startup closes the channel.
    p.startup.reset();
    EXPECT_FALSE(ErrorChannelOpen());
}

void aBlockTheBuilderMadeBecomesOwnerOnly()
{
    Builder builder;
    // A block the builder already made with mode 0666 must be taken over, narrowed to owner-only
    // and sized by the runtime.
    const int made = ::shm_open(errorBlockName().constData(), O_CREAT | O_RDWR, 0666);
    ASSERT_GE(made, 0);
    ::fchmod(made, 0666);
    ::close(made);
    ProjectFolder p;
    p.start({}, {"/debug"});
    ASSERT_TRUE(ErrorChannelOpen());
    struct stat st {};
    const int fd = ::shm_open(errorBlockName().constData(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ::fstat(fd, &st);
    ::close(fd);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, kErrorBlockSize);
}

void noBlockWithoutDebugFirstOrWithoutBuilder()
{
    struct Case { const char* name; QStringList args; bool listen; };
    const Case cases[] = {
        {"debug second", {"x", "/debug"}, true},
        {"debug in another case", {"/DEBUG"}, true},
        {"no builder listening", {"/debug"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Builder> builder;
        // Each case starts without the socket or block of the previous case.
        QLocalServer::removeServer(builderSocketName());
        ::shm_unlink(errorBlockName().constData());
        if (c.listen)
            builder = std::make_unique<Builder>();
        ProjectFolder p;
        p.setMainForm("ScriptEnabled=\"True\"");
        Startup& s = p.start({}, c.args);
        EXPECT_FALSE(ErrorChannelOpen());
        s.mainWindow()->fsScriptRunLine(QString(), "2:3");
        s.mainWindow()->AppException("boom");
        Block b;
        // No block exists, so readBlock fails.
        EXPECT_FALSE(readBlock(b));
        // The box still shows the script position.
        EXPECT_EQ(p.boxes().last().text, "boom\rScript position: 2:3");
        p.startup.reset();
    }
}

void builderThatDoesNotAnswerGetsTheBlockButNoAnnouncement()
{
    Builder builder(false);
    ProjectFolder p;
    p.setMainForm("ScriptEnabled=\"True\"");
    Startup& s = p.start({}, {"/debug"});
    ASSERT_TRUE(ErrorChannelOpen());
    s.mainWindow()->AppException("quiet");
    Block b;
    ASSERT_TRUE(readBlock(b));
    // No id was answered, so the builder field stays 0.
    EXPECT_EQ(b.builder, 0u);
    EXPECT_EQ(b.text, "quiet");
    // Waits 300 ms for a note that must not arrive.
    EXPECT_FALSE(builder.waitAnnounced(1, 300));
}

void scriptsOffShowOnlyTheMessageAndSendNothing()
{
    Builder builder;
    ProjectFolder p;
    Startup& s = p.start({}, {"/debug"});
    // This main form has no ScriptEnabled, so fsScriptRunLine records no position.
    s.mainWindow()->fsScriptRunLine(QString(), "5:6");
    EXPECT_TRUE(s.mainWindow()->scriptPosition().isEmpty());
    HandleEscapedException(std::make_exception_ptr(std::runtime_error("plain failure")));
    ASSERT_FALSE(p.boxes().isEmpty());
    EXPECT_EQ(p.boxes().last().caption, "Exception");
    EXPECT_EQ(p.boxes().last().icon, "error");
    EXPECT_EQ(p.boxes().last().text, "plain failure");
    EXPECT_FALSE(builder.waitAnnounced(1, 300));
}

TEST(ExceptionHandler, TheBoxShowsTheLastScriptPosition)
{
    ProjectFolder p;
    p.setMainForm("ScriptEnabled=\"True\"");
    Startup& s = p.start();
    s.mainWindow()->fsScriptRunLine(QString(), "8:2");
    HandleEscapedException(std::make_exception_ptr(std::runtime_error("from a handler")));
    ASSERT_FALSE(p.boxes().isEmpty());
    EXPECT_EQ(p.boxes().last().text, "from a handler\rScript position: 8:2");
}

// One test: the cases share the socket and the block. Their names are
// this process's own, so runs on one machine do not meet.
TEST(BuilderChannel, Roads)
{
    // The default names are checked before they are replaced for the run.
    EXPECT_EQ(errorBlockName(), "/ZenthraErrors");
    EXPECT_EQ(builderSocketName(), "TfrmMainPXN");
    const QString suffix = QStringLiteral("-test-%1").arg(QCoreApplication::applicationPid());
    setErrorChannelNamesForTests(("/ZenthraErrors" + suffix).toLatin1(), "TfrmMainPXN" + suffix);
    // Restore puts the default names back whenever the test leaves, including after a failed
    // ASSERT.
    struct Restore {
        ~Restore() { setErrorChannelNamesForTests({}, {}); }
    } restore;
    {
        SCOPED_TRACE("errors reach the builder");
        errorsReachTheBuilderWithLineAndColumn();
    }
    {
        SCOPED_TRACE("block made by the builder");
        aBlockTheBuilderMadeBecomesOwnerOnly();
    }
    {
        SCOPED_TRACE("no block");
        noBlockWithoutDebugFirstOrWithoutBuilder();
    }
    {
        SCOPED_TRACE("silent builder");
        builderThatDoesNotAnswerGetsTheBlockButNoAnnouncement();
    }
    {
        SCOPED_TRACE("scripts off");
        scriptsOffShowOnlyTheMessageAndSendNothing();
    }
}

TEST(BuilderText, WindowsCodePageWithQuestionMarks)
{
    // Characters that have a byte in the builder's code page map to that byte; the last character
    // has none and becomes '?'. 256 characters are cut to 255 bytes.
    EXPECT_EQ(BuilderText(QString::fromUtf8("\u2013\u201c\u0178\u00ff\u0100")), QByteArray("\x96\x93\x9f\xff?"));
    EXPECT_EQ(BuilderText(QString(256, u'\u00e9')).size(), 255);
}

TEST(ExceptionHandler, AnExceptionEscapingAnEventIsShownAndTheEventCountsAsUnhandled)
{
    ProjectFolder p;
    p.start();
    bool delivered = false;
    // GuardedNotify returns the handler's result. When the handler throws, it returns false after
    // showing the escaped exception in a box.
    EXPECT_FALSE(GuardedNotify([]() -> bool { throw std::runtime_error("escaped"); }));
    EXPECT_TRUE(GuardedNotify([&] { return delivered = true; }));
    EXPECT_TRUE(delivered);
    ASSERT_EQ(p.boxes().size(), 1);
    EXPECT_EQ(p.boxes()[0].caption, "Exception");
    EXPECT_EQ(p.boxes()[0].text, "escaped");
}

// The socket is found where a local server listens under the same name: an
// absolute name is the path itself, any other lies in the temp folder. A
// name too long for a socket address is refused, never cut short.
TEST(BuilderChannel, SocketPathOfTheName)
{
    QTemporaryDir dir;
    const QString base = dir.path() + u'/';
    const int room = 106 - int(QFile::encodeName(base).size()); // the longest path a local server takes
    // The temporary folder's path must leave room for the long-name cases below.
    ASSERT_GT(room, 8);
    const QString longest = base + QString(room, u'p');
    const QString relative = QStringLiteral("kestro-channel-%1").arg(QCoreApplication::applicationPid());
    struct Case { const char* what; QString listen, name; bool open; };
    const Case cases[] = {
        {"absolute", base + "builder", base + "builder", true},
        {"relative: the temp folder", QDir::tempPath() + u'/' + relative, relative, true},
        {"nobody listens", base + "builder2", base + "nobody", false},
        {"longest path", longest, longest, true},
        {"one byte too long", longest, longest + u'x', false},
        {"far too long, not cut short", longest, longest + QString(300, u'x'), false},
    };
    const QByteArray block = QStringLiteral("/ZenthraErrors-path-%1").arg(QCoreApplication::applicationPid()).toLatin1();
    struct Restore {
        ~Restore() { setErrorChannelNamesForTests({}, {}); }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLocalServer server;
        QLocalServer::removeServer(c.listen);
        ASSERT_TRUE(server.listen(c.listen)) << server.errorString().toStdString();
        setErrorChannelNamesForTests(block, c.name);
        OpenErrorChannel(100);
        EXPECT_EQ(ErrorChannelOpen(), c.open);
        // Each case closes the channel and removes its block, so the next case opens from nothing.
        CloseErrorChannel();
        ::shm_unlink(block.constData());
    }
}

// A builder that closed its end: the block is still written, the notes stop,
// and the program neither dies of a broken pipe nor waits.
TEST(BuilderChannel, ABuilderThatWentAwayStopsOnlyTheNotes)
{
    const QString suffix = QStringLiteral("-gone-%1").arg(QCoreApplication::applicationPid());
    setErrorChannelNamesForTests(("/ZenthraErrors" + suffix).toLatin1(), "TfrmMainPXN" + suffix);
    struct Restore {
        // pipe holds the SIGPIPE action that was in place before the test changed it.
        struct sigaction pipe {};
        ~Restore()
        {
            CloseErrorChannel();
            setErrorChannelNamesForTests({}, {});
            ::sigaction(SIGPIPE, &pipe, nullptr);
        }
    } restore;
    auto builder = std::make_unique<Builder>();
    OpenErrorChannel();
    ASSERT_TRUE(ErrorChannelOpen());
    SendErrorMessage("first", 1, 2);
    // The builder received the first note while it was still connected.
    ASSERT_TRUE(builder->waitAnnounced(1));
    // The program itself does not ignore SIGPIPE; the test's local server did.
    struct sigaction byDefault {};
    // With the default action, a SIGPIPE ends the process, so the sends below pass only if the
    // runtime never raises one.
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &byDefault, &restore.pipe);
    // the block outlives the builder's unlinking it
    const int fd = ::shm_open(errorBlockName().constData(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    // Destroying the builder closes its end of the socket.
    builder.reset();
    for (int i = 0; i < 3; ++i)
        SendErrorMessage(QStringLiteral("after %1").arg(i), 3, 4);
    // Losing the builder stops the notes but keeps the channel open.
    EXPECT_TRUE(ErrorChannelOpen());
    unsigned char raw[kErrorBlockSize];
    ASSERT_EQ(::pread(fd, raw, sizeof raw, 0), kErrorBlockSize);
    ::close(fd);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(raw + 17), raw[16]), "after 2");
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(raw + 8), 3);
}
