#pragma once
// The office converter (soffice) for the formats this layer does not write
// or read itself: .pdf, .doc, .rtf, .odt. It runs with an argument list, a
// private profile and a time limit, always on a copy in a private folder.

#include <QString>

namespace kestro::docx {

// True when soffice is on the PATH.
bool converterAvailable();

// Converts `input` into `format` ("pdf", "docx", ...) and returns the file it
// wrote in `folder`, a private folder the caller made (the profile goes there
// too). Throws DocxError naming `what` (the user's file) when the converter is
// missing, fails or takes longer than two minutes.
QString convert(const QString& input, const QString& format, const QString& folder, const QString& what);

} // namespace kestro::docx
