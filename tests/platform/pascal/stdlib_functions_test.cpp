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

struct Settings {
    FormatSettings saved = FormatSettings::global();
    Settings() { FormatSettings::global() = FormatSettings::invariant(); }
    ~Settings() { FormatSettings::global() = saved; }
};

Outcome runWithLibrary(const QString& body, const QString& decls = {})
{
    Engine e;
    installLibrary(e);
    return runProgram(decls + QStringLiteral("\nbegin\n") + body + QStringLiteral("\nend."), &e);
}

struct Case {
    const char* expression;
    const char* expected;
};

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
    {"SameText('abc', 'ABC')", "TRUE"}, {"QuotedStr('it''s')", "'it''s'"}, {"StringOfChar('-', 3)", "---"},
    // Format against its documented results
    {"Format('%d|%5d|%-5d|%.3d', [42, 42, 42, 7])", "42|   42|42   |007"},
    {"Format('%s and %s', ['this', 'that'])", "this and that"}, {"Format('%.2s|%5s', ['abc', 'ab'])", "ab|   ab"},
    {"Format('%f|%.1f|%.0f', [1234.567, 2.25, 2.5])", "1234.57|2.3|3"}, {"Format('%n', [1234567.891])", "1,234,567.89"},
    {"Format('%e', [1234.5])", "1.23450000000000E+003"}, {"Format('%.3e', [-0.000123])", "-1.23E-004"},
    {"Format('%g|%g', [1234.5, 0.1])", "1234.5|0.1"}, {"Format('%x|%.4x', [255, 255])", "FF|00FF"},
    {"Format('%m', [1234.5])", "$1,234.50"}, {"Format('%1:s %0:s %s', ['a', 'b'])", "b a b"},
    {"Format('%*d|%-*.*f', [4, 7, 6, 1, 2.25])", "   7|2.3   "}, {"Format('100%%', [])", "100%"},
    {"Format('%u', [-1])", "4294967295"}, {"Format('%p', [255])", "000000FF"},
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
    {"Round(2.5) + Round(3.5)", "6"}, {"Trunc(-2.7)", "-2"}, {"Int(-2.7)", "-2"}, {"Frac(2.75)", "0.75"},
    {"Power(2, 10)", "1024"}, {"Power(0, 0)", "1"}, {"Power(4, 0.5)", "2"}, {"IntPower(2, -2)", "0.25"},
    {"Sqr(3) + Sqr(1.5)", "11.25"}, {"Abs(-3) + Abs(-1.5)", "4.5"}, {"Min(3, 7) + Max(3, 7)", "10"}, {"Max(2, 2.5)", "2.5"},
    {"Odd(3) and not Odd(4)", "TRUE"}, {"Round(Exp(Ln(10)))", "10"}, {"Round(ArcTan(1) * 4 * 1000)", "3142"},
    {"Sin(0) + Cos(0)", "1"}, {"Sqrt(16)", "4"},
    {"(Trunc(Now) - Trunc(Date) <= 1) and (Time >= 0) and (Time < 1) and (Frac(Date) = 0)", "TRUE"},
    // variants
    {"VarIsNull(Null) and VarIsEmpty(Unassigned)", "TRUE"}, {"VarToStr(Null) + '|' + VarToStr(12)", "|12"},
    {"VarType(1) = varInteger", "TRUE"}, {"VarType('a') = varUString", "TRUE"}, {"VarType(Null)", "1"},
    {"VarArrayHighBound(VarArrayCreate([0, 4], varVariant), 1)", "4"}, {"VarArrayLowBound(VarArrayOf([1, 2]), 1)", "0"},
};

TEST(Library, FunctionsAsScriptsSeeThem)
{
    Settings invariant;
    for (const Case& c : kCases) {
        const Outcome r = runWithLibrary(QStringLiteral("WriteLn(%1)").arg(QString::fromUtf8(c.expression)));
        EXPECT_EQ(r.error, QString()) << c.expression;
        EXPECT_EQ(r.output, QString::fromUtf8(c.expected) + u'\n') << c.expression;
    }
}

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

TEST(Library, ErrorsAreScriptExceptions)
{
    Settings invariant;
    struct Bad { const char* body; const char* error; };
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
    };
    for (const Bad& b : cases) {
        const Outcome r = runWithLibrary(QStringLiteral("try %1 except on E: Exception do WriteLn(E.ClassName) end;").arg(QString::fromUtf8(b.body)));
        EXPECT_EQ(r.error, QString()) << b.body;
        EXPECT_EQ(r.output, QString::fromUtf8(b.error) + u'\n') << b.body;
    }
}

TEST(Library, ExceptionClassesKeepTheirParentChains)
{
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
    Engine global;
    installLibrary(global);
    Engine e;
    e.setParent(&global);
    // classes the host registers itself are not known to the library
    for (const char* name : {"TStringStream", "TScreen", "TMainMenu", "TRegistry", "TPrinter", "TImageList", "TClientDataSet", "TGIFImage"})
        EXPECT_TRUE(e.addClass(QString::fromLatin1(name), QStringLiteral("TObject"))) << name;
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
    e.addFunction(QStringLiteral("function IntToHex(Value: Int64; Digits: Integer): string"), [](VariantArray&) { return Variant(QStringLiteral("host")); });
    r = runProgram(QStringLiteral("begin WriteLn(IntToHex(1, 1), PosEx('a', 'ba')) end."), &e);
    EXPECT_EQ(r.output, QStringLiteral("host-7\n"));
}

TEST(Library, ModulesOfOtherLayersComeAfterTheStandardOnes)
{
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
    addLibraryModule(QStringLiteral("test-forms"), [](Engine&) {});   // replaced: nothing registered
    Engine again;
    installLibrary(again);
    EXPECT_FALSE(again.findClass(QStringLiteral("TTestFormsModule")));
}

} // namespace
