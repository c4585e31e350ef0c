// Text, number and check controls: masks, the number keys and paste of
// currency and numbers-only edits, formatting in two locales, SQL values.

#include "Input.h"
#include "Printers.h"

#include "controls/EditMask.h"
#include "controls/TdbCheckBox.h"
#include "controls/TdbEdit.h"
#include "controls/TdbEditCount.h"
#include "controls/TdbMemo.h"
#include "controls/TdbRichEdit.h"
#include "controls/tree/TdbTreeView.h"
#include "database/Globals.h"
#include "platform/core/FormatSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

using kestro::FormatSettings;

namespace {

// Sets the process-wide separators for one test and puts them back.
struct Separators {
    // The copy is taken in the member initializer, before the constructor body changes anything,
    // so it holds the separators that were in force before this test.
    FormatSettings saved = FormatSettings::global();
    Separators(QChar decimal, QChar thousands)
    {
        FormatSettings::global().decimalSeparator = decimal;
        FormatSettings::global().thousandSeparator = thousands;
    }
    // The whole settings object is put back, not just the two separators, so a change a test makes
    // through an edit (as setDecimalSeparator does further down) is undone too.
    ~Separators() { FormatSettings::global() = saved; }
};

} // namespace

// A project mask has up to three fields split by ';': the mask, a 1/0 that decides whether
// literals stay in the text, and the blank character. With only the mask given, literals are kept
// and '_' is the blank. The table maps project 0 to Qt 9 and project 9 to Qt 0. It also maps L, l,
// a, C and c to Qt A, a, n, X and x. An escaped \L comes out as a bare L because L means nothing
// to Qt, while \A keeps its escape since A is a Qt mask character.
TEST(EditMask, TranslatesProjectMasksToQtMasks)
{
    // Expected results for keepsLiterals: the 1 case and the no-field cases keep literals; the
    // ";0;" case drops them.
    struct Case { const char* mask; const char* qt; bool keepsLiterals; };
    const Case cases[] = {
        {"000-000;1;_", "999-999;_", true},
        {"99/99/0000;0;*", "00/00/9999;*", false},
        {"LLaa;1; ", "AAnn; ", true},
        {"Ccl#", "Xxa#;_", true},
        {">LL<ll<>c", ">AA<aa!x;_", true},
        {"\\L0", "L9;_", true},
        {"\\A0", "\\A9;_", true},
        {"!90:00", "09:99;_", true},
        {"(999)", "(000);_", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Further worked cases: a leading '!' is dropped, and the '<>' pair becomes Qt's '!',
        // which turns case conversion off.
        const kestro::EditMask m(QString::fromLatin1(c.mask), u':', u'/');
        EXPECT_EQ(m.qtInputMask(), QString::fromLatin1(c.qt));
        EXPECT_EQ(m.keepsLiterals(), c.keepsLiterals);
    }
}

// Text() follows the literal flag. With ";1;" and nothing typed it still returns "-", yet
// IsEmpty() is true, so emptiness is judged on the typed characters and not on Text().
TEST(TdbEdit, MaskedTextEmptinessAndLiterals)
{
    struct Case { const char* mask; const char* typed; const char* text; bool empty; };
    const Case cases[] = {
        {"000-000;1;_", "", "-", true},
        {"000-000;1;_", "123456", "123-456", false},
        {"000-000;0;_", "123456", "123456", false},
        {"000-000;0;_", "", "", true},
        {">LL;1;_", "ab", "AB", false},
        {"", "", "", true},
        {"", "x", "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " / " + c.typed);
        TdbEdit e;
        e.setEditMask(QString::fromLatin1(c.mask));
        // The caret is put at the start so typing fills the mask from its first position.
        e.setCursorPosition(0);
        input::type(&e, QString::fromLatin1(c.typed));
        EXPECT_EQ(e.Text(), QString::fromLatin1(c.text));
        EXPECT_EQ(e.IsEmpty(), c.empty);
    }
}

// In currency mode both ',' and '.' insert the current decimal separator, and only one separator
// is allowed. A minus is taken only into an empty text, so it is refused after digits and refused
// again in front of an existing minus. Backspace still works, while letters and space are refused.
// Numbers-only mode also swaps '.' for a ',' separator.
TEST(TdbEdit, NumberKeysInCurrencyAndNumbersOnlyMode)
{
    struct Case { bool currency; QChar sep; const char* before; int caret; int key; Qt::KeyboardModifiers mods; const char* after; };
    const Case cases[] = {
        {true, u'.', "", 0, Qt::Key_5, {}, "5"},
        {true, u'.', "12", 2, Qt::Key_A, {}, "12"},
        {true, u'.', "12", 2, Qt::Key_Comma, {}, "12."},
        {true, u',', "12", 2, Qt::Key_Period, {}, "12,"},
        {true, u'.', "12.5", 4, Qt::Key_Period, {}, "12.5"},
        {true, u'.', "12.5", 4, Qt::Key_Comma, {}, "12.5"},
        {true, u'.', "", 0, Qt::Key_Minus, {}, "-"},
        {true, u'.', "12", 2, Qt::Key_Minus, {}, "12"},
        {true, u'.', "-12", 0, Qt::Key_Minus, {}, "-12"},
        {true, u'.', "12", 2, Qt::Key_Backspace, {}, "1"},
        {true, u'.', "12", 2, Qt::Key_Space, {}, "12"},
        {false, u'.', "7", 1, Qt::Key_X, {}, "7"},
        {false, u'.', "7", 1, Qt::Key_8, {}, "78"},
        {false, u',', "7", 1, Qt::Key_Period, {}, "7,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " key " + std::to_string(c.key));
        // The thousands separator is always the other character, so the two separators never
        // coincide.
        Separators s(c.sep, c.sep == u'.' ? u',' : u'.');
        TdbEdit e;
        if (c.currency)
            e.setdbCurrency(true);
        else
            e.setNumbersOnly(true);
        // The QLineEdit version is called directly, not TdbEdit's own setText, so the starting
        // text goes into the line edit as written.
        e.QLineEdit::setText(QString::fromLatin1(c.before));
        e.setCursorPosition(c.caret);
        input::keyClick(&e, c.key, c.mods);
        EXPECT_EQ(e.text(), QString::fromLatin1(c.after));
    }
}

TEST(TdbEdit, StandardEditingKeysWorkInEveryEdit)
{
    struct Kind { const char* name; std::function<void(TdbEdit&)> make; const char* text; };
    const Kind kinds[] = {
        {"plain", [](TdbEdit&) {}, "abc"},
        {"numbers only", [](TdbEdit& e) { e.setNumbersOnly(true); }, "123"},
        {"currency", [](TdbEdit& e) { e.setdbCurrency(true); }, "12.50"},
        {"masked", [](TdbEdit& e) { e.setEditMask(QStringLiteral("000;0;_")); }, "123"},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        Separators s(u'.', u',');
        // A shown, active window with a focused edit is needed because QTest::keyClick goes
        // through the application's event delivery.
        QWidget window;
        auto* e = new TdbEdit(&window);
        k.make(*e);
        window.show();
        QApplication::setActiveWindow(&window);
        e->setFocus();
        e->setText(QString::fromLatin1(k.text));
        // The expected text is read back after setText rather than taken from the literal, since a
        // kind may reshape what it holds.
        const QString text = e->text();
        // Through the window system's way: shortcuts are asked first.
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(e->selectedText(), text);
        QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), text);
        // Cut must empty the selection and change the text. Undo then has to bring back exactly
        // the text from before the cut.
        QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
        EXPECT_FALSE(e->hasSelectedText());
        EXPECT_NE(e->text(), text);
        QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(e->text(), text);
        e->setCursorPosition(1);
        QTest::keyClick(e, Qt::Key_End, Qt::ShiftModifier);
        EXPECT_EQ(e->selectedText(), text.mid(1));
        QTest::keyClick(e, Qt::Key_Home, Qt::ShiftModifier);
        EXPECT_EQ(e->selectedText(), text.left(1));
        // Select-all followed by paste of the copied clipboard must reproduce the same text in
        // every kind.
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(e->text(), text);
    }
}

// The limit holds what the user types; 0 lifts it, and a limit below the
// text shortens it. Typing, then undo, still work after the same limit is
// given again.
TEST(TdbEdit, MaxLengthLimitsTheTextTyped)
{
    QWidget window;
    auto* e = new TdbEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    e->setFocus();
    e->setMaxLength(3);
    QTest::keyClicks(e, QStringLiteral("abcdef"));
    EXPECT_EQ(e->text(), QStringLiteral("abc"));
    e->setMaxLength(0);
    EXPECT_EQ(e->MaxLength(), 0);
    QTest::keyClicks(e, QStringLiteral("de"));
    EXPECT_EQ(e->text(), QStringLiteral("abcde"));
    // Giving the same limit of 0 again must leave both the text and the undo history alone: the
    // undo below still removes only the "de" typed after the limit was lifted.
    e->setMaxLength(0);
    EXPECT_EQ(e->text(), QStringLiteral("abcde"));
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e->text(), QStringLiteral("abc"));
    // A limit of 4 leaves "abc" unchanged. Typing "xyz" then adds just one character, giving
    // "abcx".
    e->setMaxLength(4);
    EXPECT_EQ(e->text(), QStringLiteral("abc"));
    QTest::keyClicks(e, QStringLiteral("xyz"));
    EXPECT_EQ(e->text(), QStringLiteral("abcx"));
    e->setMaxLength(2);
    EXPECT_EQ(e->text(), QStringLiteral("ab"));
    EXPECT_EQ(e->MaxLength(), 2);
}

