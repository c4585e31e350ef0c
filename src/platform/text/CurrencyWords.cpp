#include "platform/text/CurrencyWords.h"

#include "platform/core/Format.h"
#include "platform/core/Variant.h"

#include <cmath>

namespace kestro::text {

namespace {

// The words of one language; every piece ends in a blank, the scale words
// are followed by the group's blank.
struct Words {
    const char* units[10];     // "" for 0
    const char* teens[10];     // 10..19
    const char* tens[10];      // 20, 30, .. at 2..9
    const char* hundreds[10];
    // The thousands' units where they differ (Russian thousands are feminine).
    const char* thousandUnits[10];
    // Per scale (milliards, millions, thousands): the forms after a number
    // ending in 1, in 2 to 4, and in any other.
    const char* scales[3][3];
    const char* zero;
    const char* conjunction;
    const char* lower; // the letters a number's words can begin with
    const char* upper; // and their capitals
};

const Words kEnglish = {
    {"", "one ", "two ", "three ", "four ", "five ", "six ", "seven ", "eight ", "nine "},
    {"ten ", "eleven ", "twelwe ", "thirteen ", "fourteen ", "fifteen ", "sixteen ", "seventeen ", "eighteen ", "nineteen "},
    {"", "", "twenty ", "thirty ", "fourty ", "fifty ", "sixty ", "seventy ", "eighty ", "ninety "},
    {"", "one hundred ", "two hundred ", "three hundred ", "four hundred ", "five hundred ", "six hundred ",
     "seven hundred ", "eight hundred ", "nine hundred "},
    {"", "one ", "two ", "three ", "four ", "five ", "six ", "seven ", "eight ", "nine "},
    {{"milliard", "milliard", "milliard"}, {"million", "million", "million"}, {"thousand", "thousand", "thousand"}},
    "null",
    " and ",
    "otfsen",
    "OTFSEN",
};

const Words kRussian = {
    {"", "один ", "два ", "три ", "четыре ", "пять ", "шесть ", "семь ", "восемь ", "девять "},
    {"десять ", "одиннадцать ", "двенадцать ", "тринадцать ", "четырнадцать ", "пятнадцать ", "шестнадцать ",
     "семнадцать ", "восемнадцать ", "девятнадцать "},
    {"", "", "двадцать ", "тридцать ", "сорок ", "пятьдесят ", "шестьдесят ", "семьдесят ", "восемьдесят ", "девяносто "},
    {"", "сто ", "двести ", "триста ", "четыреста ", "пятьсот ", "шестьсот ", "семьсот ", "восемьсот ", "девятьсот "},
    {"", "одна ", "две ", "три ", "четыре ", "пять ", "шесть ", "семь ", "восемь ", "девять "},
    {{"миллиард", "миллиарда", "миллиардов"}, {"миллион", "миллиона", "миллионов"}, {"тысяча", "тысячи", "тысяч"}},
    "ноль",
    " и ",
    "одтчпшсвн",
    "ОДТЧПШСВН",
};

// A currency's nouns: after 1, after 2 to 4, after the rest; the sub-unit
// after decimals reading 1, and after any others.
struct Nouns {
    WordsLanguage language;
    const char* code;
    const char* unit[3];
    const char* subUnit[2];
};

const Nouns kNouns[] = {
    {WordsLanguage::English, "usd", {" dollar", " dollars", " dollars"}, {" cent", " cents"}},
    {WordsLanguage::English, "rub", {" ruble", " rubles", " rubles"}, {" kopek", " kopek"}},
    {WordsLanguage::Russian, "usd", {" доллар", " доллара", " долларов"}, {" цент", " центов"}},
    {WordsLanguage::Russian, "rub", {" рубль", " рубля", " рублей"}, {" коп.", " коп."}},
};

const char* const kDenominators[] = {"/100", "/1000", "/10000", "/100000", "/1000000"}; // 2 to 6 decimals

const Words& wordsOf(WordsLanguage language) { return language == WordsLanguage::Russian ? kRussian : kEnglish; }

QString u8(const char* s) { return QString::fromUtf8(s); }

// The form a noun takes after a number whose last two digits are t and u:
// 0 after one, 1 after two to four, 2 after the rest (and the teens).
int formAfter(int t, int u)
{
    if (t == 1 || u == 0 || u > 4) return 2;
    return u == 1 ? 0 : 1;
}

// The text read as a number and cut to an integer; empty gives 0. Errors
// name the first character that cannot belong to a number.
std::int64_t StrToNumber(const QString& raw)
{
    const QString s = raw.trimmed();
    if (s.isEmpty()) return 0;
    int i = 0;
    auto digits = [&] {
        const int from = i;
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) ++i;
        return i > from;
    };
    if (s[i] == u'+' || s[i] == u'-') ++i;
    bool ok = digits();
    if (i < s.size() && s[i] == u'.') {
        ++i;
        ok = digits() || ok;
    }
    if (ok && i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
        ok = digits();
    }
    if (!ok || i < s.size())
        throw ConversionError(u8("Ошибка преобразования строки в число:") + u'\r' + s + u8("в позиции ")
                              + QString::number(i + 1) + u'.');
    return static_cast<std::int64_t>(std::trunc(s.toDouble()));
}

int digitAt(const QString& s, int i) { return int(StrToNumber(s.mid(i, 1))); }

} // namespace

