#include "platform/csv/Csv.h"
#include "platform/csv/CsvWriter.h"
#include "platform/files/FileUtils.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace kestro;

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

// Every field as GetField returns it. ReadField into one reused string must
// give the same, both before the line is decoded for GetField (straight
// from the stored text) and after (a copy of the decoded field).
QList<QStringList> fieldsOf(const TCsv& csv)
{
    QList<QStringList> out;
    QString into;
    for (int i = 0; i < csv.LineCount(); ++i) {
        QStringList line, read, readAgain;
        const int n = csv.GetFieldCount(i);
        for (int k = 0; k < n; ++k) {
            csv.ReadField(i, k, into);
            read << into;
        }
        for (int k = 0; k < n; ++k)
            line << csv.GetField(i, k);
        for (int k = 0; k < n; ++k) {
            csv.ReadField(i, k, into);
            readAgain << into;
        }
        EXPECT_EQ(read, line) << "line " << i;
        EXPECT_EQ(readAgain, line) << "line " << i;
        out << line;
    }
    return out;
}

QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ECsvError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

// Each text is loaded into a fresh document (comma, Enclosing true, double
// quote); `fields` is what reading gives back, `stored` the document's own
// encoding of the lines written with LF breaks.
TEST(Csv, LoadTable)
{
    const struct {
        const char* name;
        const char* text;
        QList<QStringList> fields;
        const char* stored;
    } cases[] = {
        {"two lines CRLF", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, "a,b\nc,d"},
        {"final break adds no line", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, "a,b\nc,d"},
        {"LF", "a\nb", {{"a"}, {"b"}}, "a\nb"},
        {"CR", "a\rb\r", {{"a"}, {"b"}}, "a\nb"},
        {"single field", "a", {{"a"}}, "a"},
        {"single LF", "\n", {{""}}, "\"\""},
        {"empty line in the middle", "a\n\nb", {{"a"}, {""}, {"b"}}, "a\n\"\"\nb"},
        {"empty fields", ",a,,", {{"", "a", "", ""}}, ",a,,"},
        {"enclosing dropped when not needed", "\"x\"", {{"x"}}, "x"},
        {"empty enclosed field", "\"\",b", {{"", "b"}}, ",b"},
        {"quote inside plain field", "a\"b", {{"a\"b"}}, "\"a\"\"b\""},
        {"doubled quotes", "\"say \"\"hi\"\"\",x", {{"say \"hi\"", "x"}}, "\"say \"\"hi\"\"\",x"},
        {"separator inside quotes", "\"a,b\",c", {{"a,b", "c"}}, "\"a,b\",c"},
        {"CRLF inside quotes", "\"l1\r\nl2\",z\r\nn", {{"l1\r\nl2", "z"}, {"n"}}, "\"l1\r\nl2\",z\nn"},
        {"blank gets enclosed", "a b,c", {{"a b", "c"}}, "\"a b\",c"},
        {"tab gets enclosed", "a\tb", {{"a\tb"}}, "\"a\tb\""},
        {"non-ASCII", "\xC3\xA9t\xC3\xA9,\xF0\x9F\x98\x80", {{"\xC3\xA9t\xC3\xA9", "\xF0\x9F\x98\x80"}},
         "\xC3\xA9t\xC3\xA9,\xF0\x9F\x98\x80"},
        {"quote not at field start is plain", "a,b\"c\"", {{"a", "b\"c\""}}, "a,\"b\"\"c\"\"\""},
    };
    for (const auto& c : cases) {
        TCsv csv;
        csv.LoadString(q(c.text));
        EXPECT_EQ(fieldsOf(csv), c.fields) << c.name;
        EXPECT_EQ(csv.ToUtf8(ceLf), QByteArray(c.stored)) << c.name;
    }
}

TEST(Csv, EmptyTextAddsNoLine)
{
    TCsv csv;
    csv.LoadString(QString());
    EXPECT_EQ(csv.LineCount(), 0);
    EXPECT_TRUE(csv.ToUtf8().isEmpty());
}

