// The library's global functions: the binding of the foundation's
// conversions (not their formatting again), Format and the functions the
// foundation lacks against their documented results, and errors.

#include "harness.h"
#include "platform/core/FormatSettings.h"
#include "platform/pascal/stdlib/Library.h"

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::pascal;
using namespace kestro::pascal::test;

namespace {

// RAII guard for the process-wide FormatSettings. The member initializer runs before the
// constructor body, so saved holds the settings in force before the switch to invariant. The
// destructor puts them back even when an expectation fails, so a changed separator never reaches a
// later test.
struct Settings {
    FormatSettings saved = FormatSettings::global();
    Settings() { FormatSettings::global() = FormatSettings::invariant(); }
    ~Settings() { FormatSettings::global() = saved; }
};

// Builds a fresh Engine with the library installed for every call, so no variable, registration or
// side effect carries over between cases. The script is decls, then "begin", body and "end." on
// their own lines. For example, body "WriteLn(1)" with no decls becomes
// "\nbegin\nWriteLn(1)\nend.". The engine lives only until runProgram returns, and the Outcome is
// returned by value.
Outcome runWithLibrary(const QString& body, const QString& decls = {})
{
    Engine e;
    installLibrary(e);
    return runProgram(decls + QStringLiteral("\nbegin\n") + body + QStringLiteral("\nend."), &e);
}

// expression is Pascal source placed inside WriteLn. expected is the exact printed text without
// WriteLn's trailing newline. Both are read as UTF-8, which the umlaut and ß cases need.
struct Case {
    const char* expression;
    const char* expected;
};

// Some expectations only follow from a traced rule. FloatToStrF(1234.5678, ffFixed, 5, 2) first
// rounds to 5 significant digits (1234.6) and then pads to 2 decimals, giving "1234.60". With
// precision 2 the integer part no longer fits, so it switches to "1.2E3". FloatToStrF rounds
// halves away from zero (2.5 to 3, 3.5 to 4, printed "34"), while Round rounds them to even (2 + 4
// = 6). Copy treats a start of 0 like 1 and returns empty past the end.
const Case kCases[] = {
    // strings
    {"Copy('abcdef', 2, 3)", "bcd"}, {"Copy('abc', 0, 2)", "ab"}, {"Copy('abc', 5, 2)", ""},
    {"Pos('lo', 'hello')", "4"}, {"Pos('', 'hello')", "0"},
    {"PosEx('a', 'banana', 3)", "4"}, {"PosEx('a', 'banana')", "2"}, {"PosEx('a', 'banana', 7)", "0"}, {"PosEx('a', 'banana', 0)", "0"},
    {"UpperCase('abcäß')", "ABCäß"}, {"AnsiUpperCase('abcä')", "ABCÄ"}, {"LowerCase('ÄBC')", "Äbc"}, {"AnsiLowerCase('ÄBC')", "äbc"},
    {"'[' + Trim(#9' a b '#13#10) + ']'", "[a b]"}, {"'[' + TrimLeft('  a ') + ']'", "[a ]"}, {"'[' + TrimRight('  a ') + ']'", "[  a]"},
    {"IntToHex(255, 4)", "00FF"}, {"IntToHex(0, 0)", "0"}, {"IntToHex(2147483647, 1)", "7FFFFFFF"},
    {"StrToIntDef('12x', -1)", "-1"}, {"StrToIntDef(' $1F', 0)", "31"}, {"StrToInt('-42')", "-42"},
    {"StringReplace('aXbxc', 'x', '-', [rfReplaceAll])", "aXb-c"}, {"StringReplace('aXbxc', 'x', '-', [rfReplaceAll, rfIgnoreCase])", "a-b-c"},
    {"StringReplace('xx', 'x', 'y', [])", "yx"},
    {"CompareText('abc', 'ABD') < 0", "TRUE"}, {"CompareStr('a', 'B') > 0", "TRUE"}, {"SameText('Straße', 'STRASSE')", "FALSE"},
    {"SameText('abc', 'ABC')", "TRUE"}, {"SameText('äbc', 'ÄBC')", "FALSE"}, {"CompareText('ä', 'Ä') <> 0", "TRUE"},
    {"QuotedStr('it''s')", "'it''s'"}, {"StringOfChar('-', 3)", "---"}, {"'[' + StringOfChar('-', -2) + ']'", "[]"},
    {"UpCase('a') + UpCase('z') + UpCase('1') + UpCase('ä')", "AZ1ä"},
    {"Pos('a', 'banana', 3)", "4"}, {"Pos('a', 'banana', 7)", "0"}, {"Pos('a', 'banana', 0)", "0"}, {"Pos('na', 'banana')", "3"},
    {"LastDelimiter('/\\', 'c:\\a/b\\c.txt')", "7"}, {"LastDelimiter('.', 'abc')", "0"}, {"LastDelimiter('', 'abc')", "0"},
    // FloatToStrF: the value rounded to Precision digits, then in its form
    {"FloatToStrF(1234.5678, ffFixed, 15, 2)", "1234.57"}, {"FloatToStrF(-0.005, ffFixed, 15, 2)", "-0.01"},
    {"FloatToStrF(2.5, ffFixed, 15, 0) + FloatToStrF(3.5, ffFixed, 15, 0)", "34"}, {"FloatToStrF(1234.5678, ffFixed, 5, 2)", "1234.60"},
    {"FloatToStrF(1234.5678, ffFixed, 2, 2)", "1.2E3"}, {"FloatToStrF(1234567.891, ffNumber, 15, 2)", "1,234,567.89"},
    {"FloatToStrF(1234.5678, ffGeneral, 6, 0)", "1234.57"}, {"FloatToStrF(0.000012345, ffGeneral, 3, 0)", "0.0000123"},
    {"FloatToStrF(123456789, ffGeneral, 4, 0)", "1.235E8"}, {"FloatToStrF(1000, ffGeneral, 3, 0) + ' ' + FloatToStrF(100, ffGeneral, 3, 0)", "1E3 100"},
    {"FloatToStrF(-1234.5, ffGeneral, 3, 2)", "-1.23E03"}, {"FloatToStrF(0.1, ffGeneral, 15, 0) + ' ' + FloatToStrF(0, ffGeneral, 15, 0)", "0.1 0"},
    {"FloatToStrF(1234.5678, ffExponent, 4, 2)", "1.235E+03"}, {"FloatToStrF(-0.00012, ffExponent, 3, 0)", "-1.20E-4"},
    {"FloatToStrF(0, ffExponent, 3, 2)", "0.00E+00"}, {"FloatToStrF(1234.5, ffCurrency, 15, 2)", "$1,234.50"},
    // Format against its documented results
    {"Format('%d|%5d|%-5d|%.3d', [42, 42, 42, 7])", "42|   42|42   |007"},
    {"Format('%s and %s', ['this', 'that'])", "this and that"}, {"Format('%.2s|%5s', ['abc', 'ab'])", "ab|   ab"},
    {"Format('%f|%.1f|%.0f', [1234.567, 2.25, 2.5])", "1234.57|2.3|3"}, {"Format('%n', [1234567.891])", "1,234,567.89"},
    {"Format('%e', [1234.5])", "1.23450000000000E+003"}, {"Format('%.3e', [-0.000123])", "-1.23E-004"},
    {"Format('%g|%g', [1234.5, 0.1])", "1234.5|0.1"}, {"Format('%x|%.4x', [255, 255])", "FF|00FF"},
    {"Format('%m', [1234.5])", "$1,234.50"}, {"Format('%1:s %0:s %s', ['a', 'b'])", "b a b"},
    {"Format('%*d|%-*.*f', [4, 7, 6, 1, 2.25])", "   7|2.3   "}, {"Format('100%%', [])", "100%"},
    {"Format('%u', [-1])", "4294967295"}, {"Format('%p', [255])", "000000FF"},
    {"Format('%d|%20d|%-21d|%.3d', [Low(Int64), Low(Int64), Low(Int64), -5])", "-9223372036854775808|-9223372036854775808|-9223372036854775808 |-005"},
    // the foundation's conversions, bound
    {"FloatToStr(1.5) + '|' + FloatToStr(1E20)", "1.5|1E20"}, {"StrToFloat(' 2.5 ') * 2", "5"}, {"StrToFloatDef('x', 1.25)", "1.25"},
    {"FormatFloat('#,##0.00', 1234.5)", "1,234.50"},
    {"FormatDateTime('yyyy-mm-dd hh:nn', EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 0, 0))", "2024-02-29 13:05"},
    {"DateToStr(EncodeDate(2024, 3, 1))", "01/03/2024"}, {"DateToStr(StrToDate('02/03/2024'))", "02/03/2024"},
    {"TimeToStr(StrToTime('13:04:05'))", "13:04:05"}, {"DayOfWeek(EncodeDate(2024, 1, 7))", "1"},
    // IncMonth: the last day when the day does not exist; a fraction of months rounds; the time stays
    {"DateToStr(IncMonth(EncodeDate(2024, 1, 31), 1))", "29/02/2024"}, {"DateToStr(IncMonth(EncodeDate(2024, 3, 31), -1))", "29/02/2024"},
    {"DateToStr(IncMonth(EncodeDate(2024, 1, 15), 1.6))", "15/03/2024"}, {"DateToStr(IncMonth(EncodeDate(2024, 1, 15)))", "15/02/2024"},
    {"FormatDateTime('hh:nn', IncMonth(EncodeDate(2024, 1, 15) + 0.75, 1))", "18:00"},
    {"IsLeapYear(1900) or IsLeapYear(2023)", "FALSE"}, {"IsLeapYear(2000)", "TRUE"}, {"DaysInMonth(EncodeDate(2023, 2, 10))", "28"},
    // math
    {"Round(2.5) + Round(3.5)", "6"}, {"Trunc(-2.7)", "-2"}, {"Trunc(9.2e18)", "9200000000000000000"}, {"Round(-9.2e18)", "-9200000000000000000"}, {"Int(-2.7)", "-2"}, {"Frac(2.75)", "0.75"},
    {"Power(2, 10)", "1024"}, {"Power(0, 0)", "1"}, {"Power(4, 0.5)", "2"}, {"IntPower(2, -2)", "0.25"},
    {"Sqr(3) + Sqr(1.5)", "11.25"}, {"Abs(-3) + Abs(-1.5)", "4.5"}, {"Min(3, 7) + Max(3, 7)", "10"}, {"Max(2, 2.5)", "2.5"},
    {"Odd(3) and not Odd(4)", "TRUE"}, {"Round(Exp(Ln(10)))", "10"}, {"Round(ArcTan(1) * 4 * 1000)", "3142"},
    {"Sin(0) + Cos(0)", "1"}, {"Sqrt(16)", "4"},
    {"Ceil(1.2)", "2"}, {"Ceil(-1.2)", "-1"}, {"Ceil(2.0)", "2"}, {"Floor(1.8)", "1"}, {"Floor(-1.2)", "-2"},
    {"FormatFloat('0.0000000000', Pi)", "3.1415926536"}, {"Log10(1000)", "3"}, {"Round(Tan(Pi / 4) * 1000000)", "1000000"},
    {"Sign(-3.5)", "-1"}, {"Sign(0)", "0"}, {"Sign(7)", "1"}, {"Sign(-2)", "-1"},
    {"MonthDays[True][2] + MonthDays[False][2] + MonthDays[False][12]", "88"}, {"MonthDays[IsLeapYear(2024), 2]", "29"},
    {"(Trunc(Now) - Trunc(Date) <= 1) and (Time >= 0) and (Time < 1) and (Frac(Date) = 0)", "TRUE"},
    // variants
    {"VarIsNull(Null) and VarIsEmpty(Unassigned)", "TRUE"}, {"VarToStr(Null) + '|' + VarToStr(12)", "|12"},
    {"VarType(1) = varInteger", "TRUE"}, {"VarType('a') = varUString", "TRUE"}, {"VarType(Null)", "1"},
    {"VarArrayHighBound(VarArrayCreate([0, 4], varVariant), 1)", "4"}, {"VarArrayLowBound(VarArrayOf([1, 2]), 1)", "0"},
    {"VarArrayDimCount(5)", "0"}, {"VarArrayDimCount(VarArrayOf([1, VarArrayOf([2])]))", "1"},
    {"VarArrayDimCount(VarArrayCreate([1, 2, 0, 1, 5, 5], varVariant))", "3"},
    {"VarIsClear(Unassigned) and not VarIsClear(Null)", "TRUE"},
    {"VarAsType('12', varInteger) + 1", "13"}, {"VarType(VarAsType('12', varInteger))", "3"}, {"VarAsType(12, varString) + 'x'", "12x"},
    {"VarAsType('2.5', varDouble) * 2", "5"}, {"VarAsType(True, varInteger)", "-1"}, {"VarType(VarAsType(7, varInt64))", "20"},
    {"VarToStrDef(Null, 'def') + VarToStrDef(5, 'def') + '[' + VarToStrDef(Unassigned, 'd') + ']'", "def5[]"},
    {"VarIsType('x', varUString) and VarIsType('x', [varInteger, varUString]) and not VarIsType('x', varString)", "TRUE"},
};

// All expectations assume the invariant settings installed by the guard: '.' as decimal separator,
// ',' as thousands separator, '$' as currency and dd/mm/yyyy dates. Each case runs in its own
// engine, so one failing case cannot disturb the next. Each failure message names the expression.
TEST(Library, FunctionsAsScriptsSeeThem)
{
    Settings invariant;
    for (const Case& c : kCases) {
        const Outcome r = runWithLibrary(QStringLiteral("WriteLn(%1)").arg(QString::fromUtf8(c.expression)));
        // An empty error means the script ran to its end. The expected text gets the newline
        // WriteLn adds.
        EXPECT_EQ(r.error, QString()) << c.expression;
        EXPECT_EQ(r.output, QString::fromUtf8(c.expected) + u'\n') << c.expression;
    }
}

// Starting from invariant, only the two separators are swapped. Format('%.1f') of 2.25 gives
// "2,3". '%n' of 1234.5 gives "1.234,50", with two decimals and '.' grouping. StrToFloat accepts
// "1,5" because ',' is now the decimal separator, and FloatToStr prints it back the same way. The
// guard restores the settings afterwards.
TEST(Library, NumbersFollowTheProcessFormatSettings)
{
    Settings invariant;
    FormatSettings::global().decimalSeparator = u',';
    FormatSettings::global().thousandSeparator = u'.';
    const Outcome r = runWithLibrary(QStringLiteral("WriteLn(Format('%.1f|%n', [2.25, 1234.5]), ' ', FloatToStr(StrToFloat('1,5')))"));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("2,3|1.234,50 1,5\n"));
}

