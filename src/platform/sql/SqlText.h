#pragma once
// Text forms of values that the databases have no native type for
// (private to the sql layer).

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kestro::sql::detail {

// "yyyy-mm-dd hh:nn:ss.zzz" of a day count since 1899-12-30.
QString dateTimeText(double days);
// "-123.4500" of a currency scaled by 10000, exact.
QByteArray currencyText(std::int64_t scaled);

} // namespace kestro::sql::detail
