// The media players as scripts use them, playing a one-second WAV the test
// writes (no sound device needed: the end of the medium is still reached).

#include "../../HostFixture.h"

#include "script/api/media/TMediaPlayer.h"
#include "script/api/media/TWindowsMediaPlayer.h"

#include <QDataStream>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace kestro;
using namespace kestro::test;

namespace {

// Drives the script's two media players through a small script whose Act maps an operation name to
// one call on the main window's MediaPlayer or on a TWindowsMediaPlayer it creates. Act returns
// either a queried value or "error: " with the exception's text. The fixture writes a generated
// WAV into a temporary folder, act calls Act, and notesWhen polls Report for what the Notified and
// WmpClick handlers noted. Each test checks the Mode or PlayState numbers the script reads after a
// sequence of operations. The last test calls positionText directly.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Media" Width="400" Height="300" ScriptEnabled="True"/>
</main>
)";

// Act catches every exception and returns its text, so an empty result means the call went through
// and gave no value. OnNotify is attached once, in the script's main block, so Notified reports
// every notification of the main player.
const char* kScript = R"(
var Own: TMediaPlayer;
var W: TWindowsMediaPlayer;

procedure Notified(Sender: TObject);
begin
  Note('notify ' + IntToStr(MediaPlayer.NotifyValue) + ' ' + BoolToStr(MediaPlayer.Notify, True));
end;

procedure WmpClick(Sender: TObject; nButton, nShiftState, fX, fY: Integer);
begin
  Note('click ' + IntToStr(nButton) + ' ' + IntToStr(fX) + ' ' + IntToStr(fY));
end;

function Act(Op, A: string; N: Integer): string;
begin
  Result := '';
  try
    if Op = 'notify' then MediaPlayer.Notify := True
    else if Op = 'playfile' then MediaPlayer.PlayFile(A)
    else if Op = 'own' then begin Own := TMediaPlayer.Create(frmMain); Own.PlayFile(A) end
    else if Op = 'open' then begin MediaPlayer.FileName := A; MediaPlayer.Open end
    else if Op = 'play' then MediaPlayer.Play
    else if Op = 'pause' then MediaPlayer.Pause
    else if Op = 'stop' then MediaPlayer.Stop
    else if Op = 'close' then MediaPlayer.Close
    else if Op = 'rect' then MediaPlayer.DisplayRect(10, 20, 300, 200)
    else if Op = 'mode' then Result := IntToStr(MediaPlayer.Mode)
    else if Op = 'length' then Result := IntToStr(MediaPlayer.Length)
    else if Op = 'name' then Result := MediaPlayer.FileName
    else if Op = 'wmp' then begin W := TWindowsMediaPlayer.Create(frmMain); W.OnClick := @WmpClick end
    else if Op = 'url' then W.URL := A
    else if Op = 'wplay' then W.Play
    else if Op = 'wpause' then W.Pause
    else if Op = 'wstop' then W.Stop
    else if Op = 'ff' then W.FastForward
    else if Op = 'fr' then W.FastReverse
    else if Op = 'next' then W.Next
    else if Op = 'prev' then W.Previous
    else if Op = 'state' then Result := IntToStr(W.PlayState)
    else if Op = 'pos' then Result := W.CurrentPositionString
    else if Op = 'seek' then W.CurrentPosition := N / 1000
    else if Op = 'wurl' then Result := W.URL;
  except
    on E: Exception do Result := 'error: ' + E.Message;
  end;
end;

begin
  MediaPlayer.OnNotify := @Notified;
end.
)";

// A mono 16-bit WAV of `ms` milliseconds.
void writeWav(const QString& path, int ms)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QDataStream d(&f);
    d.setByteOrder(QDataStream::LittleEndian);
    // At 8000 samples per second there are 8 per millisecond, so 1000 ms gives 8000 samples.
    const quint32 samples = quint32(8 * ms);
    f.write("RIFF");
    // The RIFF size counts everything after this field: "WAVE", the 24-byte fmt chunk and the
    // 8-byte data header make 36, plus the data; one second gives 36 + 16000 = 16036.
    d << quint32(36 + samples * 2);
    f.write("WAVEfmt ");
    // The fmt chunk is size 16, format 1 (PCM), 1 channel, 8000 Hz, 16000 bytes per second (8000 ×
    // 2), 2-byte blocks and 16 bits per sample.
    d << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    f.write("data");
    d << quint32(samples * 2);
    // Sample i is 3000·sin(0.3·i), well inside the 16-bit range, so the file holds a tone rather
    // than silence.
    for (quint32 i = 0; i < samples; ++i)
        d << qint16(3000 * std::sin(i * 0.3));
}