TEST(Csv, EnclosingFalseKeepsBlanksPlain)
{
    TCsv csv(u',', false);
    csv.LoadString(q("a b,\"c d\""));
    EXPECT_EQ(csv.ToUtf8(), QByteArray("a b,c d"));
    TCsv tabs(u'\t', false);
    tabs.SetLineCount(1);
    tabs.SetFieldCount(0, 2);
    tabs.SetField(0, 0, q("x\ty"));
    tabs.SetField(0, 1, q("p q"));
    EXPECT_EQ(tabs.ToUtf8(), QByteArray("\"x\ty\"\tp q"));
}

TEST(Csv, ErrorPositions)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"a,\"bc", "Error at 1, 4: Terminating '\"' missing"},
        {"\"a\"x", "Error at 1, 5: Unexpected character after terminating '\"'"},
        {"\t,\"a\"b", "Error at 1, 14: Unexpected character after terminating '\"'"},
        {"ok\r\nok\n\"a\"b", "Error at 3, 5: Unexpected character after terminating '\"'"},
        {"x\r\n\"multi\nline\" y", "Error at 3, 7: Unexpected character after terminating '\"'"},
        {"a\r\rb,\"", "Error at 3, 4: Terminating '\"' missing"},
        {"a,b\r\nc,\"d\r\ne", "Error at 2, 4: Terminating '\"' missing"},
        {"\xC3\xA9\xF0\x9F\x98\x80,\"x", "Error at 1, 6: Terminating '\"' missing"}, // UTF-16 units
    };
    for (const auto& c : cases) {
        TCsv csv;
        csv.LoadString(q("kept"));
        EXPECT_EQ(errorOf([&] { csv.LoadString(q(c.text)); }), q(c.message)) << c.text;
        EXPECT_EQ(errorOf([&] { csv.LoadUtf8(QByteArray(c.text)); }), q(c.message)) << c.text;
        EXPECT_EQ(csv.ToUtf8(), QByteArray("kept")) << c.text;
    }
}

TEST(Csv, FailedLoadChangesNothing)
{
    TCsv csv;
    csv.LoadString(q("a,b\r\nc,d"));
    (void)csv.GetField(1, 1); // a current line must survive too
    csv.SetField(1, 1, q("D"));
    EXPECT_THROW(csv.LoadString(q("x\r\ny,\"z")), ECsvError);
    EXPECT_EQ(csv.ToUtf8(ceLf), QByteArray("a,b\nc,D"));
}

TEST(Csv, SecondLoadAppends)
{
    TCsv csv;
    csv.LoadString(q("a\r\nb\r\n"));
    csv.LoadUtf8(QByteArray("\xEF\xBB\xBF" "c,d"));
    EXPECT_EQ(fieldsOf(csv), (QList<QStringList>{{"a"}, {"b"}, {"c", "d"}}));
}

// Lines loaded from UTF-8 stay in the loaded text: the caller's later
// changes to it, a failed load after it and edits of the lines must not
// reach one another.
TEST(Csv, LoadedUtf8TextBelongsToTheDocument)
{
    TCsv csv;
    QByteArray text("a,\"b c\"\r\nd,e\r\n");
    csv.LoadUtf8(text);
    text[0] = 'X';
    text.replace("d,e", "D,E");
    EXPECT_THROW(csv.LoadUtf8(QByteArray("f,g\r\nh,\"i")), ECsvError);
    csv.SetField(1, 0, q("d2"));
    csv.LoadUtf8(QByteArray("j,k"));
    EXPECT_EQ(fieldsOf(csv), (QList<QStringList>{{"a", "b c"}, {"d2", "e"}, {"j", "k"}}));
    EXPECT_EQ(csv.ToUtf8(ceLf), QByteArray("a,\"b c\"\nd2,e\nj,k"));
}

TEST(Csv, AnsiLoadDecodesTheCodePage)
{
    TCsv csv;
    // "Привет" in windows-1251, and an enclosed field with a doubled quote.
    csv.LoadAnsiString(QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2,\"a\"\"b\""), "windows-1251");
    EXPECT_EQ(csv.GetField(0, 0), q("Привет"));
    EXPECT_EQ(csv.GetField(0, 1), q("a\"b"));
    TCsv latin;
    latin.LoadAnsiString(QByteArray("caf\xE9;x"), "windows-1252");
    EXPECT_EQ(latin.GetField(0, 0), q("café;x"));
    EXPECT_THROW(latin.LoadAnsiString(QByteArray("\"open"), "windows-1252"), ECsvError);
    EXPECT_EQ(latin.LineCount(), 1);
}

