#include "platform/report_designer/LaidOutText.h"

#include <QCache>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <cmath>

namespace kestro::report::design {

namespace {

struct Laid {
    QList<QGlyphRun> runs; // positioned from the rectangle's top left
    bool clip = false;     // the text reaches out of the rectangle
};

struct Key {
    QString text;
    QFont font;
    QSizeF size;
    int flags, dpi;
    friend bool operator==(const Key& a, const Key& b)
    {
        return a.flags == b.flags && a.dpi == b.dpi && a.size == b.size && a.text == b.text && a.font == b.font;
    }
    friend size_t qHash(const Key& k, size_t seed = 0)
    {
        return qHashMulti(seed, k.text, k.font, k.size.width(), k.size.height(), k.flags, k.dpi);
    }
};

constexpr int kKept = 8192; // laid-out texts kept, a few pages' worth

// Kept to the end, never destroyed after the application: the glyph runs hold fonts.
QCache<Key, Laid>& kept()
{
    static auto& cache = *new QCache<Key, Laid>(kKept);
    return cache;
}

bool layoutReproduces(const QPainter& p, int flags, const QString& text)
{
    const QFont& f = p.font();
    constexpr int kOwnFlags = Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask | Qt::TextWordWrap;
    return !(flags & ~kOwnFlags) && !(flags & Qt::AlignJustify) && p.layoutDirection() != Qt::RightToLeft
        && !f.underline() && !f.strikeOut() && !f.overline() && !text.contains(u'\t') && !text.contains(u'\x9c')
        && !text.isRightToLeft();
}

// Where a run's glyphs may set pixels: their outlines, already rounded out to
// whole pixels, and a pixel around them for the rounding of where they are drawn.
QRectF inkOf(const QGlyphRun& run, const QList<QPointF>& at)
{
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    QRectF ink;
    for (qsizetype i = 0; i < glyphs.size() && i < at.size(); ++i) ink |= font.boundingRect(glyphs[i]).translated(at[i]);
    return ink.adjusted(-1, -1, 1, 1);
}

// Lines as drawText places them: on whole pixels, a line's leading above it,
// lines past the rectangle's bottom not made.
Laid layOut(const QPainter& p, const QRectF& r, int flags, QString text)
{
    for (QChar& c : text)
        if (c == u'\r') c = u' ';
        else if (c == u'\n') c = QChar::LineSeparator;
    const bool wrap = flags & Qt::TextWordWrap;
    QTextLayout layout(text, p.font(), p.device());
    QTextOption option;
    option.setTextDirection(p.layoutDirection());
    option.setAlignment(Qt::AlignLeft);
    if (!wrap) option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const qreal lineWidth = wrap ? std::max<qreal>(0, r.width()) : 0x01000000;
    const qreal leading = QFontMetricsF(p.font(), p.device()).leading();
    qreal height = -leading, width = 0;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(lineWidth);
        height = std::ceil(height + leading);
        l.setPosition(QPointF(0, height));
        height += l.ascent() + l.descent();
        width = std::max(width, l.naturalTextWidth());
        if (height >= r.height()) break;
    }
    layout.endLayout();

    qreal yoff = 0;
    if (flags & Qt::AlignBottom) yoff = r.height() - height;
    else if (flags & Qt::AlignVCenter) yoff = (r.height() - height) / 2;
    qreal boundsX = 0;
    if (flags & Qt::AlignRight) boundsX = r.width() - width;
    else if (flags & Qt::AlignHCenter) boundsX = (r.width() - width) / 2;
    Laid out;
    const QRectF box(0, 0, r.width(), r.height());
    out.clip = !box.contains(QRectF(boundsX, yoff, width, height));
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        qreal xoff = 0;
        if (flags & Qt::AlignRight) xoff = r.width() - line.horizontalAdvance();
        else if (flags & Qt::AlignHCenter) xoff = (r.width() - line.horizontalAdvance()) / 2;
        for (QGlyphRun run : line.glyphRuns()) {
            QList<QPointF> at = run.positions();
            for (QPointF& pt : at) pt += QPointF(xoff, yoff);
            run.setPositions(at);
            if (out.clip && !inkOf(run, at).intersects(box)) continue; // cut off whole by the clip
            out.runs.append(run);
        }
    }
    return out;
}

} // namespace

void drawLaidOutText(QPainter& p, const QRectF& r, int flags, const QString& text, const QRectF& within)
{
    if (text.isEmpty()) return;
    if (!layoutReproduces(p, flags, text)) {
        if (!within.isNull()) {
            p.save();
            p.setClipRect(within, Qt::IntersectClip);
        }
        p.drawText(r, flags, text);
        if (!within.isNull()) p.restore();
        return;
    }
    const Key key{text, p.font(), r.size(), flags, p.device() ? p.device()->logicalDpiY() : 0};
    const Laid* laid = kept().object(key);
    if (!laid) {
        auto made = std::make_unique<Laid>(layOut(p, r, flags, text));
        laid = made.get();
        kept().insert(key, made.release());
    }
    // r lies within `within`: clipped to r, the text is within both
    const bool clip = laid->clip || !within.isNull();
    if (clip) {
        p.save();
        p.setClipRect(laid->clip ? r : within, Qt::IntersectClip);
    }
    for (const QGlyphRun& run : laid->runs) p.drawGlyphRun(r.topLeft(), run);
    if (clip) p.restore();
}

} // namespace kestro::report::design
