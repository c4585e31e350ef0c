// Regular expressions: every match of patterns × subjects against Python's
// re with re.ASCII (the same dialect: ASCII \w \d \b, the same rule after an
// empty match), caseless non-ASCII letters, invalid patterns and the match
// limit ending endless backtracking.

#include "platform/text/RegExp.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

using namespace kestro::text;

namespace {

QChar high() { return QChar(char16_t(0xD800)); }

// Every match as "start-end" of each group ("u" unset), groups by ",",
// matches by ";" (offsets in UTF-16 code units).
QString spans(const RegExpMatches& m)
{
    QStringList all;
    const std::size_t per = std::size_t(2 * (m.groups + 1));
    for (std::size_t i = 0; i < m.count(); ++i) {
        QStringList groups;
        for (int g = 0; g <= m.groups; ++g) {
            const auto s = m.offsets[i * per + std::size_t(2 * g)];
            const auto e = m.offsets[i * per + std::size_t(2 * g) + 1];
            groups << (s < 0 ? QStringLiteral("u") : QStringLiteral("%1-%2").arg(s).arg(e));
        }
        all << groups.join(u',');
    }
    return all.join(u';');
}

// The same for Python, one line per case; subjects are BMP only so code
// points and UTF-16 offsets agree.
QStringList pythonSpans(const QList<QPair<QString, QString>>& cases)
{
    QString input;
    for (const auto& [p, s] : cases) input += u'=' + p.toUtf8().toHex() + u':' + s.toUtf8().toHex() + u'\n';
    QProcess py;
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import re, sys
for line in sys.stdin:
    p, s = (bytes.fromhex(x).decode() for x in line.strip()[1:].split(':'))
    out = []
    for m in re.finditer(p, s, re.ASCII):
        out.append(','.join('u' if m.span(g)[0] < 0 else '%d-%d' % m.span(g) for g in range(m.re.groups + 1)))
    print(';'.join(out))
)")});
    py.write(input.toUtf8());
    py.closeWriteChannel();
    EXPECT_TRUE(py.waitForFinished(30000));
    return QString::fromUtf8(py.readAllStandardOutput()).split(u'\n');
}

TEST(RegExp, MatchesAsPythonAsciiDoes)
{
    const QStringList patterns = {
        "\\d+", "(\\w+)@(\\w+)\\.com", "\\bcat\\b", "a*", "x*", "(a)|(b)", "^", "$", "(?m)^\\w", "",
        "[^,]*", "(\\d{2})-(\\d{2})?", "é+", "(?i)abc", "\\s+", "(a|ab)(c|bcd)(d*)", "\\W",
    };
    const QStringList subjects = {
        "", "abc", "cat concat cat", "a1 bb22 ccc333", "joe@site.com, ann@x.com", "aaa baab",
        "a,b,,c", "12-34 56- 78-9", "café été éé", "ABC abc AbC", "line1\nline2\n", "çat cat_ 9cat",
    };
    QList<QPair<QString, QString>> cases;
    for (const QString& p : patterns)
        for (const QString& s : subjects) cases.append({p, s});
    const QStringList expected = pythonSpans(cases);
    ASSERT_GE(expected.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const RegExp re(cases[i].first);
        EXPECT_EQ(spans(re.matchAll(cases[i].second)), expected[i])
            << "pattern " << cases[i].first.toStdString() << " subject " << cases[i].second.toStdString();
    }
}

TEST(RegExp, LongSubjectsWithUnevenMatchesAgreeWithPython)
{
    // thousands of matches bunched at one end of a long text, and empty
    // matches between them: every one kept, in order
    const QString dense = QStringLiteral("k=12;").repeated(3000);
    const QString sparse = QString(200000, u'.') + QStringLiteral("k=3;").repeated(50);
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("(k)=(\\d+)"), dense + sparse},
        {QStringLiteral("(k)=(\\d+)"), sparse + dense},
        {QStringLiteral("\\d*"), dense + QString(5000, u'.')},
    };
    const QStringList expected = pythonSpans(cases);
    ASSERT_GE(expected.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const RegExpMatches m = RegExp(cases[i].first).matchAll(cases[i].second);
        EXPECT_GT(m.count(), 3000u) << i;
        EXPECT_EQ(spans(m), expected[i]) << "case " << i;
    }
}