TEST(Csv, IndexErrors)
{
    TCsv csv;
    csv.LoadString(q("a,b,c\r\nd"));
    const struct {
        const char* name;
        std::function<void()> op;
        const char* message;
    } cases[] = {
        {"field 5 of 3", [&] { (void)csv.GetField(0, 5); }, "Incorrect field index"},
        {"line -1", [&] { (void)csv.GetField(-1, 0); }, "Incorrect line index"},
        {"read field 3 of 3", [&] { QString s; csv.ReadField(0, 3, s); }, "Incorrect field index"},
        {"read field -1", [&] { QString s; csv.ReadField(0, -1, s); }, "Incorrect field index"},
        {"read line 2", [&] { QString s; csv.ReadField(2, 0, s); }, "Incorrect line index"},
        {"line past end", [&] { (void)csv.GetFieldCount(2); }, "Incorrect line index"},
        {"set field -1", [&] { csv.SetField(0, -1, q("x")); }, "Incorrect field index"},
        {"delete line 2", [&] { csv.DeleteLine(2); }, "Incorrect line index"},
        {"delete field of 1", [&] { csv.DeleteField(1, 1); }, "Incorrect field index"},
        {"insert field line 5", [&] { csv.InsertField(5, 0); }, "Incorrect line index"},
        {"insert line -1", [&] { csv.InsertLine(-1); }, "Incorrect line index"},
        {"insert field -1", [&] { csv.InsertField(0, -1); }, "Incorrect field index"},
        {"negative line count", [&] { csv.SetLineCount(-1); }, "Value cannot be negative"},
        {"negative field count", [&] { csv.SetFieldCount(0, -2); }, "Value cannot be negative"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.op), q(c.message)) << c.name;
    EXPECT_EQ(csv.ToUtf8(ceLf), QByteArray("a,b,c\nd"));
}

TEST(Csv, FieldAndLineOperations)
{
    TCsv csv;
    csv.LoadString(q("a,b,c\r\nx,y"));
    csv.InsertField(0, 7);
    EXPECT_EQ(csv.GetFieldCount(0), 8);
    EXPECT_EQ(csv.GetField(0, 2), q("c"));
    EXPECT_EQ(csv.GetField(0, 7), QString());
    csv.InsertField(0, 1);
    EXPECT_EQ(fieldsOf(csv)[0], (QStringList{"a", "", "b", "c", "", "", "", "", ""}));
    csv.DeleteField(0, 0);
    EXPECT_EQ(fieldsOf(csv)[0].mid(0, 3), (QStringList{"", "b", "c"}));

    csv.SetFieldCount(1, 5);
    csv.SetField(1, 4, q("e"));
    csv.SetFieldCount(1, 3);
    csv.SetFieldCount(1, 5);
    EXPECT_EQ(fieldsOf(csv)[1], (QStringList{"x", "y", "", "", ""}));

    csv.InsertLine(10);
    EXPECT_EQ(csv.LineCount(), 11);
    for (int i = 2; i <= 10; ++i)
        EXPECT_EQ(csv.GetFieldCount(i), 0) << i;
    csv.InsertLine(1);
    EXPECT_EQ(csv.GetFieldCount(1), 0);
    EXPECT_EQ(csv.GetField(2, 0), q("x"));
    csv.DeleteLine(0);
    EXPECT_EQ(csv.GetField(1, 1), q("y"));
    csv.SetLineCount(2);
    EXPECT_EQ(csv.LineCount(), 2);
}

