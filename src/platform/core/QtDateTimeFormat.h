#pragma once
// A date-time format of ours ("dd/mm/yyyy hh:nn") as Qt's date-time edits
// take it ("dd/MM/yyyy HH:mm"): "/" and ":" become the settings' separators,
// "m" right after an hour stands for minutes, quoted text stays literal.

#include "platform/core/FormatSettings.h"

#include <QString>

namespace kestro {

QString qtDateTimeFormat(const QString& format, const FormatSettings& fs = FormatSettings::global());

} // namespace kestro
