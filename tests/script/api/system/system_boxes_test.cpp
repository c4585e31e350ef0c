// The message boxes scripts show: the flags' buttons, icon and default
// button, the identifier of each answer, and the box that closes itself.

#include "../../HostFixture.h"


#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace kestro;
using namespace kestro::test;

namespace {

const char* kForms = kMainWindowOnly;

// Box returns MessageBox's answer identifier. TimedBox returns MessageDlgTimeOut's result as a
// Variant, so the timed test can check its type.
const char* kScript = R"(
function Box(Flags: Integer): Integer;
begin
  Result := MessageBox('Text', 'Caption', Flags);
end;

function TimedBox(Flags, Ms: Integer): Variant;
begin
  Result := MessageDlgTimeOut('Closing soon', 'Note', Flags, Ms);
end;

begin
end.
)";

class SystemBoxes : public ScriptApiTest {
protected:
    SystemBoxes() : ScriptApiTest(kForms, kScript) {}

    // The boxes logged since the answers were set, as JSON objects.
    QList<QJsonObject> logged() const
    {
        // Each non-empty line of the log is one JSON object for one box shown. If no log file
        // exists, no box was shown and the list is empty.
        QList<QJsonObject> out;
        QFile f(p.log);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.trimmed().isEmpty())
                    out << QJsonDocument::fromJson(line).object();
        return out;
    }
    void answer(const QStringList& answers)
    {
        // The old log is removed first, so logged() only sees boxes shown after this call. The
        // answers are handed to the boxes in order, and with no answer a box takes its default
        // button.
        QFile::remove(p.log);
        Ui::setLogForTests(p.log, answers);
    }
};

QString joined(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray()) out << x.toString();
    return out.join(u',');
}

// The low nibble of the flags picks the button set. 0x10, 0x20, 0x30 and 0x40 pick the error,
// question, warning and information icons. 0x100, 0x200 and 0x300 pick the second, third and
// fourth button as default, and 0x4000 adds help. For example, 0x3|0x20|0x200 gives yes,no,cancel
// with a question icon and cancel as default, and taking the default returns 2.
TEST_F(SystemBoxes, FlagsGiveButtonsIconDefaultAndTheAnswerId)
{
    const struct {
        int flags;
        const char* answer; // "" takes the default button
        const char* buttons;
        const char* icon;
        const char* defaultButton; // "" for a box of one button
        int id;
    } cases[] = {
        {0x0, "", "ok", "none", "", 1},
        {0x1 | 0x30, "cancel", "ok,cancel", "warning", "ok", 2},
        {0x2 | 0x10 | 0x100, "", "abort,retry,ignore", "error", "retry", 4},
        {0x2, "abort", "abort,retry,ignore", "none", "abort", 3},
        {0x2, "ignore", "abort,retry,ignore", "none", "abort", 5},
        {0x3 | 0x20 | 0x200, "", "yes,no,cancel", "question", "cancel", 2},
        {0x4 | 0x40, "no", "yes,no", "information", "yes", 7},
        {0x4 | 0x40, "yes", "yes,no", "information", "yes", 6},
        // a default beyond the last button is the first one
        {0x4 | 0x300, "", "yes,no", "none", "yes", 6},
        {0x5, "retry", "cancel,retry", "none", "retry", 4},
        {0x6 | 0x100, "", "cancel,tryagain,continue", "none", "tryagain", 10},
        {0x6, "continue", "cancel,tryagain,continue", "none", "cancel", 11},
        {0x4000, "help", "ok,help", "none", "ok", 9},
        // an answer naming no button of the box takes its default
        {0x1, "yes", "ok,cancel", "none", "ok", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // An empty answer list lets the box take its default button.
        answer(*c.answer ? QStringList{QString::fromLatin1(c.answer)} : QStringList{});
        EXPECT_EQ(run(QStringLiteral("Box"), {Variant(c.flags)}).toInt(), c.id);
        const QList<QJsonObject> boxes = logged();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0][u"caption"].toString(), QStringLiteral("Caption"));
        EXPECT_EQ(boxes[0][u"text"].toString(), QStringLiteral("Text"));
        EXPECT_EQ(joined(boxes[0][u"buttons"]), QLatin1String(c.buttons));
        EXPECT_EQ(boxes[0][u"icon"].toString(), QLatin1String(c.icon));
        EXPECT_EQ(boxes[0][u"default"].toString(), QLatin1String(c.defaultButton));
        EXPECT_FALSE(boxes[0].contains(u"timeout"));
    }
}

// Flags 0x7, and 0xF with an icon bit, name no button set. MessageBox then returns 0 and nothing
// is logged.
TEST_F(SystemBoxes, ButtonSetTheFlagsCannotNameShowsNoBox)
{
    answer({});
    EXPECT_EQ(run(QStringLiteral("Box"), {Variant(0x7)}).toInt(), 0);
    EXPECT_EQ(run(QStringLiteral("Box"), {Variant(0xF | 0x40)}).toInt(), 0);
    EXPECT_TRUE(logged().isEmpty());
}

TEST_F(SystemBoxes, TimedBoxIsInFrontAndAnswersTheTimeOut)
{
    // The answer "timeout" closes the first box as if its time had run out, and "no" answers the
    // second box.
    answer({QStringLiteral("timeout"), QStringLiteral("no")});
    const Variant closed = run(QStringLiteral("TimedBox"), {Variant(0x1), Variant(5000)});
    EXPECT_EQ(closed.type(), Variant::Type::Int32);
    // A box closed by its timeout returns 32000, not the identifier of any button.
    EXPECT_EQ(closed.toInt(), 32000);
    EXPECT_EQ(run(QStringLiteral("TimedBox"), {Variant(0x4 | 0x20), Variant(5000)}).toInt(), 7);
    const QList<QJsonObject> boxes = logged();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0][u"timeout"].toString(), QStringLiteral("5000"));
    EXPECT_EQ(boxes[0][u"foreground"].toString(), QStringLiteral("true"));
    EXPECT_EQ(joined(boxes[1][u"buttons"]), QStringLiteral("yes,no"));
    EXPECT_EQ(boxes[1][u"icon"].toString(), QStringLiteral("question"));
}

TEST_F(SystemBoxes, TimedBoxOnScreenClosesItselfAfterItsTime)
{
    // Both the environment variable and the test log are switched off so that a real box appears.
    // Restore puts the variable back when the test ends, even after a failed ASSERT.
    const QByteArray logFromEnvironment = qgetenv("KESTRO_UI_LOG");
    qunsetenv("KESTRO_UI_LOG");
    Ui::setLogForTests(QString(), {});
    struct Restore {
        QByteArray log;
        ~Restore() { if (!log.isEmpty()) qputenv("KESTRO_UI_LOG", log); }
    } restore{logFromEnvironment};
    ASSERT_FALSE(Ui::isLogged());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(run(QStringLiteral("TimedBox"), {Variant(0x1), Variant(200)}).toInt(), 32000);
    // The call returns only after at least the 200 ms the box was given.
    EXPECT_GE(clock.elapsed(), 200);
}

} // namespace