// The string read into is the caller's: a copy the caller keeps of it is
// never written through, and later reads and edits of the document leave
// what was read alone; with a separator beyond ASCII too.
TEST(Csv, ReadFieldLeavesWhatWasReadWithTheCaller)
{
    for (const QChar sep : {QChar(u','), QChar(u'§')}) {
        TCsv csv(sep);
        csv.LoadString(q("a%1\"b\"\"c\"%1d\r\nx").replace(q("%1"), QString(sep)));
        QString into;
        csv.ReadField(0, 1, into);
        EXPECT_EQ(into, q("b\"c"));
        const QString kept = into;
        csv.ReadField(0, 0, into);
        EXPECT_EQ(into, q("a"));
        EXPECT_EQ(kept, q("b\"c"));
        csv.SetField(0, 0, q("changed"));
        EXPECT_EQ(into, q("a"));
        csv.ReadField(0, 0, into);
        const QString keptEdit = into;
        csv.SetField(0, 0, q("again"));
        csv.ReadField(0, 0, into);
        EXPECT_EQ(into, q("again"));
        EXPECT_EQ(keptEdit, q("changed"));
        csv.ReadField(1, 0, into);
        EXPECT_EQ(into, q("x"));
        EXPECT_THROW(csv.ReadField(1, 1, into), ECsvError);
        EXPECT_EQ(into, q("x"));
        csv.DeleteLine(1);
        EXPECT_EQ(into, q("x"));
        EXPECT_EQ(fieldsOf(csv), (QList<QStringList>{{"again", "b\"c", "d"}}));
    }
}

TEST(Csv, EmptyLinesAreWrittenByFieldCount)
{
    TCsv csv;
    csv.SetLineCount(3);
    csv.SetFieldCount(0, 1);
    csv.SetFieldCount(2, 2);
    EXPECT_EQ(csv.ToUtf8(ceCrLf), QByteArray("\"\"\r\n\r\n,"));
    EXPECT_EQ(csv.ToString(ceCr), q("\"\"\r\r,"));
    TCsv none;
    none.SetLineCount(1);
    EXPECT_TRUE(none.ToUtf8().isEmpty());
}

TEST(Csv, ChangingTheSeparatorReencodesEveryLine)
{
    TCsv csv;
    csv.LoadString(q("\"a,b\",c\r\n\"a;b\",c"));
    (void)csv.GetField(1, 0);
    csv.SetFieldSeparator(u';');
    EXPECT_EQ(csv.ToUtf8(ceLf), QByteArray("a,b;c\n\"a;b\";c"));
    EXPECT_EQ(csv.GetField(1, 0), q("a;b"));
    csv.SetEnclosingChar(u'\'');
    csv.SetField(0, 1, q("it's"));
    EXPECT_EQ(csv.ToUtf8(ceLf), QByteArray("a,b;'it''s'\n'a;b';c"));
    csv.SetEnclosing(false);
    csv.SetField(0, 0, q("p q"));
    EXPECT_EQ(csv.ToUtf8(ceLf), QByteArray("p q;'it''s'\n'a;b';c"));
}

TEST(Csv, WriterSeparatesFieldsAndEndsLinesOnRequest)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    {
        TCsvWriter w(&buf, u',', ceCrLf, true, u'"');
        w.Write(q("a"));
        w.Write(q("b"));
        w.NextLine();
        w.Write(q("c"));
        w.NextLine();
        w.Write(QString());
        w.NextLine();
        w.Write(q("x y"));
        w.Write(q("q\"r"));
        w.Write(q("l1\nl2"));
    }
    EXPECT_EQ(buf.data(), QByteArray("a,b\r\nc\r\n\r\n\"x y\",\"q\"\"r\",\"l1\nl2\""));
}

// The writer gathers its bytes and hands them over in blocks: output larger
// than a block, a field larger than one, and the bytes Qt's own conversion
// writes for a lone surrogate.
TEST(Csv, WriterOutputSpanningBlocksArrivesWholeAndInOrder)
{
    const QString huge(300000, u'h');
    QString lone = QStringLiteral("a");
    lone += QChar(0xD800);
    lone += u'b';
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    QByteArray expected;
    {
        TCsvWriter w(&buf, u';', ceLf, true, u'"');
        for (int i = 0; i < 20000; ++i) {
            w.Write(QString::number(i));
            w.Write(QStringLiteral("say \"%1\"").arg(i));
            w.NextLine();
            expected += QByteArray::number(i) + ";\"say \"\"" + QByteArray::number(i) + "\"\"\"\n";
        }
        w.Write(huge);
        w.Write(lone);
        w.Write(q("€😀"));
        expected += huge.toUtf8() + ";" + lone.toUtf8() + ";" + q("€😀").toUtf8();
    }
    EXPECT_EQ(buf.data().size(), expected.size());
    EXPECT_TRUE(buf.data() == expected);
}