TEST(RegExp, CaselessFoldsNonAsciiLetters)
{
    // written out: Python's ASCII mode does not fold these
    const struct { const char* pattern; const char* subject; const char* spans; } rows[] = {
        {"(?i)été", "ÉTÉ été Été", "0-3;4-7;8-11"},
        {"(?i)ж+", "ЖжЖ x", "0-3"},
        {"\\w+", "naïve", "0-2;3-5"},   // \w stays ASCII even when caseless is off
    };
    for (const auto& r : rows) {
        const RegExp re(QString::fromUtf8(r.pattern));
        EXPECT_EQ(spans(re.matchAll(QString::fromUtf8(r.subject))), QString::fromLatin1(r.spans)) << r.pattern;
    }
}

TEST(RegExp, EmptyMatchNeverSplitsASurrogatePair)
{
    const QString s = QStringLiteral("a\U0001F600b");   // a, a pair, b
    const RegExp re(QStringLiteral("x*"));
    EXPECT_EQ(spans(re.matchAll(s)), QStringLiteral("0-0;1-1;3-3;4-4"));
    const RegExp dot(QStringLiteral("."));
    EXPECT_EQ(spans(dot.matchAll(s)), QStringLiteral("0-1;1-3;3-4"));
}

TEST(RegExp, GroupTextsAndUnsetGroups)
{
    const RegExp re(QStringLiteral("(a)|(b)"));
    const RegExpMatches m = re.matchAll(QStringLiteral("ba"));
    ASSERT_EQ(m.count(), 2u);
    EXPECT_EQ(m.text(0, 0), QStringLiteral("b"));
    EXPECT_EQ(m.text(0, 1), QString());
    EXPECT_EQ(m.text(0, 2), QStringLiteral("b"));
    EXPECT_EQ(m.text(1, 1), QStringLiteral("a"));
}

TEST(RegExp, InvalidPatternsRaise)
{
    for (const char* p : {"(", "a{2,1}", "[z-a]", "\\", "(?<n>a)(?<n>b)"}) {
        try {
            RegExp re{QString::fromLatin1(p)};
            ADD_FAILURE() << p << " compiled";
        } catch (const RegExpError& e) {
            EXPECT_TRUE(e.text.contains(QLatin1String("at offset"))) << e.text.toStdString();
        }
    }
}

TEST(RegExp, EndlessBacktrackingEndsInAnError)
{
    const RegExp re(QStringLiteral("(a+)+$"));
    const QString subject = QString(64, u'a') + u'b';
    EXPECT_THROW(re.matchAll(subject), RegExpError);
    const RegExp alternatives(QStringLiteral("(a|aa)+$"));
    EXPECT_THROW(alternatives.matchAll(QString(200, u'a') + u'b'), RegExpError);
}

// A lone surrogate is matched by nothing and no match crosses it: the text
// on each side is matched as a text of its own that neither starts nor ends
// the subject.
TEST(RegExp, LoneSurrogatesInTheSubjectAreMatchedAround)
{
    const QChar high(char16_t(0xD800)), low(char16_t(0xDC00)), lowEnd(char16_t(0xDFFF));
    const QString aXb = QStringLiteral("a") + high + QStringLiteral("b");
    const QString xabx = low + QStringLiteral("ab") + high;
    const QString lines = QStringLiteral("ab\ncd") + lowEnd + QStringLiteral("ef");
    const struct { const char* pattern; QString subject; const char* spans; } rows[] = {
        {"[ab]", aXb, "0-1;2-3"}, {".", aXb, "0-1;2-3"}, {"x*", aXb, "0-0;1-1;2-2;3-3"}, {"a.b", aXb, ""},
        {"(?<=a)b", xabx, "2-3"}, {"^.", xabx, ""}, {".$", xabx, ""}, {"(?m)^\\w", lines, "0-1;3-4"},
        {"\\w+$", lines, "6-8"}, {"\\W", lines, "2-3"},
    };
    for (const auto& r : rows) {
        const RegExp re(QString::fromLatin1(r.pattern));
        EXPECT_EQ(spans(re.matchAll(r.subject)), QString::fromLatin1(r.spans)) << r.pattern;
    }
}

