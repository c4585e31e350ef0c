/*
 * Implements a one-line edit bound to a database field that works as plain text (with an edit mask
 * and a letter-case rule), as a number field (NumbersOnly) or as a currency field with prefix,
 * suffix, fixed decimals and grouping. In currency mode the text switches between two forms:
 * focusInEvent strips it to the bare number for typing, and focusOutEvent and Refresh rewrite it
 * through formatNumber. Value and integerValue read the number through numberText and strip, so
 * they work on either form. In number mode, keys pass through keyChar and filterKey, and pastes
 * through pasteText, all judged against separator_. The record methods turn the text into SQL
 * values or variants according to the type of the bound column.
 */
#include "controls/TdbEdit.h"

#include "controls/detail/Layout.h"
#include "controls/detail/Numbers.h"
#include "database/Globals.h"
#include "database/Schema.h"
#include "database/SqlText.h"
#include "platform/core/Format.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>

#include <cmath>

using kestro::FormatSettings;

// separator_ is copied from the global decimal separator once, here. Afterwards only
// setDecimalSeparator changes it.
TdbEdit::TdbEdit(QWidget* parent)
    : QLineEdit(parent), DbControl(this), separator_(FormatSettings::global().decimalSeparator)
{
    // textChanged also fires for text set from code, so each formatting pass (Refresh, setValue,
    // focus changes in currency mode) raises OnChange as well.
    connect(this, &QLineEdit::textChanged, this, [this] { fire(QStringLiteral("OnChange")); });
    // textEdited comes only from user input. It sets edited_, so keyPressEvent stops treating the
    // value as a placeholder, and it applies CharCase to what was typed.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        edited_ = true;
        if (charCase_ == ctl::ecNormal)
            return;
        const QString c = charCase_ == ctl::ecUpperCase ? t.toUpper() : t.toLower();
        if (c != t) {
            // QLineEdit::setText moves the caret to the end, so the caret position is saved and
            // restored. For example, typing "b" between "A" and "c" in upper-case mode gives "ABC"
            // with the caret still after "B".
            const int pos = cursorPosition();
            QLineEdit::setText(c);
            setCursorPosition(pos);
        }
    });
}

QString TdbEdit::Text() const
{
    // With a mask whose literals are not kept, the text is displayText with the mask's literals
    // removed. Otherwise it is QLineEdit's own text.
    if (!mask_.isEmpty() && !mask_.keepsLiterals())
        return mask_.withoutLiterals(displayText());
    return QLineEdit::text();
}

void TdbEdit::setEditMask(const QString& v)
{
    const FormatSettings& fs = FormatSettings::global();
    mask_ = kestro::EditMask(v, fs.timeSeparator, fs.dateSeparator);
    setInputMask(mask_.qtInputMask());
    // This must follow setInputMask. Right after that call, the remembered text is what the edit
    // holds under the new mask, and IsEmpty treats that text as empty.
    rememberEmptyMaskText();
}

void TdbEdit::setCharCase(ctl::TEditCharCase v)
{
    // Changing the case converts the existing text at once. ecNormal leaves the text as it is.
    charCase_ = v;
    if (v == ctl::ecUpperCase)
        QLineEdit::setText(QLineEdit::text().toUpper());
    else if (v == ctl::ecLowerCase)
        QLineEdit::setText(QLineEdit::text().toLower());
}

void TdbEdit::setMaxLength(int v)
{
    // maxLength_ keeps the value as given, so MaxLength reads back 0 while the line edit itself
    // holds 32767, QLineEdit's default limit.
    maxLength_ = v;
    // The line edit sets its text again for any limit, laying it out anew:
    // the loader gives every edit its limit, mostly the one it has.
    const int limit = v > 0 ? v : 32767;
    if (QLineEdit::maxLength() != limit)
        QLineEdit::setMaxLength(limit);
}

