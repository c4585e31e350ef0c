#pragma once
// The document as the parts of a word-processing package (paragraphs, runs
// with their fonts, tabs, line breaks, links and pictures), for a ZIP writer
// to put together.

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

class QTextCursor;
class QTextDocument;

namespace kestro::rtf {

// The selection of `selection` only when it selects something.
QList<std::pair<QString, QByteArray>> docxParts(const QTextDocument* doc, const QTextCursor& selection);

} // namespace kestro::rtf
