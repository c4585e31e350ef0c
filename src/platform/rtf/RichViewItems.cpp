/*
 * Splits a document into flat items and deletes ranges of them. forEachItem walks every paragraph
 * and fragment in order and hands each item to a callback; richItems collects the items and
 * richItemCount only counts them. deleteRichItems rebuilds the item list first, so an item's
 * number is its place in forEachItem's order. It then turns the chosen items into character ranges
 * and removes them in one edit block.
 */
#include "RichViewItems.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace kestro::rtf {

namespace {

template <class F>
void forEachItem(const QTextDocument* doc, F&& f)
{
    int blockNo = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next(), ++blockNo) {
        // A block's length counts its paragraph separator, so length 1 means the paragraph has no
        // content; it yields one item of length 0 at the separator's position.
        if (b.length() <= 1) {
            f(RichItem{RichItem::EmptyParagraph, b.position(), 0, blockNo});
            continue;
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QString t = fr.text();
            // In an image fragment, split is true at every index, so each character becomes its
            // own Picture item and the tab check never applies.
            const bool picture = fr.charFormat().isImageFormat();
            int runStart = 0;
            // i runs one past the end so the trailing run is emitted. For a fragment "ab\tc" at
            // position 10 this gives Text(10,2), Tab(12,1), Text(13,1); a run never crosses a
            // fragment, so a change of format starts a new Text item.
            for (int i = 0; i <= t.size(); ++i) {
                const bool split = i == t.size() || t[i] == u'\t' || picture;
                if (!split)
                    continue;
                if (picture) {
                    if (i < t.size())
                        f(RichItem{RichItem::Picture, fr.position() + i, 1, blockNo});
                    continue;
                }
                // Skips empty runs, such as the one between two adjacent tabs or before a leading
                // tab.
                if (i > runStart)
                    f(RichItem{RichItem::Text, fr.position() + runStart, i - runStart, blockNo});
                if (i < t.size())
                    f(RichItem{RichItem::Tab, fr.position() + i, 1, blockNo});
                runStart = i + 1;
            }
        }
    }
}

} // namespace

QVector<RichItem> richItems(const QTextDocument* doc)
{
    QVector<RichItem> items;
    forEachItem(doc, [&](const RichItem& i) { items.append(i); });
    return items;
}

int richItemCount(const QTextDocument* doc)
{
    int n = 0;
    forEachItem(doc, [&](const RichItem&) { ++n; });
    return n;
}

void deleteRichItems(QTextDocument* doc, int first, int count)
{
    const QVector<RichItem> items = richItems(doc);
    // A negative first starts at item 0 and a negative count removes nothing; the end is clamped
    // to the list size.
    first = std::max(0, first);
    const int last = std::min<int>(int(items.size()), first + std::max(0, count));
    if (first >= last)
        return;
    // Ranges to remove, back to front so earlier positions stay valid.
    struct Range {
        int from, to;
    };
    QVector<Range> ranges;
    for (int i = first; i < last;) {
        const int block = items[i].block;
        int j = i;
        while (j < last && items[j].block == block)
            ++j;
        // The group covers its whole paragraph only when no item of the same block lies just
        // before or just after it in the full list.
        const bool wholeBlock = (i == 0 || items[i - 1].block != block)
                && (j == items.size() || items[j].block != block);
        const QTextBlock b = doc->findBlockByNumber(block);
        if (wholeBlock && doc->blockCount() > 1) {
            // The paragraph with its mark: the one before it, or for the first its own.
            if (b.previous().isValid())
                ranges.append({b.position() - 1, b.position() + b.length() - 1});
            else
                ranges.append({b.position(), b.position() + b.length()});
        } else {
            for (int k = i; k < j; ++k)
                ranges.append({items[k].position, items[k].position + items[k].length});
        }
        i = j;
    }
    // Neighbouring paragraphs share a mark: join what overlaps.
    QVector<Range> joined;
    // characterCount includes the final paragraph separator, which cannot be removed, so ranges
    // stop before it. With paragraphs "ab" and "cd" (6 characters), deleting every item gives
    // [0,3) and [2,5), which join into [0,5) and leave one empty paragraph.
    const int end = doc->characterCount() - 1;
    for (Range r : ranges) {
        r.to = std::min(r.to, end);
        // Ranges arrive in ascending order, so comparing with the last kept range is enough;
        // zero-length ranges that join nothing are dropped.
        if (!joined.isEmpty() && r.from <= joined.last().to)
            joined.last().to = std::max(joined.last().to, r.to);
        else if (r.from < r.to)
            joined.append(r);
    }
    ranges = joined;
    QTextCursor c(doc);
    c.beginEditBlock();
    for (auto r = ranges.crbegin(); r != ranges.crend(); ++r) {
        c.setPosition(r->from);
        c.setPosition(r->to, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    c.endEditBlock();
}

} // namespace kestro::rtf