// Each test gets a project built from the forms and script above, plus a temporary folder that is
// removed with the fixture.
class MediaApi : public ScriptApiTest {
protected:
    MediaApi() : ScriptApiTest(kForms, kScript) {}
    // The WAV's name holds a space, and the playlist test relies on that when it lists the file as
    // a bare m3u entry.
    void started() override
    {
        wav = dir.filePath(QStringLiteral("one second.wav"));
        writeWav(wav, 1000);
    }
    // Passes the operation, the string argument and the number to the script's Act, in that order.
    // The result is empty for a call that went through without a value.
    QString act(const char* op, const QString& a = {}, int n = 0)
    {
        return run(QStringLiteral("Act"), {Variant(QString::fromLatin1(op)), Variant(a), Variant(n)}).toString();
    }
    // What the script noted while events ran for up to `ms`, once `done` holds.
    QString notesWhen(const std::function<bool(const QString&)>& done, int ms = 8000)
    {
        // Notes are joined with newlines in the order they were reported. The loop stops early
        // once done accepts the collected text, otherwise after ms, and returns whatever arrived
        // either way.
        QString all;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            // qWait keeps the event loop turning, so the player's end-of-medium and notify events
            // can reach the script between polls.
            QTest::qWait(50);
            // CRLF becomes LF, so expectations can use plain newlines.
            const QString n = run(QStringLiteral("Report")).toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            if (!n.isEmpty())
                all += (all.isEmpty() ? QString() : QStringLiteral("\n")) + n;
            if (done(all))
                break;
        }
        return all;
    }
    // Holds the generated media and, in some tests, playlists and junk files; it is deleted with
    // the fixture.
    QTemporaryDir dir;
    QString wav;
};

} // namespace

// Notify is set before PlayFile, so only that command's completion is reported. NotifyValue 0 with
// Notify back to False shows that one notification used up the flag.
TEST_F(MediaApi, PlayToTheEndNotifiesOnceAndClearsNotify)
{
    EXPECT_EQ(act("mode"), QStringLiteral("0")); // not ready: nothing open
    act("notify");
    EXPECT_EQ(act("playfile", wav), QString());
    EXPECT_EQ(act("mode"), QStringLiteral("2")); // playing
    // The reported length may differ from the written 1000 ms by up to 50 ms.
    EXPECT_NEAR(act("length").toInt(), 1000, 50);
    const QString notes = notesWhen([](const QString& n) { return !n.isEmpty(); });
    EXPECT_EQ(notes, QStringLiteral("notify 0 False")); // nvSuccessful, Notify spent
    // After 300 ms more, a second Report must be empty; a repeated end-of-medium notification
    // would show up there.
    QTest::qWait(300);
    EXPECT_EQ(run(QStringLiteral("Report")).toString(), QString()); // once only
    EXPECT_EQ(act("mode"), QStringLiteral("1")); // stopped at the end
}

// Each case sets Notify and runs its operations. The notification belongs to the first operation,
// but the one after it sets the value: 2 when Stop or Close aborts the playing, 1 when Pause
// supersedes it, and 0 when a lone Pause completes at once.
TEST_F(MediaApi, NotificationsOfOvertakenCommands)
{
    struct Case {
        std::vector<const char*> ops; // the first takes the notification
        const char* notes;
    };
    const std::vector<Case> cases = {
        {{"playfile", "stop"}, "notify 2 False"},  // aborted by Stop
        {{"playfile", "close"}, "notify 2 False"}, // aborted by Close
        {{"playfile", "pause"}, "notify 1 False"}, // superseded
        {{"pause"}, "notify 0 False"},             // done at once
    };
    for (const Case& c : cases) {
        act("notify");
        for (const char* op : c.ops)
            EXPECT_EQ(act(op, wav), QString()) << op;
        EXPECT_EQ(notesWhen([](const QString& n) { return !n.isEmpty(); }, 3000), QString::fromLatin1(c.notes))
            << c.ops.front() << " then " << c.ops.back();
        // Closing and then draining Report after each case keeps one case's notes out of the next.
        act("close");
        QTest::qWait(100);
        run(QStringLiteral("Report"));
    }
}

// A TMediaPlayer the script creates does not play on its own. Its PlayFile hands the file to the
// main window's MediaPlayer, which stays hidden and whose Mode then follows each control call.
TEST_F(MediaApi, ScriptPlayersPlayThroughTheMainPlayer)
{
    EXPECT_EQ(act("own", wav), QString());
    EXPECT_EQ(act("name"), wav); // the main window's player took the file
    EXPECT_EQ(act("mode"), QStringLiteral("2"));
    auto* mainPlayer = main->findChild<TMediaPlayer*>(QStringLiteral("MediaPlayer"));
    ASSERT_NE(mainPlayer, nullptr);
    EXPECT_TRUE(mainPlayer->isHidden());

    struct Step {
        const char* op;
        const char* mode; // TMPModes: 0 not ready, 1 stopped, 2 playing, 5 paused
    };
    // Play after Stop starts again from Mode 1, and Close returns Mode to 0, the state before
    // anything was opened.
    for (const Step& s : {Step{"pause", "5"}, Step{"play", "2"}, Step{"stop", "1"}, Step{"play", "2"}, Step{"close", "0"}}) {
        EXPECT_EQ(act(s.op), QString()) << s.op;
        EXPECT_EQ(act("mode"), QString::fromLatin1(s.mode)) << s.op;
    }
}