// A device that takes nothing: Flush reports it; the destructor cannot.
TEST(Csv, WriterFlushReportsAFailedWrite)
{
    QBuffer buf;
    buf.open(QIODevice::ReadOnly);
    TCsvWriter w(&buf, u',', ceLf, true, u'"');
    w.Write(q("x"));
    EXPECT_THROW(w.Flush(), EFileError);
    w.Flush(); // nothing left to write
}

TEST(Csv, FilesRoundTripEveryAwkwardCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("awkward.csv"));
    const QList<QStringList> rows = {
        {"plain", "", "with blank", "tab\there"},
        {"\"quoted\"", "say \"\"hi\"\"", "a,b", ","},
        {"cr\rinside", "lf\ninside", "crlf\r\ninside", ""},
        {""},
        {},
        {"Ünïcödé", "日本語", "😀", "\""},
        {"", "", ""},
    };
    {
        TCsvWriter w(path, u',', ceLf, true, u'"');
        for (int i = 0; i < rows.size(); ++i) {
            for (const QString& f : rows[i])
                w.Write(f);
            if (i + 1 < rows.size())
                w.NextLine();
        }
    }
    TCsv csv;
    csv.LoadUtf8File(path);
    // The writer writes an empty field alone on a line as nothing, which
    // reads back as that line; a line without fields reads as one empty field.
    QList<QStringList> expected = rows;
    expected[4] = QStringList{""};
    EXPECT_EQ(fieldsOf(csv), expected);

    const QString copy = dir.filePath(QStringLiteral("copy.csv"));
    csv.ToUtf8File(copy, ceCrLf);
    TCsv again;
    again.LoadUtf8File(copy);
    EXPECT_EQ(fieldsOf(again), expected);
    EXPECT_EQ(again.ToUtf8(ceCrLf), csv.ToUtf8(ceCrLf));
}

TEST(Csv, FileErrorsLeaveTheDocumentAlone)
{
    QTemporaryDir dir;
    TCsv csv;
    csv.LoadString(q("a"));
    EXPECT_THROW(csv.LoadUtf8File(dir.filePath(QStringLiteral("missing.csv"))), EFileError);
    EXPECT_THROW(csv.ToUtf8File(dir.filePath(QStringLiteral("no/such/dir/x.csv"))), EFileError);
    EXPECT_EQ(csv.LineCount(), 1);
    const QString empty = dir.filePath(QStringLiteral("empty.csv"));
    TCsv().ToUtf8File(empty);
    EXPECT_TRUE(QFile::exists(empty));
    EXPECT_EQ(QFile(empty).size(), 0);
}

TEST(Csv, LongLinesAndManyLines)
{
    QString big(200000, u'x');
    big += QStringLiteral(",\"y\"\"\"");
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("%1,\"v %1\"\r\n").arg(i);
    text += big;
    TCsv csv;
    csv.LoadString(text);
    ASSERT_EQ(csv.LineCount(), 5001);
    EXPECT_EQ(csv.GetField(4321, 1), QStringLiteral("v 4321"));
    EXPECT_EQ(csv.GetField(5000, 0).size(), 200000);
    EXPECT_EQ(csv.GetField(5000, 1), QStringLiteral("y\""));
}