// The scan for surrogates reads several code units at a time: a lone one or
// a pair at every place of a short text, at its ends and across each step.
TEST(RegExp, SurrogatesAreFoundAtEveryPlace)
{
    const QChar hi(char16_t(0xDBFF)), lo(char16_t(0xDC00));
    const qsizetype n = 37;
    for (qsizetype k = 0; k < n; ++k) {
        const struct { const char* kind; QString piece; } pieces[] = {{"high", QString(hi)}, {"low", QString(lo)}, {"pair", QString(hi) + lo}};
        for (const auto& p : pieces) {
            QString subject(n, u'a');
            subject.replace(k, 1, p.piece);
            const qsizetype width = p.piece.size();
            // "." takes each letter alone, a pair as one character, a lone surrogate never
            QStringList dots, runs;
            for (qsizetype i = 0; i < subject.size(); ++i) {
                if (i == k) {
                    if (width == 2) dots << QStringLiteral("%1-%2").arg(i).arg(i + 2);
                    i += width - 1;
                    continue;
                }
                dots << QStringLiteral("%1-%2").arg(i).arg(i + 1);
            }
            // "a+" runs up to the surrogate and on after it: no run crosses it
            if (k > 0) runs << QStringLiteral("0-%1").arg(k);
            if (k + width < subject.size()) runs << QStringLiteral("%1-%2").arg(k + width).arg(subject.size());
            EXPECT_EQ(spans(RegExp(QStringLiteral(".")).matchAll(subject)), dots.join(u';')) << p.kind << " at " << k;
            EXPECT_EQ(spans(RegExp(QStringLiteral("a+")).matchAll(subject)), runs.join(u';')) << p.kind << " at " << k;
        }
    }
}

// Patterns that match the empty text find a match at every place of a large
// subject; each search starts where the last ended, so the walk is linear.
// The deadline only catches the walk that rescans the rest of the subject
// at every place (minutes for a megabyte); the walk takes well under a second.
TEST(RegExp, EmptyMatchesOverALargeSubjectAreWalkedOnce)
{
    const QString valid = QString(1'000'000, u'a') + QString(1000, u' ');
    const QString withLoneSurrogate = QString(1'000'000, u'a') + high() + QString(1000, u' ');
    const struct { const char* pattern; const QString& subject; std::size_t matches; } rows[] = {
        {"x*", valid, 1'001'001}, {"\\s*", valid, 1'000'002}, {"", valid, 1'001'001},
        {"x*", withLoneSurrogate, 1'001'002}, {"\\s*", withLoneSurrogate, 1'000'003},
    };
    for (const auto& r : rows) {
        const RegExp re(QString::fromLatin1(r.pattern));
        const QString subject = r.subject;
        auto walk = std::make_shared<std::packaged_task<std::size_t()>>([&re, subject] { return re.matchAll(subject).count(); });
        std::future<std::size_t> found = walk->get_future();
        std::thread([walk] { (*walk)(); }).detach();
        if (found.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << r.pattern << ": the walk did not end";
            std::_Exit(1);   // the walk cannot be stopped; it would run on for hours
        }
        EXPECT_EQ(found.get(), r.matches) << r.pattern << (&r.subject == &valid ? "" : " (with a lone surrogate)");
    }
}

} // namespace
