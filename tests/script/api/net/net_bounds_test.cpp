// The web functions against servers that never finish: the bounds of
// settings.ini end them with a clear error and leave no piece of a file
// behind, and the offer to stop the script and a close request reach a
// script that waits in a transfer.

#include "script/HostFixture.h"

#include "net/LoopbackServer.h"
#include "platform/core/Ui.h"
#include "platform/net/ExchangeLimits.h"
#include "script/ScriptWatch.h"
#include "shell/ExceptionHandler.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <thread>

namespace kestro::test {
namespace {

// Runs HTTPGet and HTTPGetFile from a small script against a loopback HTTP server shared by the
// suite. settings.ini limits each exchange to 3 s, 100000 bytes in memory and 200000 bytes written
// to a file, and sets StopOfferAfter to 1. Each test reads back the script's note or the message
// it raised, the message boxes recorded in p, and the downloads folder. The exchange limits are
// reset as each fixture is destroyed. The two transfer tests clear them first, so the drip is
// ended by the stop offer or by the close request.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Test" Width="400" Height="300" ScriptEnabled="True"/>
</main>
)";

// Both procedures note the outcome instead of letting the exception leave the call, so call
// returns "raised: " plus the exact message whenever the web function raises.
const char* kScript = R"(
procedure Get(Url: string; Strict: boolean);
begin
  try
    Note('got ' + IntToStr(Length(HTTPGet(Url, Strict))));
  except on E: Exception do Note('raised: ' + E.Message); end;
end;

procedure GetFile(Url, Path: string; Strict: boolean);
begin
  try
    Note('file: ' + BoolToStr(HTTPGetFile(Url, Path, Strict), True));
  except on E: Exception do Note('raised: ' + E.Message); end;
end;

begin
end.
)";

class NetBounds : public ScriptApiTest {
protected:
    NetBounds() : ScriptApiTest(kForms, kScript)
    {
        p.write("settings.ini", "[Options]\nNetTimeLimit=3\nNetMemoryLimit=100000\nNetFileLimit=200000\n"
                                "[Script]\nStopOfferAfter=1\n");
    }
    // Clears the exchange limits taken from settings.ini, so they do not bind tests that run
    // later.
    ~NetBounds() override { net::setExchangeLimits({}); }
    // One server serves the whole suite. started fails each test at once if the server did not
    // come up.
    static void SetUpTestSuite() { web = new LoopbackServer(LoopbackServer::Http); }
    static void TearDownTestSuite()
    {
        delete web;
        web = nullptr;
    }
    void started() override { ASSERT_TRUE(web->running()) << web->error().toStdString(); }

    Variant url(const char* path) const { return Variant(web->url(QString::fromUtf8(path))); }
    // What the download's folder holds besides the project's own files.
    QStringList downloads() const { return QDir(p.dir + QStringLiteral("downloads")).entryList(QDir::Files | QDir::Hidden); }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite.
    static LoopbackServer* web;
};
LoopbackServer* NetBounds::web = nullptr;

// The expected messages must match word for word, and the numbers in them are the ones written to
// settings.ini.
const QString kTime = QStringLiteral("The exchange with the server took longer than 3 seconds (NetTimeLimit in [Options] of "
                                     "settings.ini).");
const QString kMemory = QStringLiteral("The server's answer is larger than the 100000 bytes an answer may hold in memory "
                                       "(NetMemoryLimit in [Options] of settings.ini).");
const QString kFile = QStringLiteral("The server's answer is larger than the 200000 bytes a download may write to a file "
                                     "(NetFileLimit in [Options] of settings.ini).");

// A drip of 1000 bytes, one every 0.2 s, would take 200 s. Since the ten logged "no" answers
// decline every offer, the 3 s limit ends it, and the last box is the offer's, captioned Script.
TEST_F(NetBounds, ADrippingServerEndsAtTheTimeOfTheSettingsAsATimeOutDoes)
{
    // declined offers keep the script waiting: the exchange's time ends it
    Ui::setLogForTests(p.log, QStringList(10, QStringLiteral("no")));
    EXPECT_EQ(call(QStringLiteral("Get"), {url("/drip?n=1000&every=0.2"), Variant(true)}), QStringLiteral("raised: ") + kTime);
    ASSERT_FALSE(p.boxes().isEmpty());
    EXPECT_EQ(p.boxes().last().caption, QStringLiteral("Script")) << p.boxDump();
    // without EnableExeption the time-out's box, as for any time-out (no offer now)
    p.write("settings.ini", "[Options]\nNetTimeLimit=3\n[Script]\nStopOfferAfter=0\n");
    // Rereads the script settings so that the second call gets no offer.
    applyScriptSettings();
    // Without Strict, the time-out appears as an Error box with the same text, and the answer is
    // empty, hence length 0.
    EXPECT_EQ(call(QStringLiteral("Get"), {url("/drip?n=1000&every=0.2"), Variant(false)}), QStringLiteral("got 0"));
    EXPECT_EQ(p.boxes().last().caption, QStringLiteral("Error"));
    EXPECT_EQ(p.boxes().last().text, kTime);
    // a short drip still arrives
    EXPECT_EQ(call(QStringLiteral("Get"), {url("/drip?n=5&every=0.1"), Variant(true)}), QStringLiteral("got 5"));
}

