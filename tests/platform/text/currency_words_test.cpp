// Amounts in English and Russian words: the worked examples first, then
// teens, tens, hundreds and scales, decimals, currencies and the sign.

#include "platform/core/Variant.h"
#include "platform/text/CurrencyWords.h"

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::text;

namespace {

// One table row: amount, currency code and language, how many fraction digits to show, and whether
// the fraction is written as a ratio such as 50/100 rather than as bare digits.
struct Case {
    WordsLanguage language;
    double value;
    const char* currency;
    int decimals;
    bool fraction;
    const char* expected;
};
// Short aliases keep each row of the tables on one line.
constexpr auto En = WordsLanguage::English;
constexpr auto Ru = WordsLanguage::Russian;

// Compares every row from begin up to end. A failure prints the value, currency and decimals but
// not the language or fraction flag, so two rows that differ only in those look alike in the
// output.
void check(const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(AmountToWords(c->value, QString::fromLatin1(c->currency), c->language, c->decimals, c->fraction),
                  QString::fromUtf8(c->expected))
            << c->value << " " << c->currency << " " << c->decimals;
}

} // namespace

TEST(CurrencyWords, WorkedExamples)
{
    // Zero still gets words and a plural unit. With 2 decimals the cents always show two digits,
    // as 05 for 21.05. With 0 decimals the fraction part is left out, so 1.2 gives only One
    // dollar. An eur row keeps the number words and digits but has no unit words: 5 gives Five and
    // 00. Russian unit endings change with the number, as the rows for 2, 5 and 21000 show.
    const Case cases[] = {
        {En, 0, "usd", 2, false, "Null dollars and 00 cents"},
        {Ru, 0, "rub", 2, false, "Ноль рублей и 00 коп."},
        {En, 1, "usd", 2, false, "One dollar and 00 cents"},
        {En, 21.05, "usd", 2, false, "Twenty one dollar and 05 cents"},
        {En, 11, "usd", 2, false, "Eleven dollars and 00 cents"},
        {En, 12.5, "usd", 2, true, "Twelwe dollars and 50/100 cents"},
        {En, 123, "usd", 2, false, "One hundred twenty three dollars and 00 cents"},
        {En, 40, "usd", 2, false, "Fourty dollars and 00 cents"},
        {En, 1000, "usd", 2, false, "One thousand dollars and 00 cents"},
        {En, 123.456, "usd", 3, false, "One hundred twenty three dollars and 456 cents"},
        {En, 123.456, "usd", 3, true, "One hundred twenty three dollars and 456/1000 cents"},
        {En, 1.2, "usd", 0, false, "One dollar"},
        {En, 5, "eur", 2, false, "Five and 00"},
        {Ru, 2, "rub", 2, false, "Два рубля и 00 коп."},
        {Ru, 5, "rub", 2, false, "Пять рублей и 00 коп."},
        {Ru, 21000, "rub", 2, false, "Двадцать одна тысяча рублей и 00 коп."},
        {Ru, 2000000, "rub", 2, false, "Два миллиона рублей и 00 коп."},
        {Ru, 1.5, "usd", 2, false, "Один доллар и 50 центов"},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(CurrencyWords, TeensTensHundredsAndScales)
{
    // Decimals of -1 leave out the fraction part, so these rows test the integer words alone. They
    // run from teens up to 999999999999, the largest case here, whose top scale is read as
    // milliard. Russian rows check the unit and scale endings for 1, 2 to 4 and 5 or more, and for
    // thousand as a feminine noun.
    const Case cases[] = {
        {En, 12, "usd", -1, false, "Twelwe dollars"}, {En, 13, "usd", -1, false, "Thirteen dollars"},
        {En, 14, "usd", -1, false, "Fourteen dollars"}, {En, 15, "usd", -1, false, "Fifteen dollars"},
        {En, 18, "usd", -1, false, "Eighteen dollars"}, {En, 19, "usd", -1, false, "Nineteen dollars"},
        {En, 17, "usd", -1, false, "Seventeen dollars"}, {En, 22, "usd", -1, false, "Twenty two dollars"},
        {En, 30, "usd", -1, false, "Thirty dollars"}, {En, 58, "usd", -1, false, "Fifty eight dollars"},
        {En, 80, "usd", -1, false, "Eighty dollars"}, {En, 99, "usd", -1, false, "Ninety nine dollars"},
        {En, 101, "usd", -1, false, "One hundred one dollar"}, {En, 1001, "usd", -1, false, "One thousand one dollar"},
        {En, 110, "usd", -1, false, "One hundred ten dollars"}, {En, 200000, "usd", -1, false, "Two hundred thousand dollars"},
        {En, 2500000, "usd", -1, false, "Two million five hundred thousand dollars"},
        {En, 1000000000, "usd", -1, false, "One milliard dollars"},
        {En, 999999999999, "usd", -1, false,
         "Nine hundred ninety nine milliard nine hundred ninety nine million nine hundred ninety nine thousand nine "
         "hundred ninety nine dollars"},
        {Ru, 1, "rub", -1, false, "Один рубль"}, {Ru, 3, "rub", -1, false, "Три рубля"},
        {Ru, 4, "rub", -1, false, "Четыре рубля"}, {Ru, 6, "rub", -1, false, "Шесть рублей"},
        {Ru, 7, "rub", -1, false, "Семь рублей"}, {Ru, 8, "rub", -1, false, "Восемь рублей"},
        {Ru, 9, "rub", -1, false, "Девять рублей"}, {Ru, 11, "rub", -1, false, "Одиннадцать рублей"},
        {Ru, 12, "rub", -1, false, "Двенадцать рублей"}, {Ru, 14, "rub", -1, false, "Четырнадцать рублей"},
        {Ru, 19, "rub", -1, false, "Девятнадцать рублей"}, {Ru, 22, "rub", -1, false, "Двадцать два рубля"},
        {Ru, 40, "rub", -1, false, "Сорок рублей"}, {Ru, 90, "rub", -1, false, "Девяносто рублей"},
        {Ru, 100, "rub", -1, false, "Сто рублей"}, {Ru, 115, "rub", -1, false, "Сто пятнадцать рублей"},
        {Ru, 200, "rub", -1, false, "Двести рублей"}, {Ru, 300, "rub", -1, false, "Триста рублей"},
        {Ru, 570, "rub", -1, false, "Пятьсот семьдесят рублей"}, {Ru, 1000, "rub", -1, false, "Одна тысяча рублей"},
        {Ru, 2000, "rub", -1, false, "Две тысячи рублей"}, {Ru, 3000, "rub", -1, false, "Три тысячи рублей"},
        {Ru, 5000, "rub", -1, false, "Пять тысяч рублей"}, {Ru, 11000, "rub", -1, false, "Одиннадцать тысяч рублей"},
        {Ru, 1000000, "rub", -1, false, "Один миллион рублей"}, {Ru, 5000000, "rub", -1, false, "Пять миллионов рублей"},
        {Ru, 13000000, "rub", -1, false, "Тринадцать миллионов рублей"},
        {Ru, 1000000000, "rub", -1, false, "Один миллиард рублей"},
        {Ru, 3000000000, "rub", -1, false, "Три миллиарда рублей"},
        {Ru, 121, "usd", -1, false, "Сто двадцать один доллар"},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(CurrencyWords, DecimalsAndCurrencies)
{
    // Decimals of 7 or 1 drop the fraction just as 0 does, while 2, 3 and 6 show it. A currency
    // code is matched whatever its case, and rub in English gives ruble and kopek. The rounded
    // text decides both the words and the digits: 1.999 to 2 decimals is 2.00, so the words say
    // Two and the cents 00.
    const Case cases[] = {
        {En, 1.001, "usd", 3, false, "One dollar and 001 cent"},
        {En, 1.002, "usd", 3, false, "One dollar and 002 cents"},
        {En, 0.01, "usd", 2, false, "Null dollars and 01 cent"},
        {En, 0.5, "usd", 6, true, "Null dollars and 500000/1000000 cents"},
        {En, 2.7, "usd", 7, false, "Two dollars"},
        {En, 2.7, "usd", 1, false, "Two dollars"},
        {En, 1, "rub", 2, false, "One ruble and 00 kopek"},
        {En, 2, "USD", 2, false, "Two dollars and 00 cents"},
        {Ru, 1.01, "usd", 2, false, "Один доллар и 01 цент"},
        {Ru, 1.01, "rub", 2, false, "Один рубль и 01 коп."},
        {Ru, 2, "EUR", 2, true, "Два и 00/100"},
        // ties round as the formatted text does
        {En, 0.125, "usd", 2, false, "Null dollars and 13 cents"},
        // words and digits come from the same rounded text
        {En, 0.999, "usd", 2, false, "One dollar and 00 cents"},
        {En, 1.999, "usd", 2, false, "Two dollars and 00 cents"},
        {En, 0.999, "usd", 0, false, "Null dollars"},
        // above -1 the sign is dropped
        {En, -0.5, "usd", 2, false, "Null dollars and 50 cents"},
        {En, -0.999, "usd", 2, false, "One dollar and 00 cents"},
        {Ru, -0.25, "rub", 2, false, "Ноль рублей и 25 коп."},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(CurrencyWords, MinusOneOrLessFailsOnTheMinusSign)
{
    // Each amount of -1 or less is tried in both languages, and each must throw ConversionError
    // rather than return text.
    for (double v : {-1.0, -5.0, -1234.5})
        for (WordsLanguage l : {En, Ru}) {
            try {
                // Only value, currency and language are passed, so the remaining arguments take
                // their defaults.
                AmountToWords(v, QStringLiteral("usd"), l);
                ADD_FAILURE() << v << " gave no error";
            } catch (const ConversionError& e) {
                // The message is the same fixed text for every amount and both languages, a
                // carriage return between its two parts, and it names position 2.
                EXPECT_EQ(e.message(), QString::fromUtf8("Ошибка преобразования строки в число:\r-в позиции 2.")) << v;
            }
        }
}