// Documents of random awkward fields, written and read back under every
// separator, enclosing character, quoting mode and line break.
TEST(Csv, RandomDocumentsSurviveWritingAndReading)
{
    const QString alphabet = q("ab ,;|\t\"'\r\né€😀x");
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const QChar separators[] = {u',', u';', u'\t', u'|'};
    const QChar enclosings[] = {u'"', u'\''};
    const TCsvEndOfLine breaks[] = {ceCr, ceLf, ceCrLf};
    for (int round = 0; round < 200; ++round) {
        const QChar sep = separators[next(4)];
        const QChar enc = enclosings[next(2)];
        const bool enclosing = next(2) == 0;
        const TCsvEndOfLine eol = breaks[next(3)];
        TCsv csv(sep, enclosing, enc);
        QList<QStringList> rows;
        const int lines = 1 + int(next(6));
        csv.SetLineCount(lines);
        for (int i = 0; i < lines; ++i) {
            QStringList row;
            const int fields = 1 + int(next(5));
            csv.SetFieldCount(i, fields);
            for (int k = 0; k < fields; ++k) {
                QString f;
                const int len = int(next(7));
                for (int c = 0; c < len; ++c) {
                    const int at = int(next(alphabet.size()));
                    f += alphabet[at];
                    if (alphabet[at].isHighSurrogate())
                        f += alphabet[at + 1];
                    else if (alphabet[at].isLowSurrogate())
                        f.chop(1);
                }
                row << f;
                csv.SetField(i, k, f);
            }
            rows << row;
        }
        const QByteArray bytes = csv.ToUtf8(eol);
        TCsv fromUtf8(sep, enclosing, enc), fromText(sep, enclosing, enc);
        fromUtf8.LoadUtf8(bytes);
        fromText.LoadString(QString::fromUtf8(bytes));
        EXPECT_EQ(fieldsOf(fromUtf8), rows) << round << " " << bytes.toStdString();
        EXPECT_EQ(fieldsOf(fromText), rows) << round;
        EXPECT_EQ(fromUtf8.ToUtf8(eol), bytes) << round;

        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        {
            TCsvWriter w(&buf, sep, eol, enclosing, enc);
            for (int i = 0; i < rows.size(); ++i) {
                for (const QString& f : rows[i])
                    w.Write(f);
                if (i + 1 < rows.size())
                    w.NextLine();
            }
        }
        TCsv written(sep, enclosing, enc);
        written.LoadUtf8(buf.data());
        // The writer writes a lone empty field as nothing: as the last line
        // without a final break, that line is gone.
        QList<QStringList> expected = rows;
        if (expected.last() == QStringList{QString()})
            expected.removeLast();
        EXPECT_EQ(fieldsOf(written), expected) << round << " " << buf.data().toStdString();
    }
}

// Raw texts, well-formed or not, of a few hundred bytes: the byte scanner
// of UTF-8 loads looks at 64 bytes at a time, so every field end, quote
// pair and line break falls on each side of a block's edge somewhere. Its
// verdict, lines and fields must be those of the character-by-character
// scan of the same text as UTF-16, also when read from a file.
TEST(Csv, Utf8ScanAgreesWithTheTextScanAcrossBlockEdges)
{
    const char* plain[] = {"a", "bc", " ", "\t", "é", "longer text", "b\"c", "x"};
    const char* enclosed[] = {"\"quoted, with separator\"", "\"a\"\"b\"", "\"\"", "\"line\r\nbreak\"", "\" \t \"",
                              "\"plain\""};
    const char* ends[] = {",", ",", ",", "\r\n", "\n", "\r"};
    std::uint32_t seed = 777;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    int loaded = 0;
    for (int round = 0; round < 400; ++round) {
        const bool enclosing = next(3) != 0;
        QByteArray text;
        const int len = 1 + int(next(400));
        while (text.size() < len) {
            if (next(3) == 0) {
                text += enclosed[next(std::size(enclosed))];
            } else {
                for (int k = int(next(4)); k > 0; --k)
                    text += plain[next(std::size(plain))];
            }
            if (text.size() < len || next(2) == 0)
                text += ends[next(std::size(ends))];
        }
        if (next(5) == 0) // a stray enclosing character somewhere
            text.insert(next(text.size()), '"');
        TCsv fromUtf8(u',', enclosing), fromText(u',', enclosing), fromFile(u',', enclosing);
        const QString e1 = errorOf([&] { fromUtf8.LoadUtf8(text); });
        const QString e2 = errorOf([&] { fromText.LoadString(QString::fromUtf8(text)); });
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        const QString e3 = errorOf([&] { fromFile.LoadUtf8File(path); });
        EXPECT_EQ(e1, e2) << round << " " << text.toStdString();
        EXPECT_EQ(e1, e3) << round;
        if (e2 != QStringLiteral("(no error)")) {
            EXPECT_EQ(fromUtf8.LineCount(), 0) << round;
            continue;
        }
        ++loaded;
        EXPECT_EQ(fieldsOf(fromUtf8), fieldsOf(fromText)) << round << " " << text.toStdString();
        EXPECT_EQ(fieldsOf(fromFile), fieldsOf(fromText)) << round;
        EXPECT_EQ(fromUtf8.ToUtf8(), fromText.ToUtf8()) << round;
    }
    EXPECT_GT(loaded, 100); // the table must hold well-formed texts too
}