TEST(Library, VarParametersOfTheLibrary)
{
    Settings invariant;
    // Delete(s, 2, 2) removes "bc", leaving "adef", and Insert puts "XY" back at 2, giving
    // "aXYdef". DecodeTime reuses y, m and d for hour, minute and second. The Random loop counts
    // draws outside 0..2, so 0 is expected over 200 draws. Random(0) and Random(-5) both print 0,
    // and plain Random falls in [0, 1).
    const Outcome r = runWithLibrary(QStringLiteral(
        "s := 'abcdef'; Delete(s, 2, 2); Insert('XY', s, 2); WriteLn(s);\n"
        "DecodeDate(EncodeDate(2023, 12, 24), y, m, d); WriteLn(y, '-', m, '-', d);\n"
        "DecodeTime(EncodeTime(1, 2, 3, 4), y, m, d, ms); WriteLn(y, ':', m, ':', d, '.', ms);\n"
        "n := 0; for i := 1 to 200 do begin r := Random(3); if (r < 0) or (r > 2) then n := n + 1 end; WriteLn(n);\n"
        "x := Random; WriteLn((x >= 0) and (x < 1), ' ', Random(0), ' ', Random(-5));"),
        QStringLiteral("var s: string; y, m, d, ms: Word; n, i, r: Integer; x: Double;"));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("aXYdef\n2023-12-24\n1:2:3.4\n0\nTRUE 0 0\n"));
}