// The caret where the user put it, the keys typed, the text shown after
// leaving the field and the number it holds.
TEST(TdbEdit, TypingIntoANumberEditGivesTheNumberTyped)
{
    // Each case starts from a value, puts the caret, types, and leaves with Tab.
    struct Case {
        const char* name;
        bool currency;
        double start;      // the value the edit was given (a new record's default)
        // 99 is past the end of every start text here; the case names treat it as the end.
        int caret;         // -1: everything selected
        const char* typed;
        const char* shown;
        double value;
    };
    // A start value of 0 is not left in the text: typing 5 at the start gives 5, not 50. "caret
    // inside a number" starts from 12.5 edited as "12.50"; a 0 typed at position 1 gives "102.50".
    // "second separator refused" starts from "12.00": the '.' is dropped and the 5 lands at
    // position 2, giving "125.00", which is 125.
    const Case cases[] = {
        {"zero, caret at its end", true, 0, 99, "49.90", "$49.90 USD", 49.9},
        {"zero, caret at its start", true, 0, 0, "5", "$5.00 USD", 5},
        {"zero, minus first", true, 0, 99, "-2.5", "$-2.50 USD", -2.5},
        {"all selected", true, 12.5, -1, "-7", "$-7.00 USD", -7},
        {"all of a negative selected", true, -3, -1, "-4", "$-4.00 USD", -4},
        {"caret inside a number", true, 12.5, 1, "0", "$102.50 USD", 102.5},
        {"second separator refused", true, 12, 2, ".5", "$125.00 USD", 125},
        {"numbers only, zero", false, 0, 99, "42", "42", 42},
        {"numbers only, caret inside", false, 15, 1, "0", "105", 105},
        {"numbers only, all selected", false, 15, -1, "-1.5", "-1.5", -1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Separators s(u'.', u',');
        QWidget window;
        auto* e = new TdbEdit(&window);
        // A second edit gives Tab a place to move focus, so e loses focus and shows its formatted
        // text.
        auto* next = new TdbEdit(&window);
        // Moving it below keeps it clear of e, so the click on e lands only on e.
        next->move(0, 40);
        if (c.currency) {
            e->setdbPrefix(QStringLiteral("$"));
            e->setdbSuffix(QStringLiteral(" USD"));
            e->setdbCurrency(true);
        } else {
            e->setNumbersOnly(true);
        }
        e->setValue(c.start);
        window.show();
        QApplication::setActiveWindow(&window);
        // A real click gives e focus the way a user would. The caret or selection is set only
        // after that, so the click's own caret placement does not decide the case.
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(4, e->height() / 2));
        if (c.caret < 0)
            QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        else
            e->setCursorPosition(c.caret);
        QTest::keyClicks(e, QString::fromLatin1(c.typed));
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_TRUE(next->hasFocus());
        EXPECT_EQ(e->text(), QString::fromLatin1(c.shown));
        EXPECT_DOUBLE_EQ(e->Value(), c.value);
    }
}

