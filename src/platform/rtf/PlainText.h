#pragma once
// The document as plain text the way the rich-text control reads and writes
// it: paragraphs (table cells included, row by row) separated by CR LF,
// pictures left out; and the mapping between positions in that text and
// positions in the document.

#include <QString>

class QTextDocument;

namespace kestro::rtf {

QString plainText(const QTextDocument* doc);
// Replaces the document: one paragraph per line (CR LF, LF or CR).
void setPlainText(QTextDocument* doc, const QString& text);

// Position in plainText() -> document position, and back. Out-of-range
// values are clamped.
int documentPosition(const QTextDocument* doc, int textPosition);
int textPosition(const QTextDocument* doc, int documentPosition);

} // namespace kestro::rtf