// The variant kinds as VarIsNumeric, VarIsStr, VarIsOrdinal, VarIsFloat and
// VarIsClear see them, one line a value.
TEST(Library, VariantKinds)
{
    // Show takes a const Variant, so every argument, including the Int64 and Currency variables,
    // arrives as a variant. The expected rows show these rules: Boolean counts as numeric and
    // ordinal, Currency as numeric and float, and a date as none of the kinds. Only Unassigned is
    // clear; Null is not.
    const Outcome r = runWithLibrary(QStringLiteral(
        "Show('int', 5); Show('dbl', 2.5); Show('bool', True); Show('str', 'x'); Show('empty', Unassigned); Show('null', Null);\n"
        "i64 := 7; Show('i64', i64); Show('date', EncodeDate(2024, 1, 1)); c := 1.5; Show('curr', c);"),
        QStringLiteral("var i64: Int64; c: Currency;\n"
                       "procedure Show(const n: string; const v: Variant);\n"
                       "begin WriteLn(n, ': ', VarIsNumeric(v), ' ', VarIsStr(v), ' ', VarIsOrdinal(v), ' ', VarIsFloat(v), ' ', VarIsClear(v)) end;"));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("int: TRUE FALSE TRUE FALSE FALSE\n"
                                       "dbl: TRUE FALSE FALSE TRUE FALSE\n"
                                       "bool: TRUE FALSE TRUE FALSE FALSE\n"
                                       "str: FALSE TRUE FALSE FALSE FALSE\n"
                                       "empty: FALSE FALSE FALSE FALSE TRUE\n"
                                       "null: FALSE FALSE FALSE FALSE FALSE\n"
                                       "i64: TRUE FALSE TRUE FALSE FALSE\n"
                                       "date: FALSE FALSE FALSE FALSE FALSE\n"
                                       "curr: TRUE FALSE FALSE TRUE FALSE\n"));
}

