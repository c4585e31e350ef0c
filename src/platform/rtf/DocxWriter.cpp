/*
 * Builds the parts of a minimal Word document (docx) from a QTextDocument or its selected range,
 * as pairs of part path and bytes for a caller to pack. docxParts walks each block in range and
 * each fragment in it, turning alignment into paragraph properties, character formats into run
 * properties, anchors into hyperlinks and image characters into embedded PNG pictures.
 * Relationships for hyperlinks and images are numbered as they are met, so the relationship and
 * document parts can only be written after the walk. The fixed package parts are then prepended
 * ahead of the image files.
 */
#include "DocxWriter.h"
#include "RtfDocument.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace kestro::rtf {

namespace {

// Escapes &, <, > and the double quote, and drops control characters below 0x20 except tab, so a
// newline or carriage return vanishes from the output.
QString xmlText(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else if (c == u'"')
            out += QLatin1String("&quot;");
        else if (c.unicode() >= 0x20 || c == u'\t')
            out += c; // other control characters have no place in XML
    }
    return out;
}

// Gives a w:rPr element, or an empty string when nothing applies. Only the first font family is
// written; DemiBold or heavier counts as bold; the colour is six hex digits without the hash, so
// #1a2b3c becomes 1A2B3C; size is in half points, so 10.5 pt becomes 21.
QString runProperties(const QTextCharFormat& f)
{
    QString p;
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty()) {
        const QString n = xmlText(families.first());
        p += QStringLiteral("<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\"/>").arg(n);
    }
    if (f.fontWeight() >= QFont::DemiBold)
        p += QLatin1String("<w:b/>");
    if (f.fontItalic())
        p += QLatin1String("<w:i/>");
    if (f.fontStrikeOut())
        p += QLatin1String("<w:strike/>");
    if (f.boolProperty(HiddenText))
        p += QLatin1String("<w:vanish/>");
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        p += QStringLiteral("<w:color w:val=\"%1\"/>").arg(f.foreground().color().name().mid(1).toUpper());
    if (f.fontPointSize() > 0)
        p += QStringLiteral("<w:sz w:val=\"%1\"/>").arg(qRound(f.fontPointSize() * 2));
    if (f.fontUnderline())
        p += QLatin1String("<w:u w:val=\"single\"/>");
    return p.isEmpty() ? p : QLatin1String("<w:rPr>") + p + QLatin1String("</w:rPr>");
}

// Text of one run: tabs and line breaks are elements of their own.
QString runBody(const QString& text)
{
    QString out, chunk;
    // Writes the collected plain text as one w:t with xml:space preserve so leading and trailing
    // spaces survive; an empty chunk writes nothing.
    auto flush = [&] {
        if (!chunk.isEmpty())
            out += QLatin1String("<w:t xml:space=\"preserve\">") + xmlText(chunk) + QLatin1String("</w:t>");
        chunk.clear();
    };
    for (QChar c : text) {
        if (c == u'\t') {
            flush();
            out += QLatin1String("<w:tab/>");
        } else if (c == QChar::LineSeparator) {
            flush();
            out += QLatin1String("<w:br/>");
        } else {
            chunk += c;
        }
    }
    flush();
    return out;
}

QString picture(int id, const QString& rel, QSize px)
{
    // One pixel is 9525 EMU, so a 200 by 100 pixel image is 1905000 by 952500 EMU.
    const qint64 cx = qint64(px.width()) * 9525, cy = qint64(px.height()) * 9525; // EMU at 96 dpi
    return QStringLiteral(
                   "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
                   "<wp:extent cx=\"%1\" cy=\"%2\"/><wp:docPr id=\"%3\" name=\"Picture %3\"/>"
                   "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                   "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"%3\" name=\"image%3.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
                   "<pic:blipFill><a:blip r:embed=\"%4\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
                   "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm>"
                   "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                   "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>")
            .arg(cx)
            .arg(cy)
            .arg(id)
            .arg(rel);
}

} // namespace

