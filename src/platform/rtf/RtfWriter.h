#pragma once
// Writing a QTextDocument (or a selection of it) as RTF.
//
// The output is 7-bit: every other character is written as \uN followed by
// its one-byte fall-back in the document's code page (\uc1), or "?" when the
// code page has none. Pictures read from RTF are written back with their own
// bytes and kind; others as PNG.

#include <QByteArray>
#include <QStringView>

class QTextCursor;
class QTextDocument;

namespace kestro::rtf {

class CodePages;

QByteArray writeRtf(const QTextDocument* doc);
// The selected part of the cursor's document; the whole document when the
// cursor selects nothing.
QByteArray writeRtf(const QTextCursor& selection);

// The pieces writeRtf writes, for writers that have no document to hand:
// text escaped as in a paragraph (fall-backs in `codePage`), and a picture
// group of `data` in its RTF kind ("pngblip"), sizes in pixels and twips.
void appendRtfText(QByteArray& out, QStringView text, int codePage, CodePages& codePages);
void appendRtfPicture(QByteArray& out, const QByteArray& kind, const QByteArray& data, int nativeW, int nativeH,
                      int goalW, int goalH);

} // namespace kestro::rtf