QString NumberToWords(const QString& text, WordsLanguage language)
{
    const Words& w = wordsOf(language);
    const QString s = text.size() >= 12 ? text : QString(12 - text.size(), u' ') + text;
    QString out;
    if (StrToNumber(s.left(12)) == 0) {
        out = u8(w.zero);
    } else {
        for (int group = 0; group < 4; ++group) {
            const QString part = s.mid(group * 3, 3);
            if (StrToNumber(part) == 0) continue;
            const int h = digitAt(part, 0), t = digitAt(part, 1), u = digitAt(part, 2);
            QString piece = u8(w.hundreds[h]);
            piece += t == 1 ? u8(w.teens[u]) : u8(w.tens[t]);
            const char* const* units = group == 2 ? w.thousandUnits : w.units;
            if (t != 1) piece += u8(units[u]);
            if (group < 3) piece += u8(w.scales[group][formAfter(t, u)]);
            out += piece + u' ';
        }
    }
    const int letter = QString::fromUtf8(w.lower).indexOf(out.at(0));
    if (letter >= 0) out[0] = QString::fromUtf8(w.upper).at(letter);
    return out;
}

QString AmountToWords(double value, const QString& currency, WordsLanguage language, int decimals, bool fraction)
{
    const Words& w = wordsOf(language);
    const Nouns* nouns = nullptr;
    for (const Nouns& n : kNouns)
        if (n.language == language && currency.compare(QLatin1String(n.code), Qt::CaseInsensitive) == 0) nouns = &n;

    // Above -1 the sign is dropped; from -1 down it reaches the digits and
    // fails there.
    if (value > -1 && value < 0) value = -value;
    const bool withDecimals = decimals >= 2 && decimals <= 6;
    QString whole, decimalDigits;
    if (withDecimals) {
        // words and digits from one rounded text, so 0.999 is one dollar and 00 cents
        const QString d = FormatFloat(QStringLiteral("0.") + QString(decimals, u'0'), value, FormatSettings::invariant());
        whole = d.left(d.size() - decimals - 1);
        decimalDigits = d.right(decimals);
    } else {
        whole = QString::number(std::trunc(value), 'f', 0);
    }

    QString words = NumberToWords(whole, language).trimmed();
    const QString last2 = QString(2, u'0') + whole;
    const int t = last2.at(last2.size() - 2).digitValue(), u = last2.at(last2.size() - 1).digitValue();
    if (nouns) words += u8(nouns->unit[formAfter(std::max(t, 0), std::max(u, 0))]);
    if (withDecimals) {
        words += u8(w.conjunction) + decimalDigits;
        if (fraction) words += QLatin1String(kDenominators[decimals - 2]);
        const bool one = decimalDigits == QString(decimals - 1, u'0') + u'1';
        if (nouns) words += u8(nouns->subUnit[one ? 0 : 1]);
    }
    return words;
}

} // namespace kestro::text
