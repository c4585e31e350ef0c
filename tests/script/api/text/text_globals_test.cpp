// The global functions on text, numbers and dates as a project script calls
// them: date distances and weeks, SQL date texts, splitting and replacing,
// money amounts, rounding, colours, amounts in words and the library's own
// functions; then the RC5 and adapter functions of the security and
// internet rows.

#include "../../HostFixture.h"

#include "platform/core/Format.h"
#include "platform/text/Rc5.h"
#include "script/api/GlobalFunctions.h"

#include <gtest/gtest.h>

#include <QFile>

#include <limits>
#include <QProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace kestro;
using namespace kestro::test;

namespace {

// Checks the script's global functions for text, numbers, dates, ciphers and network adapters by
// running procedures from the script below and comparing what they print with Note. Several Note
// calls in one procedure come back as one string with the lines joined by newlines. The fixture
// loads the main-window forms with this script, and callWith passes arguments to a named
// procedure. Tests that change the global FormatSettings keep a copy and assign it back
// afterwards. Some tests call the global function table directly through api::callGlobalFunction,
// and the adapter test compares the result with the system's ip link listing.
const char* kForms = kMainWindowOnly;

// Each procedure turns its results into Note lines. Procedures that expect a failure catch the
// exception and print its class, sometimes with its message, so an error becomes part of the
// compared text. Adapters sets Types to nil before its second GetAdaptersInfo call, so the refusal
// of a nil list is printed as a fixed line.
const char* kScript = R"(
procedure Between(ANow, AThen: TDateTime);
begin
  Note(IntToStr(YearsBetween(ANow, AThen)) + ' ' + IntToStr(MonthsBetween(ANow, AThen)) + ' '
    + IntToStr(WeeksBetween(ANow, AThen)) + ' ' + IntToStr(DaysBetween(ANow, AThen)) + ' '
    + IntToStr(HoursBetween(ANow, AThen)) + ' ' + IntToStr(MinutesBetween(ANow, AThen)) + ' '
    + IntToStr(SecondsBetween(ANow, AThen)) + ' ' + IntToStr(MilliSecondsBetween(ANow, AThen)));
end;

procedure Weeks(D: TDateTime);
var Y: Word;
begin
  Y := 0;
  Note(IntToStr(WeekOfTheYear(D)) + ' ' + IntToStr(WeekOfTheYear2(D, Y)) + ' ' + IntToStr(Y));
end;

procedure SqlDate(S: string);
begin
  Note(FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', SQLDateTimeToDateTime(S)));
end;

procedure Replace(S, F, T: string);
begin
  Note('[' + ReplaceStr(S, F, T) + ']');
end;

procedure Split(S, D: string);
var A: array of string;
    I: Integer;
    R: string;
begin
  A := SplitString(S, D);
  R := IntToStr(Length(A));
  for I := 0 to Length(A) - 1 do R := R + ' [' + A[I] + ']';
  Note(R);
end;

procedure Money(S, D, T: string);
var C: Currency;
begin
  try
    C := StrToCurrency(S, D, T);
    Note(CurrToStr(C));
  except
    on E: Exception do Note(E.ClassName + ': ' + E.Message);
  end;
end;

procedure MoneyDefault(S: string);
begin
  Note(CurrToStr(StrToCurrency(S)));
end;

procedure Numbers;
begin
  Note(DecimalSeparator);
  Note(IntToStr(RGB(255, 0, 0)) + ' ' + IntToStr(RGB(0, 0, 255)) + ' ' + IntToStr(RGB(257, 511, -1)));
  Note(FloatToStr(DecimalRoundExt(2.675, 2, drHalfUp)) + ' ' + FloatToStr(DecimalRoundExt(1.2, 1, drRndUp)) + ' '
    + FloatToStr(DecimalRoundExt(2.5, 0, drHalfPos)) + ' ' + FloatToStr(DecimalRoundExt(-2.5, 0, drHalfPos)) + ' '
    + FloatToStr(DecimalRoundExt(0.1 + 0.2, 1, drRndUp)) + ' ' + FloatToStr(DecimalRoundExt(2.5, 0)));
end;

procedure Words;
begin
  Note(ToWords(21.05));
  Note(ToWords(12.5, 'usd', 2, True));
  Note(ToWords(1.2, 'usd', 0));
  Note(ToWordsRu(21000));
  Note(ToWordsRu(1.5, 'usd'));
  try
    Note(ToWords(-5));
  except
    on E: Exception do Note(E.ClassName + ': ' + E.Message);
  end;
end;

procedure Library;
var D: TDateTime;
    R: Integer;
    F: Double;
begin
  D := IncMonth(EncodeDate(2020, 1, 31), 1);
  Note(FormatDateTime('yyyy-mm-dd', D) + ' ' + FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2021, 3, 31))));
  Note(IntToStr(PosEx('b', 'abcb', 3)) + ' ' + IntToHex(255, 4) + ' ' + FloatToStr(Power(2, 10)) + ' '
    + FloatToStr(IntPower(2, 3)));
  R := Random(10);
  F := Random;
  Note(BoolToStr((R >= 0) and (R < 10), True) + ' ' + BoolToStr((F >= 0) and (F < 1), True));
  R := RandomRange(5, 3);
  Note(BoolToStr((R = 3) or (R = 4), True));