// With and without Strict alike, an answer past a size bound raises instead of showing a box, so
// the box count stays as it was.
TEST_F(NetBounds, EndlessAnswersAreRaisedAndLeaveNoFile)
{
    QDir().mkpath(p.dir + QStringLiteral("downloads"));
    const Variant target(p.dir + QStringLiteral("downloads/big.bin"));
    const qsizetype boxes = p.boxes().size();
    for (const bool strict : {false, true}) {
        EXPECT_EQ(call(QStringLiteral("Get"), {url("/endless"), Variant(strict)}), QStringLiteral("raised: ") + kMemory);
        EXPECT_EQ(call(QStringLiteral("GetFile"), {url("/endless"), target, Variant(strict)}), QStringLiteral("raised: ") + kFile);
        // /claims announces 1099511627776 bytes, more than either bound, and the raised message
        // quotes that announced size.
        EXPECT_TRUE(call(QStringLiteral("Get"), {url("/claims"), Variant(strict)})
                        .startsWith(QStringLiteral("raised: The server announces an answer of 1099511627776 bytes")));
        EXPECT_TRUE(downloads().isEmpty()) << downloads().join(u' ').toStdString();
    }
    EXPECT_EQ(p.boxes().size(), boxes) << p.boxDump();
    // answers within the bounds
    EXPECT_EQ(call(QStringLiteral("Get"), {url("/large?size=100000"), Variant(true)}), QStringLiteral("got 100000"));
    EXPECT_EQ(call(QStringLiteral("GetFile"), {url("/large?size=200000"), target, Variant(true)}), QStringLiteral("file: True"));
    EXPECT_EQ(downloads(), QStringList{QStringLiteral("big.bin")});
    EXPECT_EQ(QFileInfo(target.toString()).size(), 200000);
}

// The logged "yes" accepts the first offer. The stop must come within 15 s, though the drip of
// 100000 bytes at 0.1 s each would last about 10000 s, and no partial download may remain.
TEST_F(NetBounds, TheOfferToStopReachesAScriptInATransfer)
{
    QDir().mkpath(p.dir + QStringLiteral("downloads"));
    net::setExchangeLimits({}); // nothing else would end the drip for minutes
    const Variant target(p.dir + QStringLiteral("downloads/drip.txt"));
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "HTTPGetFile" : "HTTPGet");
        const qsizetype before = p.boxes().size();
        Ui::setLogForTests(p.log, {QStringLiteral("yes")});
        QElapsedTimer took;
        took.start();
        VariantArray args{url("/drip?n=100000&every=0.1")};
        if (toFile) args.append(target);
        args.append(Variant(true));
        // the stop is no error the script's handler can take: it leaves the
        // call for the global handler, and nothing is noted
        GuardedNotify([&] {
            run(toFile ? QStringLiteral("GetFile") : QStringLiteral("Get"), args);
            return true;
        });
        EXPECT_EQ(call(QStringLiteral("Report")), QString());
        EXPECT_LT(took.elapsed(), 15000);
        // The offer's box is the first one after those already there, and the report of the stop
        // is the last.
        const QList<Box> boxes = p.boxes();
        ASSERT_GE(boxes.size(), before + 2) << p.boxDump();
        EXPECT_TRUE(boxes[before].text.endsWith(QStringLiteral("Stop the script?"))) << p.boxDump();
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("The script was stopped after running"))) << p.boxDump();
        EXPECT_TRUE(downloads().isEmpty()) << downloads().join(u' ').toStdString();
    }
}

TEST_F(NetBounds, ACloseRequestReachesAScriptInATransfer)
{
    QDir().mkpath(p.dir + QStringLiteral("downloads"));
    net::setExchangeLimits({});
    // Another thread posts a close event to the main window 1.5 s into the transfer; postEvent may
    // be called from any thread.
    std::thread closer([w = main] {
        QThread::msleep(1500);
        QCoreApplication::postEvent(w, new QCloseEvent);
    });
    QElapsedTimer took;
    took.start();
    GuardedNotify([&] {
        run(QStringLiteral("GetFile"),
            {url("/drip?n=100000&every=0.1"), Variant(p.dir + QStringLiteral("downloads/drip.txt")), Variant(true)});
        return true;
    });
    // Joins only after run has returned, which the close request is expected to bring about.
    closer.join();
    EXPECT_EQ(call(QStringLiteral("Report")), QString());
    EXPECT_LT(took.elapsed(), 15000);
    EXPECT_TRUE(p.boxes().last().text.contains(QStringLiteral("The script was stopped because its window was closed")))
        << p.boxDump();
    EXPECT_TRUE(downloads().isEmpty()) << downloads().join(u' ').toStdString();
}

} // namespace
} // namespace kestro::test