QList<std::pair<QString, QByteArray>> docxParts(const QTextDocument* doc, const QTextCursor& selection)
{
    // Without a selection the range is the whole document; characterCount minus one leaves out the
    // final paragraph separator.
    int from = 0, to = doc->characterCount() - 1;
    if (!selection.isNull() && selection.hasSelection()) {
        from = selection.selectionStart();
        to = selection.selectionEnd();
    }
    QList<std::pair<QString, QByteArray>> parts;
    QString rels;
    int relNo = 0;
    // Hands out rId1, rId2 and so on in the order links and pictures are met, appending each to
    // the rels text; hyperlinks are marked external.
    auto relation = [&](const QString& type, const QString& target, bool external) {
        const QString id = QStringLiteral("rId%1").arg(++relNo);
        rels += QStringLiteral("<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                               "relationships/%2\" Target=\"%3\"%4/>")
                        .arg(id, type, xmlText(target),
                             external ? QStringLiteral(" TargetMode=\"External\"") : QString());
        return id;
    };
    QString body;
    int pictures = 0;
    // A block is taken when it starts at or before the end of the range, so a block that the range
    // only partly covers still gets its own paragraph.
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        body += QLatin1String("<w:p>");
        const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        // Left or unset alignment writes no paragraph properties; justify is written as both.
        if (a & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify))
            body += QStringLiteral("<w:pPr><w:jc w:val=\"%1\"/></w:pPr>")
                            .arg(a & Qt::AlignHCenter ? "center" : a & Qt::AlignRight ? "right" : "both");
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            // Clips the fragment to the range: a fragment at 10 of length 8 with range 12 to 15
            // gives s 12 and e 15, and the run text is mid(2, 3).
            const int s = qMax(from, fr.position()), e = qMin(to, fr.position() + fr.length());
            if (s >= e)
                continue;
            const QTextCharFormat f = fr.charFormat();
            if (f.isImageFormat()) {
                const QImage image =
                        doc->resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name())).value<QImage>();
                // An image whose resource does not load is dropped without a placeholder.
                if (image.isNull())
                    continue;
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                image.save(&buf, "PNG");
                // Each character of an image fragment is one picture, so a fragment two characters
                // long writes the same PNG bytes twice, each as its own media part, relationship
                // and drawing id.
                for (int i = s; i < e; ++i) {
                    ++pictures;
                    const QString media = QStringLiteral("media/image%1.png").arg(pictures);
                    parts.append({QStringLiteral("word/") + media, png});
                    body += picture(pictures, relation(QStringLiteral("image"), media, false), image.size());
                }
                continue;
            }
            const QString run = QLatin1String("<w:r>") + runProperties(f) + runBody(fr.text().mid(s - fr.position(), e - s))
                    + QLatin1String("</w:r>");
            // Only an anchor with a non-empty target becomes a hyperlink; otherwise the run is
            // written plain.
            if (f.isAnchor() && !f.anchorHref().isEmpty())
                body += QStringLiteral("<w:hyperlink r:id=\"%1\">%2</w:hyperlink>")
                                .arg(relation(QStringLiteral("hyperlink"), f.anchorHref(), true), run);
            else
                body += run;
        }
        body += QLatin1String("</w:p>");
    }
    const QString document = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
            "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
            "<w:body>") + body + QStringLiteral("<w:sectPr/></w:body></w:document>");
    // Prepended in reverse, so the list starts with content types, package rels, document and
    // document rels, followed by the media parts appended during the walk.
    parts.prepend({QStringLiteral("word/_rels/document.xml.rels"),
                   (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">")
                    + rels + QStringLiteral("</Relationships>")).toUtf8()});
    parts.prepend({QStringLiteral("word/document.xml"), document.toUtf8()});
    parts.prepend({QStringLiteral("_rels/.rels"),
                   QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                     "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>")});
    // Content types cover rels, xml and png by extension, so every media part, all written as PNG,
    // needs no override of its own.
    parts.prepend({QStringLiteral("[Content_Types].xml"),
                   QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                     "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                                     "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                                     "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>")});
    return parts;
}

} // namespace kestro::rtf