end;

procedure Texts(T, K: string);
var H: string;
begin
  H := EncryptRC5(T, K);
  Note(IntToStr(Length(H)) + ' ' + BoolToStr(DecryptRC5(H, K) = T, True));
  Note('[' + DecryptRC5('123', K) + ']');
  try
    DecryptRC5('ZZZZ', K);
  except
    on E: Exception do Note(E.ClassName);
  end;
end;

procedure Streams(InName, OutName: string);
var M: TMemoryStream;
begin
  M := TMemoryStream.Create;
  M.LoadFromFile(InName);
  M.Position := 5;
  Note(BoolToStr(EncryptStreamRC5(M, 'k'), True) + ' ' + IntToStr(M.Position));
  M.SaveToFile(OutName);
  M.Position := 5;
  Note(BoolToStr(DecryptStreamRC5(M, 'k'), True));
  M.SaveToFile(InName + '.back');
  M.Free;
end;

procedure Files(Name: string);
begin
  Note(BoolToStr(EncryptFileRC5(Name, 'file key'), True));
  try
    EncryptFileRC5(Name + '.missing', 'k');
  except
    on E: Exception do Note(E.ClassName);
  end;
end;

procedure Adapters;
var Mac, Names, Descriptions, Types: TStringList;
begin
  Mac := TStringList.Create;
  Names := TStringList.Create;
  Descriptions := TStringList.Create;
  Types := TStringList.Create;
  Names.Add('kept');
  Note(BoolToStr(GetAdaptersInfo(Mac, Names, Descriptions, Types), True));
  Note(Trim(Names.Text));
  Note(Trim(Mac.Text));
  Note(Trim(Types.Text));
  Note(GetFirstMacAddress);
  Types := nil;
  try
    GetAdaptersInfo(Mac, Names, Descriptions, Types);
  except
    on E: Exception do Note('nil list refused');
  end;
end;

begin
end.
)";

// Fixture that builds the script host from kForms and kScript for each test. callWith converts the
// Latin-1 procedure name and forwards the arguments to call.
class TextGlobals : public ScriptApiTest {
protected:
    TextGlobals() : ScriptApiTest(kForms, kScript) {}