// Val reads a number as far as it goes: the value, and the position of the
// first character that does not fit (0 when all of it does).
TEST(Library, ValGivesTheErrorPosition)
{
    // the variable: i an Integer, l an Int64, d a Double
    struct Case { const char* text; char var; const char* expected; };
    // The expected text is "value code", where code is the 1-based position of the first character
    // that does not fit. For example, "12x" stops at 'x' (3), and "-" reports 2, one past the lone
    // sign. An empty text reports 1. "2147483648" overflows Integer at its tenth digit. "1.5e"
    // reports 5, one past its end. A leading blank is skipped, but a trailing one fails at its own
    // position.
    const Case cases[] = {
        {"123", 'i', "123 0"}, {"12x", 'i', "0 3"}, {"", 'i', "0 1"}, {" 12", 'i', "12 0"}, {"12 ", 'i', "0 3"},
        {"-", 'i', "0 2"}, {"$1F", 'i', "31 0"}, {"0x1F", 'i', "31 0"}, {"1e3", 'i', "0 2"}, {"-12", 'i', "-12 0"},
        {"2147483647", 'i', "2147483647 0"}, {"-2147483648", 'i', "-2147483648 0"}, {"2147483648", 'i', "0 10"},
        {"8000000000", 'l', "8000000000 0"}, {"-9223372036854775808", 'l', "-9223372036854775808 0"},
        {"9223372036854775808", 'l', "0 19"}, {"12x", 'l', "0 3"},
        {"1.5", 'd', "1.5 0"}, {"1.5e", 'd', "0 5"}, {"1.5ex", 'd', "0 5"}, {"1e", 'd', "0 3"}, {" 2.5", 'd', "2.5 0"},
        {"2.5 ", 'd', "0 4"}, {".5", 'd', "0.5 0"}, {"5.", 'd', "5 0"}, {"-", 'd', "0 2"}, {"1,5", 'd', "0 2"},
        {"+1.5E-2", 'd', "0.015 0"}, {"abc", 'd', "0 1"}, {"", 'd', "0 1"}, {"1e3", 'd', "1000 0"},
    };
    for (const Case& c : cases) {
        // %1, the variable's letter, appears three times and %2 is the text placed between quotes.
        // None of the texts contains a quote. The variable is preset to -7, so a printed 0 shows
        // that a failed Val writes 0 rather than leaving the old value. No guard is installed
        // here, so the "1,5" case runs under whatever FormatSettings the process holds at that
        // point.
        const Outcome r = runWithLibrary(QStringLiteral("%1 := -7; Val('%2', %1, code); WriteLn(%1, ' ', code)")
                                             .arg(QChar::fromLatin1(c.var), QString::fromUtf8(c.text)),
                                         QStringLiteral("var i, code: Integer; l: Int64; d: Double;"));
        EXPECT_EQ(r.error, QString()) << c.text;
        // The variable's letter is added to the message because the same text is tried as more
        // than one type.
        EXPECT_EQ(r.output, QString::fromUtf8(c.expected) + u'\n') << c.text << " (" << c.var << ")";
    }
}

