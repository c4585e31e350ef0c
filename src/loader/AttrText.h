#pragma once
// The text conventions of forms.xml attributes: every value is text, and a
// missing attribute reads as the empty text.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace kestro::loader {

// Optionally signed decimal, or hexadecimal after "$"; nothing else (no
// blanks). Empty when the text is not such a number or leaves 32 bits.
std::optional<int> parseInteger(QStringView text);
// The same of an attribute's own UTF-8 bytes (any other byte is no digit).
std::optional<int> parseInteger(QByteArrayView utf8);
int integerOr(QStringView text, int defaultValue);

// "True"/"False" in any letter case, or an integer (zero is false).
std::optional<bool> parseBoolean(QStringView text);
bool booleanOr(QStringView text, bool defaultValue);

// True only for exactly "True".
inline bool exactTrue(QStringView text) { return text == u"True"; }

// A button's dbSQL and every Hint: the four characters \r\n become CR LF.
QString unescapeLineBreaks(const QString& text);
// A memo's Text, a label's Caption, a map's MarkerInfoHTML: LF becomes CR LF.
QString lfToCrLf(const QString& text);

// dbFilter of an edit (wide) or a date picker / calendar (five operators):
// "(" means "<", ")" means ">"; anything not allowed becomes "=".
QString operatorFilter(const QString& text, bool wide);

// dbAnchors: four characters, "2" adds the side (left, top, right, bottom).
// Empty when the text does not have exactly four characters.
struct Anchors {
    bool left = false, top = false, right = false, bottom = false;
};
std::optional<Anchors> parseAnchors(QStringView text);

// A string list's comma text: items separated by commas or blanks; an item
// in double quotes may hold both (a doubled quote stands for one).
QStringList parseCommaText(const QString& text);

} // namespace kestro::loader