    QString callWith(const char* procedure, const VariantArray& args) { return call(QString::fromLatin1(procedure), args); }
    // Builds a date-time Variant from calendar parts. Time parts default to zero, so date(2020, 1,
    // 1, 10) is exactly ten o'clock on that day.
    static Variant date(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
    {
        return Variant::dateTime(EncodeDateTime(y, m, d, h, n, s, ms));
    }
};

TEST_F(TextGlobals, DistancesBetweenDatesInWholeUnits)
{
    struct Case { Variant now, then; const char* expected; };
    // Each expected string lists years, months, weeks, days, hours, minutes, seconds and
    // milliseconds, in the order Between prints them, each truncated to whole units. For
    // 2021-01-15 to 2021-07-15 there are 181 days: 181 / 30.4375 = 5.95 gives 5 months, 181 / 7 =
    // 25.9 gives 25 weeks, and 181 × 24 = 4344 hours. Below one second the truncation shows as
    // well: 1.5 s gives 1 second and 1500 ms, and 1 ms gives 0 seconds.
    const Case cases[] = {
        // 365 days are less than 365.25
        {date(2020, 1, 1), date(2020, 12, 31), "0 11 52 365 8760 525600 31536000 31536000000"},
        {date(2020, 1, 1), date(2021, 1, 1), "1 12 52 366 8784 527040 31622400 31622400000"},
        // 30 days are less than 30.4375; the order does not matter
        {date(2020, 3, 1), date(2020, 1, 31), "0 0 4 30 720 43200 2592000 2592000000"},
        {date(2021, 1, 15), date(2021, 7, 15), "0 5 25 181 4344 260640 15638400 15638400000"},
        // before 1899-12-30 the fraction counts forward: 29th 06:00 to 30th 06:00 is one day
        {Variant::dateTime(-1.25), Variant::dateTime(0.25), "0 0 0 1 24 1440 86400 86400000"},
        {date(2020, 1, 1, 10), date(2020, 1, 1, 10, 0, 1, 500), "0 0 0 0 0 0 1 1500"},
        {date(2020, 1, 1, 10, 0, 0, 1), date(2020, 1, 1, 10), "0 0 0 0 0 0 0 1"},
    };
    // The expected text goes into the failure message so a failing row can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(callWith("Between", {c.now, c.then}), QString::fromLatin1(c.expected)) << c.expected;
}

TEST_F(TextGlobals, IsoWeeksAndTheirYear)
{
    struct Case { Variant day; const char* expected; };
    // Weeks prints WeekOfTheYear, WeekOfTheYear2 and the year that WeekOfTheYear2 writes back into
    // Y. 2021-01-01 is a Friday, so it falls in week 53 of 2020. 2019-12-30 and 2018-12-31 are
    // Mondays of the week that contains 1 January, so each is week 1 of the following year.
    const Case cases[] = {
        {date(2021, 1, 1), "53 53 2020"}, {date(2020, 12, 31), "53 53 2020"}, {date(2021, 1, 4), "1 1 2021"},
        {date(2019, 12, 30), "1 1 2020"}, {date(2024, 2, 29, 23, 59), "9 9 2024"}, {date(2018, 12, 31), "1 1 2019"},
    };
    for (const Case& c : cases) EXPECT_EQ(callWith("Weeks", {c.day}), QString::fromLatin1(c.expected)) << c.expected;
}

TEST_F(TextGlobals, SqlDateTextsAndTheBoxForABadOne)
{
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"2021-03-04", "2021-03-04 00:00:00.000"},
        {"2021-03-04 10:20:30", "2021-03-04 10:20:30.000"},
        {"2021-03-04 10:20:30.456", "2021-03-04 10:20:30.456"},
        {"2021-03-04 10.20.30", "2021-03-04 10:20:30.000"},
        {"2021-3-4 1:02", "2021-03-04 01:02:00.000"},
    };
    // milliseconds follow a "." whatever separator the user has
    FormatSettings& fs = FormatSettings::global();
    // The copy lets the global settings be assigned back after the loop, so later tests see
    // unchanged separators and formats.
    const FormatSettings saved = fs;
    fs.decimalSeparator = u',';
    fs.dateSeparator = u'.';
    fs.shortDateFormat = QStringLiteral("dd.mm.yyyy");
    // These settings would make a locale-based reader expect day.month.year. Each SQL text is
    // still read as year-month-day, and times written with dots or one-digit parts are accepted
    // too.
    for (const Case& c : cases)
        EXPECT_EQ(callWith("SqlDate", {QString::fromLatin1(c.text)}), QString::fromLatin1(c.expected)) << c.text;
    // The settings are restored before the bad-date calls, so those run under the defaults.
    fs = saved;
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();

    // An invalid date does not stop the procedure. SQLDateTimeToDateTime yields the zero date
    // 1899-12-30, Note still prints it, and the error is shown as a box instead.
    EXPECT_EQ(callWith("SqlDate", {QStringLiteral("2021-02-30")}), QStringLiteral("1899-12-30 00:00:00.000"));
    EXPECT_EQ(callWith("SqlDate", {QStringLiteral("abc")}), QStringLiteral("1899-12-30 00:00:00.000"));
    const QList<Box> boxes = p.boxes();
    ASSERT_EQ(boxes.size(), 2) << p.boxDump();
    // A box text holds the exception class and its message, separated by a carriage return.
    EXPECT_EQ(boxes[0].text, QStringLiteral("EConvertError\r'2021-02-30' is not a valid date and time"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("EConvertError\r'abc' is not a valid date and time"));
    EXPECT_EQ(boxes[1].icon, QStringLiteral("none"));
}