TEST(Library, TryConversionsLeaveTheVariableWhenTheyFail)
{
    Settings invariant;
    // The expectations rely on WriteLn evaluating its arguments left to right. The i printed after
    // TryStrToInt('42', i) is already 42. After a failed call the variable keeps the last
    // successful value, as the repeated 42, 9999999999, 2.5, 29/02/2024 and 23:59:59.999 show.
    const Outcome r = runWithLibrary(QStringLiteral(
        "i := 5; WriteLn(TryStrToInt('42', i), ' ', i, ' ', TryStrToInt('4x', i), ' ', i);\n"
        "WriteLn(TryStrToInt64('9999999999', i64), ' ', i64, ' ', TryStrToInt64('', i64), ' ', i64);\n"
        "WriteLn(TryStrToFloat('2.5', d), ' ', d, ' ', TryStrToFloat('x', d), ' ', d);\n"
        "WriteLn(TryEncodeDate(2024, 2, 29, t), ' ', DateToStr(t), ' ', TryEncodeDate(2023, 2, 29, t), ' ', DateToStr(t));\n"
        "WriteLn(TryEncodeTime(23, 59, 59, 999, t), ' ', TryEncodeTime(24, 0, 0, 0, t), ' ', FormatDateTime('hh:nn:ss.zzz', t));"),
        QStringLiteral("var i: Integer; i64: Int64; d: Double; t: TDateTime;"));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("TRUE 42 FALSE 42\nTRUE 9999999999 FALSE 9999999999\nTRUE 2.5 FALSE 2.5\n"
                                       "TRUE 29/02/2024 FALSE 29/02/2024\nTRUE FALSE 23:59:59.999\n"));
}

