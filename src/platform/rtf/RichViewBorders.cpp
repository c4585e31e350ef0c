/*
 * Paints the paragraph borders that the text layout does not draw, taken from the BorderSides,
 * BorderColor and BorderWidth block properties. Also hides or removes runs marked HiddenText.
 * hideHiddenText attaches a highlighter that shrinks hidden runs on screen only, and only once
 * hidden text first appears. removeHiddenText deletes hidden runs from a document copy, as
 * pagedCopy does before laying out pages.
 */
#include "RichViewParts_p.h"
#include "RtfDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace kestro::rtf {

// Blocks are visited in order from `from`, or from the first block when `from` is invalid. The
// loop stops at the first block whose top is below `area`.
void drawParagraphBorders(QPainter& p, const QTextDocument* doc, const QRectF& area, QTextBlock from)
{
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    if (!from.isValid())
        from = doc->begin();
    for (QTextBlock b = from; b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        if (r.top() > area.bottom())
            break;
        const QTextBlockFormat f = b.blockFormat();
        const int sides = f.intProperty(BorderSides);
        // Blocks with no sides set, or lying wholly above the area, draw nothing.
        if (!sides || r.bottom() < area.top())
            continue;
        const QColor color = f.hasProperty(BorderColor) ? f.colorProperty(BorderColor) : QColor(Qt::black);
        // The width is in twips, and 15 twips make one pixel. So 30 twips give a 2-pixel pen, and
        // anything under 15 still draws 1 pixel.
        QPen pen(color, qMax(1.0, f.intProperty(BorderWidth) / 15.0)); // twips to pixels
        pen.setCapStyle(Qt::SquareCap);
        p.save();
        p.setPen(pen);
        // Around the text, inside the paragraph's indents.
        const QRectF box = r.adjusted(f.leftMargin() - 2, 0, -f.rightMargin() + 2, 0);
        if (sides & BorderTop)
            p.drawLine(box.topLeft(), box.topRight());
        if (sides & BorderBottom)
            p.drawLine(box.bottomLeft(), box.bottomRight());
        if (sides & BorderLeft)
            p.drawLine(box.topLeft(), box.bottomLeft());
        if (sides & BorderRight)
            p.drawLine(box.topRight(), box.bottomRight());
        p.restore();
    }
}

namespace {

// Hidden runs take next to no room and no ink on screen and paper; the
// document keeps them as they are.
class HiddenTextHider : public QSyntaxHighlighter {
public:
    // The QSyntaxHighlighter base attaches this to `doc`. Its formats change only how text is
    // drawn, never the document's stored character formats.
    explicit HiddenTextHider(QTextDocument* doc) : QSyntaxHighlighter(doc) {}

protected:
    void highlightBlock(const QString&) override
    {
        const QTextBlock b = currentBlock();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (!fr.charFormat().boolProperty(HiddenText))
                continue;
            QTextCharFormat gone;
            gone.setFontPointSize(0.1);
            gone.setFontStretch(1);
            gone.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            gone.setFontLetterSpacing(0);
            gone.setForeground(Qt::transparent);
            gone.setFontUnderline(false);
            // setFormat takes positions relative to the block, so the fragment's document position
            // is shifted by the block's start.
            setFormat(fr.position() - b.position(), fr.length(), gone);
        }
    }
};

} // namespace

void hideHiddenText(QTextDocument* doc)
{
    // The hider joins the document with its first hidden text: until then
    // changes cost a look at their formats only.
    auto* watch = new QObject(doc);
    // `watch` is a child of `doc` and owns the connection, and the lambda looks only at the blocks
    // the change touched. On the first hidden run it finds, it disconnects and deletes `watch`,
    // then creates one hider for the whole document and rehighlights everything.
    QObject::connect(doc, &QTextDocument::contentsChange, watch, [doc, watch](int from, int, int added) {
        // from + added covers every block that holds inserted characters.
        for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= from + added; b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().boolProperty(HiddenText)) {
                    watch->deleteLater();
                    QObject::disconnect(doc, &QTextDocument::contentsChange, watch, nullptr);
                    (new HiddenTextHider(doc))->rehighlight();
                    return;
                }
    });
}

void removeHiddenText(QTextDocument* copy)
{
    QList<std::pair<int, int>> runs;
    for (QTextBlock b = copy->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().boolProperty(HiddenText))
                runs.append({it.fragment().position(), it.fragment().length()});
    QTextCursor c(copy);
    // Runs are removed back to front, so earlier positions stay valid. For runs at 5 (length 3)
    // and 20 (length 2), removing 5..8 first would move the second run to 17.
    for (auto r = runs.crbegin(); r != runs.crend(); ++r) {
        c.setPosition(r->first);
        c.setPosition(r->first + r->second, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
}

} // namespace kestro::rtf
