#pragma once
// Writing a QTextDocument (or a selection of it) as RTF.
//
// The output is 7-bit: every other character is written as \uN followed by
// its one-byte fall-back in the document's code page (\uc1), or "?" when the
// code page has none. Pictures read from RTF are written back with their own
// bytes and kind; others as PNG.

#include <QByteArray>

class QTextCursor;
class QTextDocument;

namespace kestro::rtf {

QByteArray writeRtf(const QTextDocument* doc);
// The selected part of the cursor's document; the whole document when the
// cursor selects nothing.
QByteArray writeRtf(const QTextCursor& selection);

} // namespace kestro::rtf