TEST(Library, ErrorsAreScriptExceptions)
{
    Settings invariant;
    struct Bad { const char* body; const char* error; };
    // Each body runs inside try/except, so the error stays empty and only the class name is
    // printed. The limits traced here: Trunc(9.2e18) in the table succeeds, while Trunc(-1e19),
    // just past Int64's range, raises EInvalidOp. Ceil(1E10) also raises EInvalidOp. A
    // StringOfChar count of 268435457 raises ERangeError rather than allocating.
    const Bad cases[] = {
        {"WriteLn(IntToHex(-1, 2))", "EConvertError"},
        {"WriteLn(StrToInt('12x'))", "EConvertError"},
        {"WriteLn(StrToFloat('abc'))", "EConvertError"},
        {"WriteLn(StrToDate('31/02/2024'))", "EConvertError"},
        {"WriteLn(EncodeDate(2023, 2, 29))", "EConvertError"},
        {"WriteLn(Format('%d', ['x']))", "EConvertError"},
        {"WriteLn(Format('%s %s', ['x']))", "EConvertError"},
        {"WriteLn(Format('%f', [3]))", "EConvertError"},
        {"WriteLn(Sqrt(-1))", "EInvalidOp"},
        {"WriteLn(Ln(0))", "EZeroDivide"},
        {"WriteLn(Power(-8, 0.5))", "EInvalidOp"},
        {"WriteLn(Exp(1000))", "EOverflow"},
        {"WriteLn(Power(10, 400))", "EOverflow"},
        {"WriteLn(Log10(-1))", "EInvalidOp"},
        {"WriteLn(Ceil(1E10))", "EInvalidOp"},
        {"WriteLn(Trunc(1e300))", "EInvalidOp"},
        {"WriteLn(Round(1e300))", "EInvalidOp"},
        {"WriteLn(Trunc(-1e19))", "EInvalidOp"},
        {"WriteLn(Length(StringOfChar('x', 268435457)))", "ERangeError"},
        {"Abort", "EAbort"},
        {"WriteLn(VarAsType('x', varInteger))", "EVariantTypeCastError"},
        {"WriteLn(VarAsType(Null, varString))", "EVariantTypeCastError"},
        {"WriteLn(VarArrayHighBound(VarArrayCreate([0, 1], varVariant), 2))", "EVariantError"},
    };
    for (const Bad& b : cases) {
        // The handler catches Exception, so any library error class is caught here and reported by
        // name.
        const Outcome r = runWithLibrary(QStringLiteral("try %1 except on E: Exception do WriteLn(E.ClassName) end;").arg(QString::fromUtf8(b.body)));
        EXPECT_EQ(r.error, QString()) << b.body;
        EXPECT_EQ(r.output, QString::fromUtf8(b.error) + u'\n') << b.body;
    }
}

