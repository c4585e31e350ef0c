#pragma once
// The document as a list of items, the unit scripts count and delete: a run
// of one text format within a paragraph, a tab, a picture, or an empty
// paragraph. Line breaks stay inside their run.

#include <QVector>

class QTextDocument;

namespace kestro::rtf {

struct RichItem {
    enum Kind { Text, Tab, Picture, EmptyParagraph };
    Kind kind;
    int position;   // in the document
    int length;     // 0 for an empty paragraph
    int block;      // the paragraph's number
};

QVector<RichItem> richItems(const QTextDocument* doc);
int richItemCount(const QTextDocument* doc);
// Removes the items first..first+count-1 (clamped to the list); a paragraph
// whose items all go goes with them, though the document keeps one.
void deleteRichItems(QTextDocument* doc, int first, int count);

} // namespace kestro::rtf