// integerValue() is empty for text outside the column's range, for non-numbers, and for text
// carrying a prefix such as "$". Outside MySQL the range is the 64-bit one; with MySQL it is the
// 32-bit one. Fractions are cut toward zero, so 7.9 gives 7 and -7.9 gives -7.
TEST(TdbEdit, IntegerValueIsExactAndRefusedBeyondTheColumnsRange)
{
    struct Case { bool mysql; const char* text; std::optional<qint64> value; };
    const Case cases[] = {
        {false, "9223372036854775807", 9223372036854775807LL},
        {false, "-9223372036854775808", std::numeric_limits<qint64>::min()},
        {false, "9223372036854775808", std::nullopt},
        {false, "12345678901234567890", std::nullopt},
        {false, "7.9", 7},
        {false, "-7.9", -7},
        {false, "1e30", std::nullopt},
        {false, "abc", std::nullopt},
        {false, "$10", std::nullopt},
        {true, "2147483647", 2147483647},
        {true, "2147483648", std::nullopt},
        {true, "-2147483648", -2147483648LL},
    };
    // IsMySQL is process-wide, so its value is saved here and put back after the loop.
    const bool wasMySql = kestro::IsMySQL;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        kestro::IsMySQL = c.mysql;
        TdbEdit e;
        e.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(e.integerValue(), c.value);
    }
    kestro::IsMySQL = wasMySql;
}