TEST(Library, ExceptionClassesKeepTheirParentChains)
{
    // Dividing by zero raises EDivByZero, and the EIntError handler catches it, which shows
    // EDivByZero descends from EIntError. StrToInt's EConvertError passes the EDivByZero handler
    // and is caught by Exception. A script-raised EConvertError keeps its message.
    const Outcome r = runWithLibrary(QStringLiteral(
        "try i := 0; i := 5 div i except on E: EIntError do WriteLn('int ', E.ClassName) end;\n"
        "try StrToInt('x') except on E: EDivByZero do WriteLn('wrong'); on E: Exception do WriteLn('any ', E.ClassName) end;\n"
        "try raise EConvertError.Create('mine') except on E: EConvertError do WriteLn(E.Message) end;"),
        QStringLiteral("var i: Integer;"));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("int EDivByZero\nany EConvertError\nmine\n"));
}

TEST(Library, ConstantsHaveTheirCustomaryValues)
{
    // WriteLn without separators runs values together, so "034" is mtWarning 0, mtConfirmation 3
    // and mtCustom 4. Likewise "01267" is mrNone through mrNo. Sets cast to Integer give their bit
    // mask: [mbYes, mbNo] is 3, and [fsBold, fsUnderline] is 5.
    const Outcome r = runWithLibrary(QStringLiteral(
        "WriteLn(mtWarning, mtConfirmation, mtCustom, ' ', Integer([mbYes, mbNo]), ' ', Integer(mbOKCancel));\n"
        "WriteLn(mrNone, mrOk, mrCancel, mrYes, mrNo, ' ', mrYesToAll);\n"
        "Write(clRed, ' ', clBlue, ' '); WriteLn(clBtnFace, ' ', crHourGlass, ' ', crHandPoint);\n"
        "Write(Integer([fsBold, fsUnderline]), ' ', VK_RETURN, ' '); WriteLn(VK_ESCAPE, ' ', VK_F1, ' ', VK_DELETE, ' ', VK_NUMPAD0);"));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("034 3 12\n01267 10\n255 16711680 -16777201 -11 -21\n5 13 27 112 46 96\n"));
}

