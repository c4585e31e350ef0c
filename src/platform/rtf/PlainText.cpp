/*
 * Turns the document into plain text and back, and maps positions between the two. Blocks are
 * joined by CR LF and line separators become CR LF, so each counts two characters; object
 * replacement characters (pictures) are dropped and count none. plainLength holds that width rule,
 * and documentPosition and textPosition both walk the blocks with it, so the two mappings agree
 * with what plainText produces.
 */
#include "PlainText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace kestro::rtf {

namespace {

// Characters of a block's text that the plain text leaves out or widens.
int plainLength(QChar c)
{
    // A picture adds nothing to the plain text. A line separator adds two characters, because
    // plainText writes it as CR LF.
    if (c == QChar::ObjectReplacementCharacter)
        return 0;
    if (c == QChar::LineSeparator)
        return 2;
    return 1;
}

} // namespace

QString plainText(const QTextDocument* doc)
{
    QString out;
    bool first = true;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (!first)
            out += QLatin1String("\r\n");
        first = false;
        const QString t = b.text();
        for (QChar c : t) {
            if (c == QChar::ObjectReplacementCharacter)
                continue;
            if (c == QChar::LineSeparator)
                out += QLatin1String("\r\n");
            else
                out += c;
        }
    }
    return out;
}

void setPlainText(QTextDocument* doc, const QString& text)
{
    doc->clear();
    QTextCursor c(doc);
    QString t = text;
    // CR LF is replaced first, so that a pair becomes one break rather than two.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    const QStringList lines = t.split(u'\n');
    // The whole rebuild is one edit block: the layout follows once, and the undo stack holds one
    // step.
    c.beginEditBlock();
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            c.insertBlock();
        c.insertText(lines[i]);
    }
    c.endEditBlock();
}

int documentPosition(const QTextDocument* doc, int textPosition)
{
    int left = qMax(0, textPosition);
    QTextBlock b = doc->begin();
    for (; b.isValid(); b = b.next()) {
        const QString t = b.text();
        for (int k = 0; k < t.size(); ++k) {
            const int w = plainLength(t[k]);
            // A plain position inside a two-character break lands on the separator itself. With
            // "a", a line separator, then "b" in a block at 0, text position 2 gives left 1 < 2,
            // so the result is 1. A left of 0 stops before a zero-width picture, not after it.
            if (left < w || (w == 0 && left == 0))
                return b.position() + k;
            left -= w;
        }
        // The CR LF between blocks takes two positions, and either one maps to the block's end.
        // The last block takes every position past the text.
        if (left < 2 || !b.next().isValid())
            return b.position() + t.size();
        left -= 2;
    }
    return qMax(0, doc->characterCount() - 1);
}

int textPosition(const QTextDocument* doc, int documentPosition)
{
    int out = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString t = b.text();
        const int end = b.position() + t.size();
        // The last block catches positions beyond the document. qBound keeps the count inside the
        // block's text.
        if (documentPosition <= end || !b.next().isValid()) {
            const int k = qBound(0, documentPosition - b.position(), int(t.size()));
            for (int j = 0; j < k; ++j)
                out += plainLength(t[j]);
            return out;
        }
        for (QChar c : t)
            out += plainLength(c);
        out += 2;
    }
    return out;
}

} // namespace kestro::rtf
