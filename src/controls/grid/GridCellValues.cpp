/*
 * Turns stored field values into grid cell contents: small readers for booleans, pictures, reals,
 * integers and date-times, and storeFieldCell, which picks one by CellRule and writes through the
 * model's number, cell or text setter. A reader fails by returning false, zero or a null result,
 * and storeFieldCell then leaves the cell unset. Date-time text takes a fast path for the fixed
 * stored forms before falling back to SQLStrToDateTime.
 */
#include "controls/grid/GridCellValues.h"

#include "platform/graphics/HeldPicture.h"
#include "database/SqlText.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"

#include <cmath>

namespace kestro {

int booleanCellState(const Variant& v)
{
    if (v.isInteger()) {
        const std::int64_t x = v.toInt64();
        // Integer values: 1 gives 1 (checked), 0 gives 2 (unchecked), anything else, 5 say, gives
        // 0.
        return x == 1 ? 1 : x == 0 ? 2 : 0;
    }
    // Non-integer numbers go through toInt64 and are compared as text; strings must match exactly,
    // so "true" gives 0.
    const QString t = v.isNumeric() ? QString::number(v.toInt64()) : v.toString();
    if (t == u"1" || t == u"True")
        return 1;
    if (t == u"0" || t == u"False")
        return 2;
    return 0;
}

QImage pictureCell(const Variant& v)
{
    // Only byte values can hold a picture; text or numbers give a null image.
    if (v.type() != Variant::Type::Bytes)
        return {};
    // A damaged picture leaves its cell empty; the grid goes on.
    try {
        return LoadPictureData(v.toBytes());
    } catch (const EPictureError&) {
        // Only EPictureError is caught; other exceptions from loading propagate.
        return {};
    }
}

bool readStoredReal(const Variant& v, double& out)
{
    if (v.isNullOrEmpty())
        return false;
    if (v.isNumeric()) {
        out = v.toDouble();
        return true;
    }
    QString t = v.toString();
    if (t.isEmpty())
        return false;
    // The text is first read as it stands; only on failure is the separator swapped.
    if (TryStrToFloat(t, out))
        return true;
    // With "," as the user's separator, "3.5" is retried as "3,5"; otherwise "3,5" is retried as
    // "3.5".
    if (FormatSettings::global().decimalSeparator == u',')
        t.replace(u'.', u',');
    else
        t.replace(u',', u'.');
    return TryStrToFloat(t, out);
}

bool readStoredInteger(const Variant& v, std::int64_t& out)
{
    if (v.isInteger()) {
        out = v.toInt64();
        return true;
    }
    // Anything not an integer, doubles included, is read through its trimmed text, so " 42 " gives
    // 42.
    return TryStrToInt64(v.toString().trimmed(), out);
}

QString columnCaption(QString name)
{
    // The replaced sequence is a literal backslash, "r", backslash, "n", four characters in the
    // text, not a CR LF pair.
    name.replace(QLatin1String("\\r\\n"), QLatin1String("\n"));
    name.replace(QLatin1String(";comma"), QLatin1String(","));
    return name;
}

bool alignmentWord(const QString& word, Qt::Alignment& out)
{
    if (word == u"left")
        out = Qt::AlignLeft;
    else if (word == u"center")
        out = Qt::AlignHCenter;
    else if (word == u"right")
        out = Qt::AlignRight;
    else
        return false;
    return true;
}

namespace {

// The stored forms "yyyy-mm-dd" and "yyyy-mm-dd hh:nn:ss[.zzz]", in UTF-16
// or UTF-8; false for anything else.
template <class Char>
bool readStoredForm(const Char* t, qsizetype n, double& result)
{
    auto digits = [&](int from, int count, int& out) {
        out = 0;
        for (int i = from; i < from + count; ++i) {
            // The cast lets one body read UTF-16 units and UTF-8 bytes; ASCII digits compare the
            // same in both, and any other unit fails the form.
            const auto ch = static_cast<char16_t>(t[i]);
            if (ch < u'0' || ch > u'9')
                return false;
            out = out * 10 + (ch - u'0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    // Fixed positions: "-" at 4 and 7, blank at 10, ":" at 13 and 16, "." at 19; each field must
    // be all digits.
    const bool dateOk = n >= 10 && t[4] == '-' && t[7] == '-' && digits(0, 4, y) && digits(5, 2, mo) &&
                        digits(8, 2, d);
    // Only lengths 10, 19 and 23 can pass; a "T" separator or a one-digit month fails the fast
    // path.
    bool ok = dateOk && (n == 10 || (n >= 19 && t[10] == ' ' && t[13] == ':' && t[16] == ':' &&
                                     digits(11, 2, h) && digits(14, 2, mi) && digits(17, 2, sec)));
    // Past the seconds only a three-digit fraction is taken; ".5" (length 21) goes to the
    // fallback.
    if (ok && n > 19)
        ok = n == 23 && t[19] == '.' && digits(20, 3, ms);
    TDateTime out = 0;
    // TryEncodeDateTime rejects fields such as month 13, which also sends the text to the
    // fallback.
    if (!ok || !TryEncodeDateTime(y, mo, d, h, mi, sec, ms, out))
        return false;
    result = out;
    return true;
}

} // namespace

double storedDateTime(const QString& t)
{
    double d = 0;
    return readStoredForm(t.utf16(), t.size(), d) ? d : SQLStrToDateTime(t);
}

double storedDateTime(const char* utf8, qsizetype bytes)
{
    double d = 0;
    // The UTF-8 overload builds a QString only when the fast path fails.
    return readStoredForm(utf8, bytes, d) ? d : SQLStrToDateTime(QString::fromUtf8(utf8, bytes));
}

namespace {

// Straight into a column of numbers; any other column reads it as before.
void setInteger(grid::GridModel& m, int c, int r, std::int64_t x)
{
    // A numbers column takes the value as a double; any other column gets a qlonglong cell.
    if (m.holdsNumbers(c))
        m.setNumber(c, r, double(x));
    else
        m.setCell(c, r, qlonglong(x));
}

} // namespace

void storeFieldCell(grid::GridModel& m, int c, int r, CellRule rule, const Variant& v)
{
    switch (rule) {
    case CellRule::Integer: {
        std::int64_t x = 0;
        if (readStoredInteger(v, x))
            setInteger(m, c, r, x);
        break;
    }
    case CellRule::CalcInteger: {
        double d = 0;
        // Truncation toward zero: 2.9 gives 2, -2.9 gives -2.
        if (readStoredReal(v, d))
            setInteger(m, c, r, qlonglong(std::trunc(d)));
        break;
    }
    case CellRule::Real: {
        double d = 0;
        if (readStoredReal(v, d))
            m.setNumber(c, r, d);
        break;
    }
    case CellRule::Date: {
        const double d = storedDateTime(v.toString());
        // A value of exactly 0, whether read or returned on failure, is not stored.
        if (d != 0) // a zero date shows as empty
            m.setNumber(c, r, d);
        break;
    }
    case CellRule::Boolean:
        // Only states 1 and 2 are written, as integers; state 0 leaves the cell unset.
        if (const int state = booleanCellState(v))
            setInteger(m, c, r, state);
        break;
    case CellRule::Image:
        if (const QImage img = pictureCell(v); !img.isNull())
            m.setCell(c, r, img);
        break;
    case CellRule::Check:
        // Check always writes: nonzero gives true, anything else false, so the cell is never left
        // unset.
        m.setCell(c, r, v.toInt64() != 0);
        break;
    case CellRule::Text: {
        QString t = v.toString();
        // Empty text leaves the cell unset.
        if (!t.isEmpty())
            m.setText(c, r, std::move(t));
        break;
    }
    case CellRule::Lookup:
    case CellRule::Skip:
        break;
    }
}

} // namespace kestro