void TdbEdit::setPasswordChar(const QString& v)
{
    // Only the first character is kept. An empty value turns password echo off.
    passwordChar_ = v.left(1);
    setEchoMode(passwordChar_.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
}

void TdbEdit::setAlignment(ctl::TAlignment v)
{
    alignment_ = v;
    QLineEdit::setAlignment(kestro::detail::horizontal(v) | Qt::AlignVCenter);
}

bool TdbEdit::IsEmpty() const
{
    if (mask_.isEmpty())
        return QLineEdit::text().isEmpty();
    // The mask text is split on ';'. With no second field, or a second field of "1", the edit is
    // empty when its text equals emptyMaskText_. Otherwise it is empty when Text() without
    // literals is empty.
    const QStringList parts = mask_.text().split(u';');
    if (parts.size() < 2 || parts.at(1) == QLatin1String("1"))
        return QLineEdit::text() == emptyMaskText_;
    return Text().isEmpty();
}

QString TdbEdit::sqlValue() const
{
    // An empty text gives NULL before any number reading, because Value would read it as 0.
    if (QLineEdit::text().isEmpty())
        return QStringLiteral("NULL");
    // Number mode writes up to 15 significant digits with 'g', so 1234.5 stays "1234.5" and 1e20
    // becomes "1e+20". Other text is escaped and single-quoted.
    if (numberMode())
        return QString::number(Value(), 'g', 15);
    return u'\'' + kestro::escape_special_characters(Text()) + u'\'';
}

// --- currency mode ---------------------------------------------------------

void TdbEdit::setdbCurrency(bool v)
{
    currency_ = v;
    // Turning currency on right-justifies and reformats the text. Turning it off only
    // left-justifies, leaving the formatted text in place.
    if (v) {
        setAlignment(ctl::taRightJustify);
        Refresh();
    } else {
        setAlignment(ctl::taLeftJustify);
    }
}

void TdbEdit::setdbAccuracy(int v)
{
    accuracy_ = v;
    if (currency_)
        Refresh();
}

void TdbEdit::setdbPrefix(const QString& v)
{
    if (v == prefix_)
        return;
    // The old prefix must still be known while the number is read back.
    const double value = Value();
    // Emptiness is read before the prefix changes, so an empty edit stays empty instead of showing
    // a formatted 0. For example, "$12.50" under a new prefix "EUR " becomes "EUR 12.50" with
    // accuracy 2.
    const bool empty = QLineEdit::text().isEmpty();
    prefix_ = v;
    if (currency_ && !empty) {
        QLineEdit::setText(formatNumber(value));
    }
}

void TdbEdit::setdbSuffix(const QString& v)
{
    if (v == suffix_)
        return;
    // As in setdbPrefix, the value is read while the old suffix is still in place, since strip
    // removes only the current suffix.
    const double value = Value();
    const bool empty = QLineEdit::text().isEmpty();
    suffix_ = v;
    if (currency_ && !empty)
        QLineEdit::setText(formatNumber(value));
}

void TdbEdit::setdbThousandSeparator(bool v)
{
    thousands_ = v;
    if (currency_)
        Refresh();
}

void TdbEdit::setDecimalSeparator(const QString& v)
{
    if (!currency_ || v.size() != 1)
        return;
    const QChar c = v.at(0);
    if (c == separator_ || (c != u'.' && c != u','))
        return;
    // Value is read while separator_ is still the old character, because strip keeps only that
    // character as the decimal point. The plain text then gets the new character in place of the
    // global one.
    QString t = kestro::FloatToStr(Value());
    const int at = t.indexOf(FormatSettings::global().decimalSeparator);
    if (at >= 0)
        t[at] = c;
    QLineEdit::setText(t);
    separator_ = c;
    // This also writes the global setting, so anything that reads FormatSettings::global()
    // afterwards uses the new character. Refresh then reformats with it.
    FormatSettings::global().decimalSeparator = c;
    Refresh();
}

QString TdbEdit::strip(const QString& input, bool sepSeen, bool minusBarred) const
{
    // The suffix is removed before the prefix, and each only when present at its end. Strip keeps
    // digits, keeps the first separator unless sepSeen says the target already has one, and keeps
    // minus signs when the text starts with '-' and minusBarred is false. Grouping marks and
    // anything else vanish: with prefix "$", suffix " USD" and '.', "$-1,234.50 USD" becomes
    // "-1234.50".
    QString s = input;
    if (!suffix_.isEmpty() && s.endsWith(suffix_))
        s.chop(suffix_.size());
    if (!prefix_.isEmpty() && s.startsWith(prefix_))
        s.remove(0, prefix_.size());
    // An empty remainder reads as "0", and a leading separator gets a 0 in front, so ".5" becomes
    // "0.5".
    if (s.isEmpty())
        s = QStringLiteral("0");
    else if (s.at(0) == separator_)
        s.prepend(u'0');
    const bool keepMinus = s.startsWith(u'-') && !minusBarred;
    QString out;
    for (QChar c : s) {
        if (c >= u'0' && c <= u'9') {
            out += c;
        } else if (c == separator_ && !sepSeen) {
            out += c;
            sepSeen = true;
        } else if (c == u'-' && keepMinus) {
            out += c;
        }
    }
    return out;
}

QString TdbEdit::numberText() const
{
    // Only currency text is stripped. A NumbersOnly edit is parsed as it stands.
    return currency_ ? strip(QLineEdit::text(), false, false) : QLineEdit::text();
}

double TdbEdit::Value() const
{
    double v = 0;
    // Any text that does not parse yields 0, so an unreadable text and a real zero read the same.
    if (!kestro::TryStrToFloat(numberText(), v))
        return 0;
    return v;
}

std::optional<qint64> TdbEdit::integerValue() const
{
    const QString t = numberText().trimmed();
    // The range of an INTEGER column of the project's database.
    const kestro::sql::Dialect& dialect = kestro::currentDialect();
    const qint64 lowest = dialect.smallestInteger();
    const qint64 highest = dialect.largestInteger();
    // Whole numbers are read exactly: a double loses digits beyond 2^53.
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    std::int64_t whole = 0;
    // Digits with an optional sign are read as a 64-bit integer, so 9007199254740993 keeps its
    // last digit. Such a value is refused when it lies outside the dialect's bounds. If the
    // integer read fails, the text falls through to the double path.
    if (wholeNumber.match(t).hasMatch() && kestro::TryStrToInt64(t, whole)) {
        if (whole < lowest || whole > highest)
            return std::nullopt;
        return whole;
    }
    double v = 0;
    if (!kestro::TryStrToFloat(t, v))
        return std::nullopt;
    // Other numbers are truncated toward zero: "12.9" gives 12 and "-3.7" gives -3. The range test
    // is written negated, so a NaN, which fails every comparison, is refused too.
    v = std::trunc(v);
    // -lowest is the first whole number beyond the range, exact as a double.
    if (!(v >= double(lowest) && v < -double(lowest)))
        return std::nullopt;
    return qint64(v);
}

void TdbEdit::setValue(double v)
{
    // The plain text is written first so that Refresh can read it back through Value and format
    // it.
    QLineEdit::setText(kestro::FloatToStr(v));
    if (currency_)
        Refresh();
}

QString TdbEdit::formatNumber(double v) const
{
    return prefix_ + kestro::detail::formatFixed(v, accuracy_, thousands_) + suffix_;
}

void TdbEdit::Refresh()
{
    // An empty edit is left empty, so clearing a currency field never shows a formatted 0.
    if (QLineEdit::text().isEmpty())
        return;
    QLineEdit::setText(formatNumber(Value()));
}

// --- keys, paste and focus ---------------------------------------------------

QChar TdbEdit::keyChar(const QKeyEvent* e)
{
    // Ctrl+A to Ctrl+Z map to 1 to 26; Ctrl+V gives 22, which keyPressEvent treats as paste.
    // Backspace maps to 8, and a key without text gives 0.
    if ((e->modifiers() & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
        return QChar(e->key() - Qt::Key_A + 1);
    if (e->key() == Qt::Key_Backspace)
        return QChar(8);
    if (e->text().isEmpty())
        return QChar(0);
    return e->text().at(0);
}

// Returns false when the key is discarded. A typed character replaces the
// selection, so the text it is judged against is the text without it.
bool TdbEdit::filterKey(QChar c)
{
    // Digits always pass. '.' and ',' both count as the separator and pass only when the remaining
    // text has no separator_: with "2.5" selected in "12.5", "1" remains, so '.' is allowed. A
    // minus passes only at position 0 with no other minus left.
    if (c >= u'0' && c <= u'9')
        return true;
    QString rest = QLineEdit::text();
    int at = cursorPosition();
    if (hasSelectedText()) {
        at = selectionStart();
        rest.remove(at, selectedText().size());
    }
    if (c == u'.' || c == u',')
        return !rest.contains(separator_);
    if (c == u'-')
        return at == 0 && !rest.contains(u'-');
    return false;
}

void TdbEdit::keyPressEvent(QKeyEvent* e)
{
    const QChar c = keyChar(e);
    // Control characters (Backspace, Ctrl+A, Ctrl+C, ...) are the standard
    // editing keys: only characters that would be typed are filtered.
    if (numberMode() && c.unicode() >= 0x20 && c.unicode() != 127) {
        // A zero the edit was given is a placeholder: the first number
        // typed replaces it instead of being appended to its decimals.
        if (!edited_ && !hasSelectedText() && !QLineEdit::text().isEmpty() && Value() == 0
            && ((c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'-'))
            selectAll();
        // A refused key is accepted, so the base class does not insert it and it is not passed on
        // to the parent widget.
        if (!filterKey(c)) {
            e->accept();
            return;
        }
        // Either separator key inserts separator_, so '.' and ',' type the same character.
        if (c == u'.' || c == u',') {
            insert(QString(separator_));
            e->accept();
            return;
        }
    }
    // Paste by Ctrl+V, or by the platform's paste sequence, goes through the control's own paste
    // so that number filtering applies.
    if (c == QChar(22) || e->matches(QKeySequence::Paste)) {
        paste();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TdbEdit::paste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) {
        // Without text on the clipboard, only a plain edit falls back to QLineEdit::paste. Number
        // and currency edits paste nothing.
        if (!currency_ && !NumbersOnly())
            QLineEdit::paste();
        return;
    }
    pasteText(data->text());
}

void TdbEdit::pasteText(const QString& clipboard)
{
    if (!currency_) {
        if (NumbersOnly()) {
            // Text that is not a number would read back as a silent 0.
            QString c = clipboard.trimmed();
            // The other separator character is turned into separator_, and the whole text must
            // then parse with separator_ as the decimal point, or nothing is pasted. With ',' as
            // the separator, " 3.25 " is inserted as "3,25".
            c.replace(separator_ == u',' ? u'.' : u',', separator_);
            double v;
            kestro::FormatSettings fs = FormatSettings::global();
            fs.decimalSeparator = separator_;
            if (!kestro::TryStrToFloat(c, v, fs))
                return;
            insert(c);
            return;
        }
        insert(clipboard);
        return;
    }
    // Currency mode builds the result by hand: the selection is removed first, and the clipboard
    // text is then normalised and stripped against what remains.
    QString t = QLineEdit::text();
    int start = cursorPosition();
    if (hasSelectedText()) {
        start = selectionStart();
        t.remove(start, selectedText().size());
    }
    const bool sepSeen = t.contains(separator_);
    // For example, with "-12", the caret at 3 and '.' as the separator, pasting "3,4" bars the
    // minus and gives "-123.4" with the caret at 6.
    const bool minusBarred = t.contains(u'-') && start > 0;
    QString c = clipboard;
    if (separator_ == u',')
        c.replace(u'.', u',');
    else
        c.replace(u',', u'.');
    c = strip(c, sepSeen, minusBarred);
    if (!minusBarred && start > 0 && c.contains(u'-'))
        c.remove(c.indexOf(u'-'), 1);
    if (start == 0 && t.contains(u'-'))
        t.remove(t.indexOf(u'-'), 1);
    if (!c.isEmpty())
        t.insert(start, c);
    int caret = start + c.size();
    // A result that starts with the separator gets a leading 0, and the caret moves one place so
    // it stays after the pasted text.
    if (t.startsWith(separator_)) {
        t.prepend(u'0');
        ++caret;
    }
    QLineEdit::setText(t);
    setCursorPosition(caret);
}

void TdbEdit::contextMenuEvent(QContextMenuEvent* e)
{
    // The standard menu's paste action, found by its object name, is rewired to the control's
    // paste so that menu pastes are filtered like keyboard ones. WA_DeleteOnClose frees the menu
    // after it closes, because popup does not wait.
    QMenu* menu = createStandardContextMenu();
    for (QAction* a : menu->actions()) {
        if (a->objectName() == QLatin1String("edit-paste")) {
            a->disconnect();
            connect(a, &QAction::triggered, this, [this] { paste(); });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void TdbEdit::focusInEvent(QFocusEvent* e)
{
    // Each focus starts unedited, so a zero shown on entry is a placeholder again. Currency text
    // is stripped to its bare number for editing. Auto-select applies only to Tab and Backtab,
    // after the base handler runs.
    edited_ = false;
    if (currency_ && !QLineEdit::text().isEmpty())
        QLineEdit::setText(strip(QLineEdit::text(), false, false));
    QLineEdit::focusInEvent(e);
    if (autoSelect_ && (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason))
        selectAll();
}

void TdbEdit::focusOutEvent(QFocusEvent* e)
{
    if (currency_)
        Refresh();
    QLineEdit::focusOutEvent(e);
}

// --- the record ------------------------------------------------------------

void TdbEdit::prepareNewRecord(const kestro::NewRecord&)
{
    // A currency edit parses the default as a number and uses 0 when it does not parse. Any other
    // edit shows the default text unchanged.
    if (dbCurrency()) {
        bool ok = false;
        const double v = dbDefaultValue().toDouble(&ok);
        setValue(ok ? v : 0.0);
    } else {
        setText(dbDefaultValue());
    }
}

void TdbEdit::clearRecord() { setText(QString()); }

// IsEmpty decides, so a mask's empty form counts as no value.
kestro::RequiredValue TdbEdit::requiredValue() const { return kestro::requiredOf(dbTable(), dbField(), IsEmpty()); }

QString TdbEdit::saveColumn(const kestro::RecordSave&) const
{
    return isBound(*this) ? kestro::QuoteIdentifier(dbField()) : QString();
}

kestro::SqlValue TdbEdit::sqlValueFor(kestro::SqlValueMode mode)
{
    using kestro::FieldType;
    // In Save mode, Real and Currency columns get sqlNumber of Value, so an unreadable text is
    // saved as 0. Integer columns refuse a non-number or out-of-range text with NotANumber, which
    // carries the text. Any other type is saved as a quoted string.
    if (mode == kestro::SqlValueMode::Save) {
        if (IsEmpty())
            return {QStringLiteral("NULL")};
        const FieldType type = kestro::GetFieldType(dbTable(), dbField());
        if (type == FieldType::Real || type == FieldType::Currency)
            return {kestro::sqlNumber(Value())};
        if (type == FieldType::Integer) {
            // Out of the column's range is refused, never wrapped.
            const std::optional<qint64> n = integerValue();
            if (!n)
                return {std::nullopt, kestro::SqlValueError::NotANumber, Text()};
            return {QString::number(*n)};
        }
        return {kestro::QuotedSqlString(Text())};
    }
    QString t = Text();
    if (!t.isEmpty()) {
        const FieldType type = kestro::GetFieldType(dbTable(), dbField());
        // SqlAction converts number columns, and an unreadable Integer text becomes 0 there. The
        // remaining modes parse Real and Currency text strictly, accepting ',' for '.': "3,5"
        // gives 3.5, while "abc" is refused.
        if (mode == kestro::SqlValueMode::SqlAction) {
            if (type == FieldType::Real || type == FieldType::Currency)
                t = kestro::sqlNumber(Value());
            else if (type == FieldType::Integer)
                t = QString::number(integerValue().value_or(0));
        } else if (type == FieldType::Real || type == FieldType::Currency) {
            // Read strictly: a text that is no number must not reach the
            // statement as it was typed.
            QString n = t.trimmed();
            n.replace(u',', u'.');
            bool ok = false;
            const double v = n.toDouble(&ok);
            if (!ok || !std::isfinite(v))
                return {std::nullopt, kestro::SqlValueError::NotANumber, t};
            t = kestro::sqlNumber(v);
        }
    }
    return {kestro::escape_special_characters(t)};
}

// A number field's value is its number, however the edit shows it now.
kestro::Variant TdbEdit::recordValue() const
{
    if (IsEmpty())
        return kestro::Variant::null();
    const kestro::FieldType type = kestro::GetFieldType(dbTable(), dbField());
    double v = 0;
    // Number columns, Integer included, give a double when the stripped text parses. Otherwise,
    // and for other column types, the text itself is the value.
    if ((type == kestro::FieldType::Real || type == kestro::FieldType::Currency || type == kestro::FieldType::Integer)
        && kestro::TryStrToFloat(numberText().trimmed(), v))
        return kestro::Variant(v);
    return kestro::Variant(Text());
}

QStringList TdbEdit::loadFields() const { return {dbField()}; }

void TdbEdit::loadColumn(const kestro::RecordRow& row, int i)
{
    if (!row.matches(dbTable(), dbField(), i))
        return;
    // After the text is set, a currency edit reformats it. A NumbersOnly text with an uppercase
    // exponent is rewritten with up to eight decimals, so "1.5E-7" becomes "0.00000015".
    setText(row.text(i));
    if (dbCurrency()) {
        Refresh();
    } else if (NumbersOnly() && Text().contains(u'E')) {
        double v = 0;
        if (kestro::TryStrToFloat(Text(), v))
            setText(kestro::FormatFloat(QStringLiteral("0.########"), v));
    }
}

void TdbEdit::showAsLink(bool link)
{
    constexpr int crHandPoint = -21;
    constexpr int clHotLight = int(0xFF00001A);
    QPalette pal = palette(); // keeps the edit's own Color
    QFont f = font();
    // Both the published properties (cursor, font colour, style) and the widget's real palette and
    // font are set, so what scripts read matches what is drawn. A link stays bold if the edit was
    // bold and takes the application's link colour.
    if (link) {
        // the published look answers what the user sees
        const bool bold = FontStyle() & ctl::fsBold;
        writeCursor(crHandPoint);
        setFontColor(clHotLight);
        setFontStyle(bold ? ctl::fsUnderline | ctl::fsBold : ctl::TFontStyles(ctl::fsUnderline));
        pal.setColor(QPalette::Text, QApplication::palette().color(QPalette::Link));
        f.setUnderline(true);
        f.setBold(bold);
    } else {
        writeCursor(dbDefaultCursor());
        setFontColor(dbDefaultFontColor());
        setFontStyle(dbDefaultFontStyle());
        // For example, a colour of 0x000080FF gives red 255, green 128 and blue 0.
        const int c = dbDefaultFontColor();
        // Colours are 0x00BBGGRR; system colours (negative) take the style's text colour.
        pal.setColor(QPalette::Text, c < 0 ? QApplication::palette().color(QPalette::Text)
                                           : QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff));
        f.setUnderline(bool(dbDefaultFontStyle() & ctl::fsUnderline));
        f.setBold(bool(dbDefaultFontStyle() & ctl::fsBold));
    }
    setPalette(pal);
    setFont(f);
}

// --- the marker form --------------------------------------------------------

QString TdbEdit::markerField(const QString& mapTable, bool fieldList) const
{
    return kestro::boundMarkerField(*this, mapTable, fieldList);
}

void TdbEdit::showMarkerValue(const kestro::Variant& value)
{
    // Null or empty clears the edit, a string is shown as text, and any other value is set as a
    // number.
    if (value.isNullOrEmpty()) {
        clearRecord();
    } else if (value.type() == kestro::Variant::Type::String) {
        setText(value.toString());
    } else {
        setValue(value.toDouble());
        if (dbCurrency())
            Refresh();
    }
}

kestro::Variant TdbEdit::markerValue()
{
    if (IsEmpty())
        return kestro::Variant::null();
    const kestro::FieldType type = kestro::GetFieldType(dbTable(), dbField());
    // Number columns give Value, so, unlike in recordValue, an unreadable text becomes 0 rather
    // than the text.
    if (type == kestro::FieldType::Real || type == kestro::FieldType::Currency || type == kestro::FieldType::Integer)
        return kestro::Variant(Value());
    return kestro::Variant(Text());
}