// In a currency paste both ',' and '.' become the decimal separator before other characters are
// stripped, and only the first separator survives. So "-1.234,5" with ',' gives "-1,2345". A
// pasted separator is also dropped when the text already has one: "1.5" plus "2.5" gives "1.525".
// A leading separator gets a 0 in front. The caret ends after the inserted characters.
TEST(TdbEdit, CurrencyPasteKeepsOnlyTheNumber)
{
    struct Case { QChar sep; const char* before; int caret; const char* clipboard; const char* after; int caretAfter; };
    // A minus pasted after digits is dropped. A text with no digits at all leaves the edit and
    // caret unchanged.
    const Case cases[] = {
        {u',', "", 0, "-1.234,5", "-1,2345", 7},
        {u'.', "-12", 0, "3", "312", 1},
        {u'.', "12", 2, "-5", "125", 3},
        {u'.', "1.5", 3, "2.5", "1.525", 5},
        {u'.', "", 0, ".5", "0.5", 3},
        {u'.', "", 0, "$1,234.50 USD", "1.23450", 7}, // "," becomes the separator before stripping
        {u'.', "9", 1, "abc", "9", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        Separators s(c.sep, c.sep == u'.' ? u',' : u'.');
        TdbEdit e;
        e.setdbPrefix(QStringLiteral("$"));
        e.setdbSuffix(QStringLiteral(" USD"));
        e.setdbCurrency(true);
        e.QLineEdit::setText(QString::fromLatin1(c.before));
        e.setCursorPosition(c.caret);
        e.pasteText(QString::fromLatin1(c.clipboard));
        EXPECT_EQ(e.text(), QString::fromLatin1(c.after));
        EXPECT_EQ(e.cursorPosition(), c.caretAfter);
    }
}

// A numbers-only edit refuses a pasted text that is not a number instead of
// holding text that reads back as 0.
TEST(TdbEdit, NumbersOnlyPasteRefusesText)
{
    struct Case { QChar sep; const char* clipboard; const char* after; };
    // The whole paste is refused, so "3 apples" does not leave "13". A '.' in an accepted number
    // is turned into the current ',' separator.
    const Case cases[] = {
        {u'.', "abc", "1"}, {u'.', "12.5", "112.5"}, {u',', "12.5", "112,5"}, {u'.', "3 apples", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        Separators s(c.sep, c.sep == u'.' ? u',' : u'.');
        TdbEdit e;
        e.setNumbersOnly(true);
        e.setText(QStringLiteral("1"));
        e.setCursorPosition(1);
        e.pasteText(QString::fromLatin1(c.clipboard));
        EXPECT_EQ(e.text(), QString::fromLatin1(c.after));
    }
}

// On leaving, the value is shown with prefix, optional grouping, two decimals and suffix. On
// entry, only the bare number with two decimals is left for editing. sqlValue() uses '.' in both
// locales, including the one that groups with a space.
TEST(TdbEdit, CurrencyFormatsOnExitAndStripsOnEntryInTwoLocales)
{
    struct Case { QChar dec, thou; bool grouping; const char* shown; const char* editing; };
    const Case cases[] = {
        {u'.', u',', true, "$1,234.50 USD", "1234.50"},
        {u',', u'.', true, "$1.234,50 USD", "1234,50"},
        {u'.', u',', false, "$1234.50 USD", "1234.50"},
        {u',', u' ', true, "$1 234,50 USD", "1234,50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Separators s(c.dec, c.thou);
        TdbEdit e;
        e.setdbPrefix(QStringLiteral("$"));
        e.setdbSuffix(QStringLiteral(" USD"));
        e.setdbThousandSeparator(c.grouping);
        e.setdbCurrency(true);
        e.setValue(1234.5);
        EXPECT_EQ(e.text(), QString::fromLatin1(c.shown));
        EXPECT_DOUBLE_EQ(e.Value(), 1234.5);
        EXPECT_EQ(e.sqlValue(), QStringLiteral("1234.5"));
        input::focus(&e);
        EXPECT_EQ(e.text(), QString::fromLatin1(c.editing));
        EXPECT_DOUBLE_EQ(e.Value(), 1234.5);
        input::unfocus(&e);
        EXPECT_EQ(e.text(), QString::fromLatin1(c.shown));
    }
}

// An empty currency edit is not turned into a formatted zero by focusing and leaving it. It stays
// empty and gives NULL, although Value() reads 0.
TEST(TdbEdit, EmptyCurrencyEditStaysEmptyAndNull)
{
    TdbEdit e;
    e.setdbCurrency(true);
    input::focus(&e);
    input::unfocus(&e);
    EXPECT_EQ(e.text(), QString());
    EXPECT_EQ(e.sqlValue(), QStringLiteral("NULL"));
    EXPECT_EQ(e.Value(), 0);
}

// setDecimalSeparator changes the process-wide setting only in currency mode and refuses ';'. An
// accepted change reshows the existing text ("1234,50") but leaves Value() and sqlValue() alone.
// The Separators guard undoes the global change at the end.
TEST(TdbEdit, DecimalSeparatorChangeIsProcessWide)
{
    Separators s(u'.', u',');
    TdbEdit plain;
    plain.setDecimalSeparator(QStringLiteral(","));
    EXPECT_EQ(FormatSettings::global().decimalSeparator, u'.'); // only in currency mode

    TdbEdit e;
    e.setdbCurrency(true);
    e.setValue(1234.5);
    // With no prefix, suffix or grouping set, the shown text is just the number with two decimals.
    EXPECT_EQ(e.text(), QStringLiteral("1234.50"));
    e.setDecimalSeparator(QStringLiteral(";"));
    EXPECT_EQ(e.DecimalSeparator(), QStringLiteral("."));
    e.setDecimalSeparator(QStringLiteral(","));
    EXPECT_EQ(e.DecimalSeparator(), QStringLiteral(","));
    EXPECT_EQ(FormatSettings::global().decimalSeparator, u',');
    EXPECT_EQ(e.text(), QStringLiteral("1234,50"));
    EXPECT_DOUBLE_EQ(e.Value(), 1234.5);
    EXPECT_EQ(e.sqlValue(), QStringLiteral("1234.5"));
    TdbEdit later; // new edits take the process-wide separator
    EXPECT_EQ(later.DecimalSeparator(), QStringLiteral(","));
}

TEST(TdbEdit, ValueOfTextThatIsNoNumberIsZero)
{
    TdbEdit e;
    e.setText(QStringLiteral("abc"));
    EXPECT_EQ(e.Value(), 0);
    TdbEditCount c;
    c.setText(QStringLiteral("abc"));
    EXPECT_EQ(c.Value(), 0);
    // A counting edit shows the value as a whole number and is read-only.
    c.setValue(42);
    EXPECT_EQ(c.text(), QStringLiteral("42"));
    EXPECT_TRUE(c.isReadOnly());
}

// The decimal separator is ',' here, so "12,5" in a numbers-only edit shows that the SQL number is
// written with '.'.
TEST(SqlValue, TextNumberAndCheckControls)
{
    Separators s(u',', u'.');
    struct Case { const char* what; QString value; const char* expected; };
    // Each helper builds a fresh control and returns only its SQL text, so no state carries over
    // between cases.
    auto edit = [](const QString& text, bool numbers) {
        TdbEdit e;
        e.setNumbersOnly(numbers);
        e.setText(text);
        return e.sqlValue();
    };
    auto memo = [](const QString& text) {
        TdbMemo m;
        m.setText(text);
        return m.sqlValue();
    };
    auto check = [](ctl::TCheckBoxState st) {
        TdbCheckBox c;
        c.setState(st);
        return c.sqlValue();
    };
    // Single quotes are doubled and line breaks pass through unchanged. A grayed check box gives
    // NULL.
    const Case cases[] = {
        {"edit empty", edit(QString(), false), "NULL"},
        {"edit text", edit(QStringLiteral("O'Brien"), false), "'O''Brien'"},
        {"edit numbers", edit(QStringLiteral("12,5"), true), "12.5"},
        {"edit numbers empty", edit(QString(), true), "NULL"},
        {"memo empty", memo(QString()), "NULL"},
        {"memo quote", memo(QStringLiteral("a'b")), "'a''b'"},
        {"memo lines", memo(QStringLiteral("a\nb")), "'a\nb'"},
        {"check checked", check(ctl::cbChecked), "1"},
        {"check unchecked", check(ctl::cbUnchecked), "0"},
        {"check grayed", check(ctl::cbGrayed), "NULL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, QString::fromLatin1(c.expected)) << c.what;
}

TEST(SqlValue, MySqlEscapesBackslashesAndDoubleQuotes)
{
    // With MySQL set, backslashes and double quotes get a backslash in front and single quotes are
    // still doubled. Without it, only the single quote is doubled.
    kestro::IsMySQL = true;
    TdbEdit e;
    e.setText(QStringLiteral("a\\b\"c'"));
    EXPECT_EQ(e.sqlValue(), QStringLiteral("'a\\\\b\\\"c'''"));
    kestro::IsMySQL = false;
    EXPECT_EQ(e.sqlValue(), QStringLiteral("'a\\b\"c'''"));
}

// The grayed state can be set from code even when clicks may not reach it. Clicks go grayed,
// checked, unchecked; once grayed is allowed, two clicks from unchecked go through checked to
// grayed.
TEST(TdbCheckBox, GrayedOnlyWhenAllowedByClicks)
{
    TdbCheckBox c;
    c.setState(ctl::cbGrayed);
    EXPECT_EQ(c.State(), ctl::cbGrayed);
    c.click();
    EXPECT_EQ(c.State(), ctl::cbChecked);
    c.click();
    EXPECT_EQ(c.State(), ctl::cbUnchecked);
    c.setAllowGrayed(true);
    c.click();
    c.click();
    EXPECT_EQ(c.State(), ctl::cbGrayed);
}

TEST(TdbMemo, CtrlASelectsAll)
{
    TdbMemo m;
    m.setText(QStringLiteral("one\ntwo"));
    input::keyClick(&m, Qt::Key_A, Qt::ControlModifier);
    // The 7 is "one", one character for the line break and "two". QTextCursor returns the break as
    // a single paragraph separator.
    EXPECT_EQ(m.textCursor().selectedText().size(), 7);
}

TEST(SqlValue, ListAndRichTextControls)
{
    TdbStringGridEx grid;
    EXPECT_EQ(grid.sqlValue(), QStringLiteral("NULL"));
    // An id that matches no row still gives NULL. The id is set again after the row with id 12
    // exists, so it now matches.
    grid.setdbItemID(12); // no row has the id
    EXPECT_EQ(grid.sqlValue(), QStringLiteral("NULL"));
    grid.grid()->addColumn({});
    grid.grid()->appendRow(12);
    grid.setdbItemID(12);
    EXPECT_EQ(grid.sqlValue(), QStringLiteral("12"));
    TdbTreeView tree;
    // The tree is read through its "sqlValue" property rather than a direct call.
    EXPECT_EQ(tree.property("sqlValue").toString(), QStringLiteral("NULL"));
    TdbRichEdit rich;
    EXPECT_EQ(rich.sqlValue(), QStringLiteral("NULL"));
    rich.RichViewEdit()->setPlainText(QStringLiteral("it's"));
    const QString v = rich.sqlValue();
    // A non-empty rich edit gives its RTF as a quoted SQL string, with the text's single quote
    // doubled inside it.
    EXPECT_TRUE(v.startsWith(QStringLiteral("'{\\rtf"))) << v.toStdString();
    EXPECT_TRUE(v.endsWith(u'\''));
    EXPECT_TRUE(v.contains(QStringLiteral("it''s"))) << v.toStdString();
}