// Fields of every length around the widths the decoder takes at once, with
// a non-ASCII character at each place, read line after line (a field reuses
// the previous line's buffer) and read again after a longer one.
// Fields are split and widened sixteen bytes at a time, reading past their
// end: lengths around that step, non-ASCII inside and just after a field,
// and the last line right at the end of the text, from every kind of load.
TEST(Csv, FieldsOfEveryLengthDecodeExactly)
{
    QList<QStringList> expected;
    QString text;
    for (int len = 0; len <= 40; ++len) {
        for (int at = -1; at < len; at += 7) {
            QString f(len, u'k');
            if (at >= 0)
                f[at] = u'ü';
            expected << QStringList{f, f, q("é")};
            text += QStringLiteral("%1,\"%2\",é\n").arg(f, f);
        }
    }
    for (int len = 40; len >= 0; len -= 3) {
        const QString z(len, u'z');
        expected << QStringList{z, z + u'"' + z};
        text += QStringLiteral("%1,\"%1\"\"%1\"\n").arg(z);
    }
    expected << QStringList{QString(17, u'e'), QString(33, u'f')};
    text += QString(17, u'e') + u',' + QString(33, u'f'); // no break after the last line
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lengths.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();
    const std::function<void(TCsv&)> loads[] = {
        [&](TCsv& c) { c.LoadUtf8(text.toUtf8()); },
        [&](TCsv& c) { c.LoadUtf8File(path); },
        [&](TCsv& c) { c.LoadString(text); },
    };
    for (const auto& load : loads) {
        TCsv csv;
        load(csv);
        ASSERT_EQ(csv.LineCount(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(csv.GetField(i, 0), expected[i][0]) << i;
            const QString held = csv.GetField(i, 1); // a copy held while the next line is read
            EXPECT_EQ(held, expected[i][1]) << i;
            if (i + 1 < expected.size())
                EXPECT_EQ(csv.GetField(i + 1, 0), expected[i + 1][0]);
            EXPECT_EQ(held, expected[i][1]) << i;
        }
        EXPECT_EQ(fieldsOf(csv), expected);
    }
}

// A file is read in pieces of a quarter megabyte, each checked for ASCII and
// its line feeds counted as it arrives: a non-ASCII or invalid byte on
// either side of a piece's edge, in its first or last word, or in the
// file's last few bytes must still be found, and the file load must agree
// with loading the same bytes as text.
TEST(Csv, FileReadInPiecesFindsEveryNonAsciiByte)
{
    constexpr int Piece = 256 * 1024;
    QByteArray base;
    for (int r = 0; base.size() < Piece + 5000; ++r)
        base += "id" + QByteArray::number(r) + ",\"two\r\nlines\",plain text,x\r\n";
    base += "last,line";
    struct Case {
        int at;               // where the bytes go, -1 for nowhere
        const char* bytes;
    };
    const int n = static_cast<int>(base.size());
    const Case cases[] = {
        {-1, ""},          {0, "\xC3\xA9"},        {Piece - 32, "\xC3\xA9"}, {Piece - 1, "\xE2"},
        {Piece, "\xFF"},   {Piece + 31, "\xC3\xA9"}, {n - 1, "\xC3\xA9"},     {n - 3, "\xFF"},
        {0, "\xEF\xBB\xBF"}, // a leading BOM
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pieces.csv"));
    for (const Case& c : cases) {
        QByteArray text = base;
        if (c.at >= 0)
            text.replace(c.at, static_cast<qsizetype>(std::strlen(c.bytes)), c.bytes);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        TCsv fromFile, fromText;
        const QString e1 = errorOf([&] { fromFile.LoadUtf8File(path); });
        const QString e2 = errorOf([&] {
            fromText.LoadString(QString::fromUtf8(text.startsWith("\xEF\xBB\xBF") ? text.sliced(3) : text));
        });
        EXPECT_EQ(e1, e2) << c.at;
        EXPECT_EQ(fromFile.LineCount(), fromText.LineCount()) << c.at;
        EXPECT_EQ(fieldsOf(fromFile), fieldsOf(fromText)) << c.at;
        EXPECT_EQ(fromFile.ToUtf8(), fromText.ToUtf8()) << c.at; // invalid bytes are not kept
    }
}
