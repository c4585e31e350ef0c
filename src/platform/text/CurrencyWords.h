#pragma once
// An amount of money in English or Russian words, for invoices and
// receipts: the integer part in words with the currency's noun in the right
// form, then the decimals as digits with the sub-unit noun
// ("Twenty one dollar and 05 cents").

#include <QString>

namespace kestro::text {

enum class WordsLanguage { English, Russian };

// `currency` is a code compared ignoring case ("usd", "rub"); other codes
// give no nouns. `decimals` from 2 to 6 adds the decimals, `fraction` their
// denominator ("50/100"). Amounts of -1 or less raise ConversionError, as
// the minus sign is no digit; amounts between -1 and 0 are written as their
// absolute value.
QString AmountToWords(double value, const QString& currency, WordsLanguage language, int decimals = 2,
                      bool fraction = false);

// The words of a whole number given as text of at most twelve digits
// ("123" -> "One hundred twenty three "), trailing blanks kept.
QString NumberToWords(const QString& digits, WordsLanguage language);

} // namespace kestro::text