TEST_F(TextGlobals, ReplaceAndSplit)
{
    struct Case { const char* procedure; VariantArray args; const char* expected; };
    // Replace matches case-sensitively and leaves the text as it is when the search text is empty.
    // Split treats each character of the delimiter text as its own separator and keeps empty
    // fields. For example, "a,,b" gives three fields and "," gives two empty ones. Split returns
    // the whole text when no delimiter is given, and no fields for empty text.
    const Case cases[] = {
        // replaced text is not scanned again
        {"Replace", {QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa")}, "[aaaaaa]"},
        {"Replace", {QStringLiteral("abcabc"), QStringLiteral("bc"), QStringLiteral("X")}, "[aXaX]"},
        {"Replace", {QStringLiteral("ABC"), QStringLiteral("b"), QStringLiteral("x")}, "[ABC]"},
        {"Replace", {QStringLiteral("abc"), QString(), QStringLiteral("X")}, "[abc]"},
        {"Replace", {QString(), QStringLiteral("a"), QStringLiteral("b")}, "[]"},
        {"Split", {QStringLiteral("a,,b"), QStringLiteral(",")}, "3 [a] [] [b]"},
        {"Split", {QStringLiteral("a;b,c"), QStringLiteral(";,")}, "3 [a] [b] [c]"},
        {"Split", {QStringLiteral(","), QStringLiteral(",")}, "2 [] []"},
        {"Split", {QStringLiteral("abc"), QString()}, "1 [abc]"},
        {"Split", {QString(), QStringLiteral(",")}, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(callWith(c.procedure, c.args), QString::fromUtf8(c.expected)) << c.expected;
}

TEST_F(TextGlobals, MoneyIsReadFromItsDigits)
{
    struct Case { const char* text; const char* dec; const char* thou; const char* expected; };
    // Amounts keep four decimals: " -12.34567 " loses its spaces and rounds to -12.3457. On an
    // exact tie the fourth decimal goes to even, so 0.00005 gives 0 and 0.00015 gives 0.0002. The
    // last rows are out of range, malformed or empty, and each prints the EConvertError message
    // that quotes the text.
    const Case cases[] = {
        {"1.5", ".", ",", "1.5"},
        {" -12.34567 ", ".", ",", "-12.3457"},
        // ties to even on the fourth decimal
        {"0.00005", ".", ",", "0"},
        {"0.00015", ".", ",", "0.0002"},
        {"0.000050001", ".", ",", "0.0001"},
        {"0.1", ".", ",", "0.1"},
        {"1,5", ",", ".", "1.5"},
        {"+7", ".", ",", "7"},
        {"1e3", ".", ",", "1000"},
        {"2.5E-2", ".", ",", "0.025"},
        // a thousand separator anywhere makes the text invalid
        {"1,000.5", ".", ",", "EConvertError: '1,000.5' is not a valid floating point value"},
        {"1.000,5", ",", ".", "EConvertError: '1.000,5' is not a valid floating point value"},
        {"1 000", ".", " ", "EConvertError: '1 000' is not a valid floating point value"},
        {"922337203685477.5808", ".", ",", "EConvertError: '922337203685477.5808' is not a valid floating point value"},
        {"1e15", ".", ",", "EConvertError: '1e15' is not a valid floating point value"},
        {"abc", ".", ",", "EConvertError: 'abc' is not a valid floating point value"},
        {"", ".", ",", "EConvertError: '' is not a valid floating point value"},
        {"1.2.3", ".", ",", "EConvertError: '1.2.3' is not a valid floating point value"},
        {"1e", ".", ",", "EConvertError: '1e' is not a valid floating point value"},
        {"-", ".", ",", "EConvertError: '-' is not a valid floating point value"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(callWith("Money", {QString::fromLatin1(c.text), QString::fromLatin1(c.dec), QString::fromLatin1(c.thou)}),
                  QString::fromLatin1(c.expected))
            << c.text;
    // With only the text given, StrToCurrency uses its default separators and reads "3.25" as
    // 3.25.
    EXPECT_EQ(callWith("MoneyDefault", {QStringLiteral("3.25")}), QStringLiteral("3.25"));

    // digits a double would not hold, to the ends of the range (the script
    // engine keeps currency variables as doubles, so these are read here)
    struct Exact { const char* text; std::int64_t scaled; };
    // scaled is the amount times 10000, the four fixed decimals of a currency value. For example,
    // 12345678901234.5678 becomes 123456789012345678. Ties go to even here too: 0.00025 is 2.5
    // units and rounds to 2, and -0.00035 is -3.5 units and rounds to -4.
    const Exact exact[] = {
        {"12345678901234.5678", 123456789012345678LL},
        {"922337203685477.5807", std::numeric_limits<std::int64_t>::max()},
        {"-922337203685477.5808", std::numeric_limits<std::int64_t>::min()},
        {"0.00025", 2}, {"-0.00035", -4},
    };
    for (const Exact& e : exact) {
        VariantArray args{QString::fromLatin1(e.text)};
        // The call goes straight to the function table with the text as its only argument, so the
        // Currency Variant is checked before any script variable could hold it.
        const Variant v = api::callGlobalFunction(QStringLiteral("STRTOCURRENCY"), args);
        EXPECT_EQ(v.type(), Variant::Type::Currency) << e.text;
        EXPECT_EQ(v.toCurrencyScaled(), e.scaled) << e.text;
    }
}

TEST_F(TextGlobals, SeparatorColoursAndRounding)
{
    FormatSettings& fs = FormatSettings::global();
    const FormatSettings saved = fs;
    // Only the decimal separator changes. The first Note shows the comma that DecimalSeparator
    // returns, and FloatToStr writes commas in the rounding line.
    fs.decimalSeparator = u',';
    const QString got = call(QStringLiteral("Numbers"));
    fs = saved;
    // RGB puts red in the low byte: RGB(0, 0, 255) is 255 × 65536 = 16711680. Each part keeps only
    // its low byte, so RGB(257, 511, -1) is 1 + 255 × 256 + 255 × 65536 = 16776961. For rounding,
    // 2.675 half up gives 2,68 and 0.1 + 0.2 rounded up to one decimal gives 0,3, not 0,4.
    // drHalfPos sends 2.5 to 3 and -2.5 to -2, and the default mode gives 2 for 2.5.
    EXPECT_EQ(got, QStringLiteral(",\n255 16711680 16776961\n2,68 1,2 3 -2 0,3 2"));
}

TEST_F(TextGlobals, AmountsInWords)
{
    // Each line is one Note from Words. The last line is the handler's output for ToWords(-5): the
    // EConvertError class and its message.
    EXPECT_EQ(call(QStringLiteral("Words")),
              QString::fromUtf8("Twenty one dollar and 05 cents\n"
                                "Twelwe dollars and 50/100 cents\n"
                                "One dollar\n"
                                "Двадцать одна тысяча рублей и 00 коп.\n"
                                "Один доллар и 50 центов\n"
                                "EConvertError: Ошибка преобразования строки в число:\r-в позиции 2."));
}

TEST_F(TextGlobals, TheLibraryKeepsItsOwnFunctions)
{
    // IncMonth stops at the last day of a shorter month: 2020-01-31 plus one month gives
    // 2020-02-29, and 2021-03-31 gives 2021-04-30. PosEx starting at 3 finds the second "b" at 4.
    // RandomRange(5, 3) takes the bounds in either order, with the higher one excluded, so only 3
    // or 4 can come back.
    EXPECT_EQ(call(QStringLiteral("Library")),
              QStringLiteral("2020-02-29 2021-04-30\n4 00FF 1024 8\nTrue True\nTrue"));
    // report scripts reach the same functions through the table
    VariantArray posEx{QStringLiteral("b"), QStringLiteral("abcb"), 3};
    EXPECT_EQ(api::callGlobalFunction(QStringLiteral("POSEX"), posEx).toInt(), 4);
    // Reversed bounds through the table as well: 7 and 5 give 5 or 6.
    VariantArray range{7, 5};
    const int r = api::callGlobalFunction(QStringLiteral("RANDOMRANGE"), range).toInt();
    EXPECT_TRUE(r == 5 || r == 6) << r;
    // Random(1) can only return 0, so the result is checked exactly.
    VariantArray random{1};
    EXPECT_EQ(api::callGlobalFunction(QStringLiteral("RANDOM"), random).toInt(), 0);
    // The same four arguments as in the Words procedure must give the same text through the table.
    VariantArray words{12.5, QStringLiteral("usd"), 2, true};
    EXPECT_EQ(api::callGlobalFunction(QStringLiteral("TOWORDS"), words).toString(),
              QStringLiteral("Twelwe dollars and 50/100 cents"));
}

TEST_F(TextGlobals, CipherTexts)
{
    // Texts prints the cipher text's length and whether decrypting gives back the original text.
    // It then prints what "123" decrypts to, and the exception class raised for "ZZZZ". An empty
    // text still gives a 24-character cipher text.
    EXPECT_EQ(callWith("Texts", {QString::fromUtf8("Счёт № 5"), QString::fromUtf8("ключ")}),
              QStringLiteral("56 True\n[]\nEConvertError"));
    EXPECT_EQ(callWith("Texts", {QString(), QStringLiteral("k")}), QStringLiteral("24 True\n[]\nEConvertError"));
}

TEST_F(TextGlobals, CipherStreamsFromTheirPositionAndFiles)
{
    const QByteArray plain = "abcdefghijklmnopqrstuvwxyz0123"; // 30 bytes: 5 plain, 3 blocks, 1 plain
    p.write("in.bin", plain);
    // After EncryptStreamRC5 the position is 30, the stream's end. The stream is saved to out.bin,
    // then decrypted from position 5 and saved as in.bin.back.
    EXPECT_EQ(callWith("Streams", {p.dir + QStringLiteral("in.bin"), p.dir + QStringLiteral("out.bin")}),
              QStringLiteral("True 30\nTrue"));
    QFile out(p.dir + QStringLiteral("out.bin"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray cipher = out.readAll();
    QByteArray expected = plain;
    // The expected bytes encrypt only the 24 bytes from offset 5, with key "k" and the
    // windows-1252 encoding. The first 5 bytes and the last byte stay unchanged, as the stream
    // function leaves them.
    text::Rc5(QStringLiteral("k"), "windows-1252").apply(text::Rc5Direction::Encrypt, reinterpret_cast<std::uint8_t*>(expected.data() + 5), 24);
    EXPECT_EQ(cipher.toHex(), expected.toHex());
    QFile back(p.dir + QStringLiteral("in.bin.back"));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    // Decrypting from the same position gives back the original bytes.
    EXPECT_EQ(back.readAll(), plain);

    // A 20-byte file has 16 bytes in whole blocks. EncryptFileRC5 changes those 16 and leaves the
    // last 4 bytes plain, as the checks below show. A missing file raises EFOpenError.
    p.write("data.bin", plain.left(20));
    EXPECT_EQ(callWith("Files", {p.dir + QStringLiteral("data.bin")}), QStringLiteral("True\nEFOpenError"));
    QFile data(p.dir + QStringLiteral("data.bin"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    const QByteArray file = data.readAll();
    EXPECT_EQ(file.size(), 20);
    EXPECT_EQ(file.right(4), plain.mid(16, 4));
    EXPECT_NE(file.left(16), plain.left(16));
}

TEST_F(TextGlobals, AdapterListAgainstTheSystemsLinks)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-j"), QStringLiteral("link")});
    // The test needs ip with JSON output; without it, the test is skipped rather than failed.
    if (!ip.waitForFinished(5000) || ip.exitCode() != 0) GTEST_SKIP() << "no ip command";
    QStringList names, macs, types;
    for (const QJsonValue& v : QJsonDocument::fromJson(ip.readAllStandardOutput()).array()) {
        const QJsonObject link = v.toObject();
        const QString kind = link.value(QStringLiteral("link_type")).toString();
        const QString name = link.value(QStringLiteral("ifname")).toString();
        // Only ether and ieee1394 links are counted, as GetAdaptersInfo is expected to list them.
        if (kind != QLatin1String("ether") && kind != QLatin1String("ieee1394")) continue;
        // A link counts as wireless when sysfs has a wireless or phy80211 entry for it.
        const bool wireless = QFile::exists(QStringLiteral("/sys/class/net/") + name + QStringLiteral("/wireless"))
                              || QFile::exists(QStringLiteral("/sys/class/net/") + name + QStringLiteral("/phy80211"));
        names << name;
        // Addresses are expected in upper case with dashes, for example aa:bb:… becomes AA-BB-….
        macs << link.value(QStringLiteral("address")).toString().toUpper().replace(u':', u'-');
        types << (kind == QLatin1String("ieee1394") ? QStringLiteral("FireWire Network Adapter")
                  : wireless                        ? QStringLiteral("Wireless Network Adapter")
                                                    : QStringLiteral("Ethernet Network Adapter"));
    }
    // Joins the items with newlines, or gives an empty string when there are none, to match Trim
    // of an empty list's text.
    auto lines = [](const QStringList& l) { return l.isEmpty() ? QString() : l.join(u'\n'); };
    // "kept" comes first because GetAdaptersInfo appends to Names, which already holds it. After
    // that come the MACs, the types, GetFirstMacAddress (empty when no link qualifies) and the
    // nil-list line.
    QString expected = QStringLiteral("True\n") + lines(QStringList{QStringLiteral("kept")} + names) + u'\n' + lines(macs)
                       + u'\n' + lines(types) + u'\n' + macs.value(0) + QStringLiteral("\nnil list refused");
    EXPECT_EQ(call(QStringLiteral("Adapters")), expected);
}

} // namespace
