/*
 * Tests the text-to-value converters the loader uses for attributes: enum names, cursors, language
 * names, set texts and the smaller rules for integers, booleans, filter operators, anchors, comma
 * lists, line breaks and role lists. Enum rows run through a parameterised suite in which each row
 * carries a converter and the EnumConverter table whose nameOf turns the resulting number back
 * into a name, so expectations are written as names. The remaining tests loop over small tables
 * and stream the input text with each failure so the failing row can be seen.
 */
#include "loader/AttrText.h"
#include "loader/Converters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestro::loader;

namespace {

// One enum row: converter is only a label for printing, convert produces the number, names maps it
// back, and expected is the name that number must have.
struct EnumCase {
    const char* converter;
    std::function<int(QStringView)> convert;
    const EnumConverter* names;
    const char* text;
    const char* expected; // value name
};

// GoogleTest uses this operator to print a parameter, so a failing row shows as the converter name
// with its quoted input.
std::ostream& operator<<(std::ostream& os, const EnumCase& c)
{
    return os << c.converter << "(\"" << c.text << "\")";
}

// A short name for the bevel table, used by the four bevel rows whose lambdas fix the inner and
// panel flags.
const EnumConverter& bevel = enums::BevelCut;

class EnumConversion : public testing::TestWithParam<EnumCase> {};

TEST_P(EnumConversion, GivesValueOfName)
{
    const EnumCase& c = GetParam();
    // Comparing names rather than numbers keeps the rows readable and checks that the converter
    // and its table agree.
    EXPECT_EQ(c.names->nameOf(c.convert(QString::fromUtf8(c.text))), QByteArray(c.expected));
}

// Empty text gives each converter's default, and any text that is not an exact, case-matching name
// falls back too: "poowner" gives poScreenCenter, "TLCENTER" gives tlTop, " taCenter" gives
// taLeftJustify, and a name from another enum, such as taCenter for LeftRight, is refused. Bevel
// and border defaults depend on the flags: a panel gets bvNone inner, bvRaised outer and bsNone,
// an edit gets bvRaised inner, bvLowered outer and bsSingle.
INSTANTIATE_TEST_SUITE_P(Table, EnumConversion, testing::Values(
    EnumCase{"StrToPosition", StrToPosition, &enums::Position, "", "poScreenCenter"},
    EnumCase{"StrToPosition", StrToPosition, &enums::Position, "poDesigned", "poDesigned"},
    EnumCase{"StrToPosition", StrToPosition, &enums::Position, "poowner", "poScreenCenter"},
    EnumCase{"StrToFormBorderStyle", StrToFormBorderStyle, &enums::FormBorderStyle, "", "bsSingle"},
    EnumCase{"StrToFormBorderStyle", StrToFormBorderStyle, &enums::FormBorderStyle, "bsSizeToolWin", "bsSizeToolWin"},
    EnumCase{"StrToComboBoxStyle", StrToComboBoxStyle, &enums::ComboBoxStyle, "", "csDropDownList"},
    EnumCase{"StrToComboBoxStyle", StrToComboBoxStyle, &enums::ComboBoxStyle, "csSimple", "csSimple"},
    EnumCase{"StrToImageAlignment", StrToImageAlignment, &enums::ImageAlignment, "iaBottom", "iaLeft"},
    EnumCase{"StrToImageAlignment", StrToImageAlignment, &enums::ImageAlignment, "iaCenter", "iaCenter"},
    EnumCase{"StrToAlignment", StrToAlignment, &enums::Alignment, "taCenter", "taCenter"},
    EnumCase{"StrToAlignment", StrToAlignment, &enums::Alignment, " taCenter", "taLeftJustify"},
    EnumCase{"StrToLeftRight", StrToLeftRight, &enums::LeftRight, "", "taRightJustify"},
    EnumCase{"StrToLeftRight", StrToLeftRight, &enums::LeftRight, "taCenter", "taRightJustify"},
    EnumCase{"StrToTextLayout", StrToTextLayout, &enums::TextLayout, "tlCenter", "tlCenter"},
    EnumCase{"StrToTextLayout", StrToTextLayout, &enums::TextLayout, "TLCENTER", "tlTop"},
    EnumCase{"StrToVerticalAlignment", StrToVerticalAlignment, &enums::VerticalAlignment, "", "taVerticalCenter"},
    EnumCase{"StrToGridLinesStyle", StrToGridLinesStyle, &enums::GridLinesStyle, "", "lsActiveRows"},
    EnumCase{"StrToGridLinesStyle", StrToGridLinesStyle, &enums::GridLinesStyle, "lsFramed", "lsFramed"},
    EnumCase{"StrToSelectionMoveDirection", StrToSelectionMoveDirection, &enums::SelectionMoveDirection, "mdUp", "mdUp"},
    EnumCase{"StrToHeaderStyle", StrToHeaderStyle, &enums::HeaderStyle, "hsVista", "hsVista"},
    EnumCase{"StrToDefaultMonitor", StrToDefaultMonitor, &enums::DefaultMonitor, "", "dmActiveForm"},
    EnumCase{"StrToMapType", StrToMapType, &enums::MapType, "mtHybrid", "mtHybrid"},
    EnumCase{"StrToLanguageName", StrToLanguageName, &enums::LanguageName, "Russian", "lnDefault"},
    EnumCase{"StrToRoleBtnBehavior", StrToRoleBtnBehavior, &enums::RoleBtnBehavior, "rbbShowMessage", "rbbShowMessage"},
    EnumCase{"StrToRoleInputBehavior", StrToRoleInputBehavior, &enums::RoleInputBehavior, "rsbHide", "ribDisabled"},
    EnumCase{"StrToRoleStdBehavior", StrToRoleStdBehavior, &enums::RoleStdBehavior, "rsbHide", "rsbHide"},
    EnumCase{"StrToMethodInputUsername", StrToMethodInputUsername, &enums::MethodInputUsername, "miuTextField", "miuTextField"},
    EnumCase{"StrToCheckBoxState", StrToCheckBoxState, &enums::CheckBoxState, "cbGrayed", "cbGrayed"},
    EnumCase{"StrToEditCharCase", StrToEditCharCase, &enums::EditCharCase, "ecUpperCase", "ecUpperCase"},
    EnumCase{"StrToScrollStyle", StrToScrollStyle, &enums::ScrollStyle, "ssBoth", "ssBoth"},
    EnumCase{"StrToWindowState", StrToWindowState, &enums::WindowState, "wsMaximized", "wsMaximized"},
    EnumCase{"StrToBiDiMode", StrToBiDiMode, &enums::BiDiMode, "bdRightToLeft", "bdRightToLeft"},
    EnumCase{"StrToButtonStyle", StrToButtonStyle, &enums::ButtonStyle, "bsCommandLink", "bsCommandLink"},
    EnumCase{"StrToSortedStyle", StrToSortedStyle, &enums::SortedStyle, "", "soDefault"},
    EnumCase{"StrToBevelCut(inner, panel)", [](QStringView t) { return StrToBevelCut(t, true, true); }, &bevel, "", "bvNone"},
    EnumCase{"StrToBevelCut(outer, panel)", [](QStringView t) { return StrToBevelCut(t, false, true); }, &bevel, "", "bvRaised"},
    EnumCase{"StrToBevelCut(inner, edit)", [](QStringView t) { return StrToBevelCut(t, true, false); }, &bevel, "", "bvRaised"},
    EnumCase{"StrToBevelCut(outer, edit)", [](QStringView t) { return StrToBevelCut(t, false, false); }, &bevel, "x", "bvLowered"},
    EnumCase{"StrToBevelCut(outer, edit)", [](QStringView t) { return StrToBevelCut(t, false, false); }, &bevel, "bvSpace", "bvSpace"},
    EnumCase{"StrToBorderStyle(panel)", [](QStringView t) { return StrToBorderStyle(t, true); }, &enums::BorderStyle, "", "bsNone"},
    EnumCase{"StrToBorderStyle(edit)", [](QStringView t) { return StrToBorderStyle(t, false); }, &enums::BorderStyle, "", "bsSingle"},
    EnumCase{"StrToBorderStyle(panel)", [](QStringView t) { return StrToBorderStyle(t, true); }, &enums::BorderStyle, "bsSingle", "bsSingle"}));

TEST(CursorConversion, UsesPlatformNumbers)
{
    // Cursor names must match exactly, with no case folding or trimming, and anything else gives
    // 0; two names, crSize and crSizeAll, share one value.
    struct { const char* text; int value; } cases[] = {
        {"crHandPoint", -21}, {"crhandpoint", 0}, {" crHandPoint", 0}, {"crSize", -22},
        {"crSizeAll", -22}, {"crNone", -1}, {"", 0}, {"crSQLWait", -17},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToCursor(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(LanguageConversion, NumbersFollowTheList)
{
    // Values are positions in the name list: with 54 names, the last one, lnChinese_Tradtional,
    // has 53, and the table above shows that a bare "Russian" without the prefix is refused.
    EXPECT_EQ(StrToLanguageName(u"lnRussian"), 40);
    EXPECT_EQ(StrToLanguageName(u"lnChinese_Tradtional"), 53);
    EXPECT_EQ(enums::LanguageName.names().size(), 54u);
}

TEST(SetConversion, ParsesSetTexts)
{
    const auto& bi = sets::BorderIcons;
    // Element n sets bit n, so biSystemMenu is bit 0 and biHelp bit 3; unlike enum names, set
    // names ignore case, spaces and missing brackets, but one unknown name makes the whole value
    // 0.
    struct { const char* text; uint32_t bits; } cases[] = {
        {"[biSystemMenu,biMinimize]", 0b0011},
        {"[biSystemMenu, biMaximize]", 0b0101},
        {"[BISYSTEMMENU]", 0b0001},
        {"[]", 0},
        {"", 0},
        {"[biSystemMenu,biNothing]", 0},
        {"biMinimize", 0b0010},
        {"  [ biHelp ]", 0b1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToSetValue(bi, QString::fromLatin1(c.text)), c.bits) << c.text;
}

TEST(SetConversion, GridOptionsUseTheirElementNumbers)
{
    // Bits come from each element's own number, not its place in the text: goDisableColumnMoving
    // is bit 2, the lowest here, so SetElementNames, listing by bit, puts it first.
    uint32_t v = StrToSetValue(sets::GridOptions,
                               u"[goGrid,goHeader,goSelectFullRow,goDisableColumnMoving,goSecondClickEdit]");
    EXPECT_EQ(v, (1u << 6) | (1u << 7) | (1u << 15) | (1u << 2) | (1u << 14));
    auto names = SetElementNames(sets::GridOptions, v);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "goDisableColumnMoving");
    EXPECT_EQ(StrToSetValue(sets::AppearanceOptions, u"[aoIndicateSortedColumn]"), 1u << 9);
}

TEST(SetConversion, NextElementNameSkipsSeparators)
{
    // Each call skips commas, spaces and brackets before reading a name and advances pos past it;
    // once the text is used up it returns an empty name.
    QString text = "a , b]]c";
    qsizetype pos = 0;
    EXPECT_EQ(NextSetElementName(text, pos), "a");
    EXPECT_EQ(NextSetElementName(text, pos), "b");
    EXPECT_EQ(NextSetElementName(text, pos), "c");
    EXPECT_EQ(NextSetElementName(text, pos), "");
}

TEST(AttributeText, IntegerRule)
{
    // Accepts an optional sign then decimal digits or $ and hex, with no spaces or fraction, and
    // the value must fit 32 bits: 2147483647 passes and 99999999999 fails. Eight hex digits give
    // the raw bit pattern, so $FF00000F becomes negative, while nine fail; a sign before $ negates
    // the hex value.
    struct { const char* text; std::optional<int> value; } cases[] = {
        {"0", 0}, {"-12", -12}, {"+7", 7}, {"$1F", 31}, {"$FF00000F", int(0xFF00000F)},
        {"", std::nullopt}, {"12a", std::nullopt}, {" 5", std::nullopt}, {"1.5", std::nullopt},
        {"-", std::nullopt}, {"99999999999", std::nullopt}, {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN}, {"$", std::nullopt}, {"-$10", -16}, {"$fffffffff", std::nullopt},
        // digits of other scripts and bytes of a broken sequence are no digits
        {"\xd9\xa3", std::nullopt}, {"1\xef\xbc\x92", std::nullopt}, {"1\xff", std::nullopt},
    };
    for (const auto& c : cases) {
        // The text overload and the byte-view overload must agree on every row, including the
        // non-ASCII ones.
        EXPECT_EQ(parseInteger(QString::fromUtf8(c.text)), c.value) << c.text;
        // an attribute's own bytes read as their text reads
        EXPECT_EQ(parseInteger(QByteArrayView(c.text)), c.value) << c.text;
    }
}

TEST(AttributeText, BooleanRule)
{
    // True and False match in any case and any integer counts as nonzero-true, but other text, the
    // empty string included, returns the default given.
    struct { const char* text; bool def; bool value; } cases[] = {
        {"True", false, true}, {"true", false, true}, {"FALSE", true, false}, {"0", true, false},
        {"-3", false, true}, {"yes", true, true}, {"yes", false, false}, {"", true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(booleanOr(QString::fromLatin1(c.text), c.def), c.value) << c.text;
    EXPECT_TRUE(exactTrue(u"True"));
    // exactTrue accepts only the exact spelling "True"; other casing or empty text is false.
    EXPECT_FALSE(exactTrue(u"true"));
    EXPECT_FALSE(exactTrue(u""));
}

TEST(AttributeText, OperatorFilter)
{
    // With the second argument set, "(=" becomes "<=", "()" "<>", ")" ">" and LIKE or empty text
    // "=", while unknown text such as "%s%" passes through; without it, "(" still gives "<" but
    // "<>" gives "=".
    struct { const char* text; bool wide; const char* result; } cases[] = {
        {"(=", true, "<="}, {"()", true, "<>"}, {"LIKE", true, "="}, {"%s%", true, "%s%"},
        {")", true, ">"}, {"<>", false, "="}, {"(", false, "<"}, {"", true, "="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(operatorFilter(c.text, c.wide), QString(c.result)) << c.text;
}

TEST(AttributeText, Anchors)
{
    // Four digits in left, top, right, bottom order, where 2 sets that side, so "0220" anchors top
    // and right; shorter text yields no value at all.
    auto all = parseAnchors(u"2222");
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->left && all->top && all->right && all->bottom);
    auto tr = parseAnchors(u"0220");
    ASSERT_TRUE(tr);
    EXPECT_FALSE(tr->left);
    EXPECT_TRUE(tr->top && tr->right);
    EXPECT_FALSE(tr->bottom);
    EXPECT_FALSE(parseAnchors(u"22"));
    EXPECT_FALSE(parseAnchors(u""));
}

TEST(AttributeText, CommaText)
{
    // Commas or spaces split items and surrounding spaces are trimmed; double quotes keep commas
    // and spaces inside one item, a doubled quote inside stands for one quote, and a trailing or
    // doubled comma yields an empty item.
    struct { const char* text; QStringList items; } cases[] = {
        {"", {}},
        {"a,b", {"a", "b"}},
        {"a b", {"a", "b"}},
        {" a , b ", {"a", "b"}},
        {"\"clerk=city = 'Rome'\",boss=1", {"clerk=city = 'Rome'", "boss=1"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"a,", {"a", ""}},
        {"a,,b", {"a", "", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCommaText(QString::fromUtf8(c.text)), c.items) << c.text;
}

TEST(AttributeText, LineBreaks)
{
    // Only the escaped pair backslash-r backslash-n becomes CR LF; an escaped LF alone stays as
    // typed, while lfToCrLf converts real LF characters.
    EXPECT_EQ(unescapeLineBreaks("a\\r\\nb"), QString("a\r\nb"));
    EXPECT_EQ(unescapeLineBreaks("a\\nb"), QString("a\\nb"));
    EXPECT_EQ(lfToCrLf("a\nb"), QString("a\r\nb"));
}

} // namespace

TEST(RolesAttribute, SplitsAtEveryComma)
{
    // Unlike parseCommaText, roles split at every comma with no trimming: " b" keeps its space,
    // empty text gives no roles, and a lone comma gives two empty ones.
    EXPECT_EQ(StrToArrayOfRoles(QString()), TArrayOfRoles{});
    EXPECT_EQ(StrToArrayOfRoles(QStringLiteral("clerk,,manager")),
              (TArrayOfRoles{QStringLiteral("clerk"), QString(), QStringLiteral("manager")}));
    EXPECT_EQ(StrToArrayOfRoles(QStringLiteral("a, b")), (TArrayOfRoles{QStringLiteral("a"), QStringLiteral(" b")}));
    EXPECT_EQ(StrToArrayOfRoles(QStringLiteral(",")), (TArrayOfRoles{QString(), QString()}));
}

// The loader converts an attribute's stored bytes without making its text
// first: both ways give the same value for the names, their near misses,
// the missing attribute and text that is not ASCII.
TEST(EnumConversion, StoredBytesConvertAsTheirText)
{
    // For every name of each table this builds near misses, the name less its last character, with
    // one extra, uppercased, with trailing or leading space and with a non-ASCII tail, and checks
    // that converting the raw UTF-8 bytes gives the same number as converting the decoded text; a
    // null pointer must match a null QString.
    for (const EnumConverter* conv : {&enums::Position, &enums::Alignment, &enums::BevelCut, &enums::DTDateMode,
                                      &enums::LanguageName, &enums::Cursor}) {
        std::vector<QByteArray> texts = {"", "\xC3\xA9", "x"};
        for (const EnumName& n : conv->names()) {
            const QByteArray name(n.name);
            texts.insert(texts.end(), {name, name.chopped(1), name + "x", name.toUpper(), name + " ", " " + name,
                                       name + "\xC3\xA9"});
        }
        for (const QByteArray& t : texts)
            EXPECT_EQ(conv->convertUtf8(t.constData()), conv->convert(QString::fromUtf8(t)))
                << conv->typeName() << " \"" << t.constData() << "\"";
        EXPECT_EQ(conv->convertUtf8(nullptr), conv->convert(QString())) << conv->typeName();
    }
}