TEST(Library, HostRegistrationsAfterTheLibrary)
{
    // e takes global as parent, so e sees the library installed on global while its own
    // registrations stay on e.
    Engine global;
    installLibrary(global);
    Engine e;
    e.setParent(&global);
    // classes the host registers itself are not known to the library
    for (const char* name : {"TStringStream", "TScreen", "TMainMenu", "TRegistry", "TPrinter", "TImageList", "TClientDataSet", "TGIFImage"})
        EXPECT_TRUE(e.addClass(QString::fromLatin1(name), QStringLiteral("TObject"))) << name;
    // The same name succeeds on global even though e has already registered it, so registrations
    // on a child engine do not reach the parent.
    EXPECT_TRUE(global.addClass(QStringLiteral("TStringStream"), QStringLiteral("TBytesStream")));
    // extended classes are found
    for (const char* name : {"TList", "TStringList", "TOpenDialog", "TMemIniFile", "TComponent", "TPersistent"})
        EXPECT_TRUE(e.findClass(QString::fromLatin1(name))) << name;
    // a known constant keeps the library's value
    EXPECT_FALSE(e.addConstant(QStringLiteral("clRed"), QStringLiteral("TColor"), Variant(1)));
    // a host function of a library name replaces it, on the global unit or the engine
    global.addFunction(QStringLiteral("function PosEx(const SubStr, S: string; Offset: Integer = 1): Integer"),
                       [](VariantArray&) { return Variant(-7); });
    Outcome r = runProgram(QStringLiteral("begin WriteLn(PosEx('a', 'ba')) end."), &global);
    EXPECT_EQ(r.output, QStringLiteral("-7\n"));
    // e overrides IntToHex on its own. PosEx still resolves through the parent to global's
    // replacement, giving "host-7".
    e.addFunction(QStringLiteral("function IntToHex(Value: Int64; Digits: Integer): string"), [](VariantArray&) { return Variant(QStringLiteral("host")); });
    r = runProgram(QStringLiteral("begin WriteLn(IntToHex(1, 1), PosEx('a', 'ba')) end."), &e);
    EXPECT_EQ(r.output, QStringLiteral("host-7\n"));
}

TEST(Library, ModulesOfOtherLayersComeAfterTheStandardOnes)
{
    // addLibraryModule registers a named module process-wide. installLibrary runs it after the
    // standard library, so the default parameter clBlue resolves, and TestColour prints 16711680.
    // The module is applied when installLibrary runs, so only engines installed after registration
    // get it.
    addLibraryModule(QStringLiteral("test-forms"), [](Engine& e) {
        e.addClass(QStringLiteral("TTestFormsModule"), QStringLiteral("TComponent"));
        // a module sees the standard library's constants
        e.addFunction(QStringLiteral("function TestColour(C: TColor = clBlue): Integer"), [](VariantArray& a) { return a[0]; });
    });
    Engine e;
    installLibrary(e);
    EXPECT_TRUE(e.findClass(QStringLiteral("TTestFormsModule")));
    const Outcome r = runProgram(QStringLiteral("begin WriteLn(TestColour) end."), &e);
    EXPECT_EQ(r.output, QStringLiteral("16711680\n"));
    // Registering under the same name replaces the module. The empty one leaves later installs,
    // here and in any later test, without TTestFormsModule.
    addLibraryModule(QStringLiteral("test-forms"), [](Engine&) {});   // replaced: nothing registered
    Engine again;
    installLibrary(again);
    EXPECT_FALSE(again.findClass(QStringLiteral("TTestFormsModule")));
}

} // namespace