// A DisplayRect set before anything is open is kept, then given to the video widget once a medium
// opens.
TEST_F(MediaApi, DisplayRectIsLeftTopWidthHeight)
{
    act("rect");
    auto* mainPlayer = main->findChild<TMediaPlayer*>(QStringLiteral("MediaPlayer"));
    ASSERT_NE(mainPlayer, nullptr);
    // A QRect built from two corners includes them, so left 10 with width 300 ends at 309, and top
    // 20 with height 200 ends at 219.
    EXPECT_EQ(mainPlayer->displayRect(), QRect(QPoint(10, 20), QPoint(309, 219))); // right 310, bottom 220 exclusive
    EXPECT_EQ(act("open", wav), QString());
    QWidget* video = mainPlayer->findChild<QWidget*>();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->geometry(), QRect(10, 20, 300, 200));
}

// Both players raise a script error for a missing file. The embedded player also raises one for
// 4000 'x' bytes that are no WAV. Neither leaves its not-ready state: Mode stays 0 and PlayState
// stays 0.
TEST_F(MediaApi, MissingMediumIsAScriptError)
{
    EXPECT_TRUE(act("playfile", dir.filePath(QStringLiteral("none.wav"))).startsWith(QStringLiteral("error: ")));
    EXPECT_EQ(act("mode"), QStringLiteral("0"));
    act("wmp");
    EXPECT_TRUE(act("url", dir.filePath(QStringLiteral("none.wav"))).startsWith(QStringLiteral("error: ")));
    QFile junk(dir.filePath(QStringLiteral("junk.wav")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4000, 'x'));
    junk.close();
    EXPECT_TRUE(act("url", junk.fileName()).startsWith(QStringLiteral("error: ")));
    EXPECT_EQ(act("state"), QStringLiteral("0"));
}

// The PlayState numbers used here are 0 undefined, 1 stopped, 2 paused, 3 playing, 4 fast forward,
// 5 fast reverse and 8 ended.
TEST_F(MediaApi, EmbeddedPlayerStatesAndPosition)
{
    act("wmp");
    EXPECT_EQ(act("state"), QStringLiteral("0")); // undefined before any medium
    EXPECT_EQ(act("url", wav), QString());
    EXPECT_EQ(act("state"), QStringLiteral("3")); // playing
    act("wpause");
    EXPECT_EQ(act("state"), QStringLiteral("2"));
    // seek passes N / 1000 seconds, so 500 becomes 0.5 s. The position text drops the fraction and
    // shows 00:00.
    act("seek", {}, 500);
    EXPECT_EQ(act("pos"), QStringLiteral("00:00"));
    act("ff");
    EXPECT_EQ(act("state"), QStringLiteral("4"));
    act("fr");
    EXPECT_EQ(act("state"), QStringLiteral("5"));
    QTest::qWait(600); // steps back to the start and stops
    EXPECT_EQ(act("state"), QStringLiteral("1"));
    act("wplay");
    QElapsedTimer t;
    t.start();
    // Polls for up to 8 s until the one-second file reaches its end.
    while (act("state") != QLatin1String("8") && t.elapsed() < 8000)
        QTest::qWait(50);
    EXPECT_EQ(act("state"), QStringLiteral("8")); // ended
    act("next"); // no playlist: nothing happens
    EXPECT_EQ(act("wurl"), wav);
}

// The m3u names its entries relative to the list's folder, one of them with a space, and has a
// blank line between them. second.wav lasts 3 s, so it is still playing when the state is read.
TEST_F(MediaApi, PlaylistMovesWithNextAndPrevious)
{
    const QString second = dir.filePath(QStringLiteral("second.wav"));
    writeWav(second, 3000);
    QFile list(dir.filePath(QStringLiteral("list.m3u")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("#EXTM3U\none second.wav\n\nsecond.wav\n");
    list.close();
    act("wmp");
    EXPECT_EQ(act("url", list.fileName()), QString());
    auto* w = main->findChild<TWindowsMediaPlayer*>();
    ASSERT_NE(w, nullptr);
    act("next");
    EXPECT_EQ(act("state"), QStringLiteral("3"));
    act("next"); // past the last entry: stays
    act("prev");
    act("wstop");
    EXPECT_EQ(act("state"), QStringLiteral("1"));
}

// A left click at (30, 40) inside the 200 × 100 widget reaches WmpClick as button 1 with the same
// coordinates.
TEST_F(MediaApi, EmbeddedPlayerClickReachesTheScript)
{
    act("wmp");
    auto* w = main->findChild<TWindowsMediaPlayer*>();
    ASSERT_NE(w, nullptr);
    w->setGeometry(0, 0, 200, 100);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    EXPECT_EQ(run(QStringLiteral("Report")).toString(), QStringLiteral("click 1 30 40"));
}

// positionText shows minutes and seconds below an hour, and adds unpadded hours from 3600 s on.
// Fractions are dropped, so 59.9 gives 00:59, and 36062 s gives 10:01:02.
TEST(MediaPositionText, MinutesThenHours)
{
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case& c : {Case{0, "00:00"}, Case{59.9, "00:59"}, Case{61, "01:01"}, Case{3599, "59:59"},
                          Case{3600, "1:00:00"}, Case{36000 + 62, "10:01:02"}})
        EXPECT_EQ(positionText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}
