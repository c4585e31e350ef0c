#pragma once
// Private parts of the rich-text frame: its ruler and HTML importer.

#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QWidget>
#include <cmath>
#include <functional>

namespace kestro::rtf {

// The ruler: a scale in centimetres with the current paragraph's indents;
// dragging a mark changes them.
class RichViewRuler : public QWidget {
public:
    std::function<void(double left, double first, double right)> changed;

    explicit RichViewRuler(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("RVRuler"));
        setFixedHeight(20);
    }
    void setIndents(double left, double first, double right)
    {
        if (drag_ >= 0)
            return;
        left_ = left;
        first_ = first;
        right_ = right;
        update();
    }
    // Where each mark stands, in widget pixels: left, first line, right.
    double markX(int mark) const
    {
        return mark == 0 ? kOrigin + left_ : mark == 1 ? kOrigin + left_ + first_ : width() - kOrigin - right_;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, height() - 1, width(), height() - 1);
        const double pxPerCm = logicalDpiX() / 2.54;
        p.setPen(palette().color(QPalette::WindowText));
        for (int i = 0; kOrigin + i * pxPerCm / 4 < width(); ++i) {
            const int x = int(kOrigin + i * pxPerCm / 4);
            const int h = i % 4 == 0 ? 8 : (i % 2 == 0 ? 5 : 3);
            p.drawLine(x, height() - 1 - h, x, height() - 1);
            if (i % 4 == 0 && i > 0)
                p.drawText(x + 2, 10, QString::number(i / 4));
        }
        p.setBrush(palette().color(QPalette::Highlight));
        for (int mark = 0; mark < 3; ++mark) {
            const int x = int(markX(mark));
            QPolygon tri;
            if (mark == 1)
                tri << QPoint(x - 4, 0) << QPoint(x + 4, 0) << QPoint(x, 5);
            else
                tri << QPoint(x - 4, height() - 1) << QPoint(x + 4, height() - 1) << QPoint(x, height() - 6);
            p.drawPolygon(tri);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        drag_ = -1;
        double best = 7;
        for (int mark = 0; mark < 3; ++mark) {
            const double d = std::abs(markX(mark) - e->position().x());
            // The first-line mark sits at the top, the others at the bottom.
            const bool rightHalf = (mark == 1) == (e->position().y() < height() / 2.0);
            if (d < best || (d == best && rightHalf)) {
                best = d;
                drag_ = mark;
            }
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (drag_ < 0)
            return;
        const double x = qBound(0.0, e->position().x(), double(width()));
        if (drag_ == 0) {
            const double firstAbs = left_ + first_;
            left_ = qMax(0.0, x - kOrigin);
            first_ = firstAbs - left_;
        } else if (drag_ == 1) {
            first_ = qMax(-left_, x - kOrigin - left_);
        } else {
            right_ = qMax(0.0, width() - kOrigin - x);
        }
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (drag_ < 0)
            return;
        mouseMoveEvent(e);
        drag_ = -1;
        if (changed)
            changed(left_, first_, right_);
    }

private:
    static constexpr double kOrigin = 4;
    double left_ = 0, first_ = 0, right_ = 0;
    int drag_ = -1;
};

// Imports HTML into the editor.
class RichHtmlImporter : public QObject {
public:
    RichHtmlImporter(QTextEdit* editor, QObject* parent) : QObject(parent), editor_(editor)
    {
        setObjectName(QStringLiteral("HtmlImporter"));
    }
    void import(const QString& html, const QString& basePath)
    {
        QTextDocument* doc = editor_->document();
        const QUrl saved = doc->baseUrl();
        const QString savedCss = doc->defaultStyleSheet();
        if (!basePath.isEmpty())
            doc->setBaseUrl(QUrl::fromLocalFile(basePath + u'/'));
        // Imported HTML without fonts of its own reads in these.
        doc->setDefaultStyleSheet(QStringLiteral("body, p, div, td, li { font-family: 'Times New Roman'; } "
                                                 "pre, code, tt, kbd, samp { font-family: 'Courier New'; }"));
        QTextCursor c(doc);
        c.movePosition(QTextCursor::End);
        const int start = c.position();
        c.insertHtml(html);
        if (!basePath.isEmpty())
            embedPictures(doc, start, c.position());
        doc->setDefaultStyleSheet(savedCss);
        doc->setBaseUrl(saved);
    }

private:
    // Pictures named relative to the page are read now, while the base path
    // holds, and kept in the document under their full name.
    static void embedPictures(QTextDocument* doc, int from, int to)
    {
        QTextCursor c(doc);
        for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment fr = it.fragment();
                if (!fr.charFormat().isImageFormat())
                    continue;
                QTextImageFormat f = fr.charFormat().toImageFormat();
                const QUrl full = doc->baseUrl().resolved(QUrl(f.name()));
                if (!full.isLocalFile())
                    continue;
                const QImage image(full.toLocalFile());
                if (image.isNull())
                    continue;
                doc->addResource(QTextDocument::ImageResource, full, image);
                f.setName(full.toString());
                c.setPosition(fr.position());
                c.setPosition(fr.position() + fr.length(), QTextCursor::KeepAnchor);
                c.setCharFormat(f);
            }
    }
    QTextEdit* editor_;
};

// Draws the borders of the paragraphs that have them, from block `from` on,
// for the part `area` of the document; the painter is in document coordinates.
void drawParagraphBorders(QPainter& p, const QTextDocument* doc, const QRectF& area, QTextBlock from = {});
// Leaves hidden text out of what the document's views show.
void hideHiddenText(QTextDocument* doc);
// Takes hidden text out of a copy made for print.
void removeHiddenText(QTextDocument* copy);

// HTML bytes as text: in the charset of their byte-order mark or meta tag,
// else in the legacy code page.
QString decodeHtml(const QByteArray& html, const QByteArray& legacyCodePage);

} // namespace kestro::rtf
