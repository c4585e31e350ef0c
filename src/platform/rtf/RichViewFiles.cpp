/*
 * Opens and exports files and handles page set-up, preview and printing for the frame, plus HTML
 * encoding detection and HTML output. openFile chooses the reader by extension or RTF content.
 * exportFile writes through QSaveFile, so a file that already exists is replaced only by a
 * complete write. pageSetup stores margins in millimetres on the print component and in twips in
 * the document info. pagedCopy clones the document without hidden text and paginates it, for both
 * preview and printing.
 */
#include "TframeRichView.h"
#include "PlainText.h"
#include "RichViewParts_p.h"
#include "RichViewStyles.h"
#include "RtfDocument.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include "platform/ui/Printing.h"
#include "platform/ui/Ui.h"
#include "CodePages.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QUrl>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

// Opening, exporting, page set-up, preview and printing of the frame.

using namespace kestro;
using namespace kestro::rtf;

namespace {

// A text file: Unicode when it says so or is valid UTF-8, else the legacy
// code page of the user's language.
QString decodeText(const QByteArray& data, int legacyCodePage)
{
    // A byte order mark decides the encoding. Without one, plain ASCII passes as UTF-8, and only
    // invalid UTF-8 falls back to the code page.
    if (auto enc = QStringConverter::encodingForData(data)) {
        QStringDecoder d(*enc);
        return d(data);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString s = utf8(data);
    if (!utf8.hasError())
        return s;
    CodePages cp;
    return cp.decode(legacyCodePage, data);
}

} // namespace

void TframeRichView::openFile()
{
    const QString path = Ui::openFileName(action(QStringLiteral("rvActionOpen1"))->text(), QString(),
                                          QStringLiteral("RTF (*.rtf);;Text (*.txt);;HTML (*.htm *.html)"), this);
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Ui::message(uiText("Error"),
                    uiText("CannotRead") + u'\r' + path, MsgIcon::Error, MsgOk, this);
        return;
    }
    const QByteArray data = f.readAll();
    const QString ext = QFileInfo(path).suffix().toLower();
    QTextDocument* doc = editor_->document();
    // RTF content is read as RTF whatever the file's extension.
    if (ext == QLatin1String("rtf") || isRtf(data)) {
        loadRtf(doc, data);
    } else if (ext == QLatin1String("htm") || ext == QLatin1String("html")) {
        doc->clear();
        readHtml(data, QFileInfo(path).absolutePath(),
                 language() == QLatin1String("Russian") ? "windows-1251" : "windows-1252");
    } else {
        setPlainText(doc, decodeText(data, language() == QLatin1String("Russian") ? 1251 : 1252));
    }
    // A freshly opened file counts as unmodified.
    doc->setModified(false);
    setPrintTitle(path);
}

void TframeRichView::setPrintTitle(const QString& path)
{
    if (QObject* print = findChild<QObject*>(QStringLiteral("PrintSetup")))
        print->setProperty("Title", QFileInfo(path).fileName());
}

void TframeRichView::exportFile()
{
    const QString path = Ui::saveFileName(action(QStringLiteral("rvActionExport1"))->text(),
                                          QStringLiteral("Untitled.rtf"),
                                          QStringLiteral("RTF (*.rtf);;HTML (*.htm *.html);;Text (*.txt)"), this);
    if (path.isEmpty())
        return;
    const QString ext = QFileInfo(path).suffix().toLower();
    QByteArray data;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        data = editor_->document()->toHtml().toUtf8();
    else if (ext == QLatin1String("txt"))
        data = plainText(editor_->document()).toUtf8();
    else
        data = writeRtf(editor_->document());
    QSaveFile f(path);
    // commit() replaces the target only when every byte is written. On failure the print title
    // stays as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
            Ui::message(uiText("Error"),
                    uiText("CannotWrite") + u'\r' + path, MsgIcon::Error, MsgOk, this);
        return;
    }
    setPrintTitle(path);
}

void TframeRichView::pageSetup()
{
    TRVUnitsRect* m = rvPrint_->marginsRect();
    // The margins are edited as one "left,right,top,bottom" string in millimetres.
    QString value = QString::number(m->left) + u',' + QString::number(m->right) + u',' + QString::number(m->top)
            + u',' + QString::number(m->bottom);
    if (!Ui::inputQuery(action(QStringLiteral("rvActionPageSetup1"))->text(),
                        uiText("Margins"), value, this))
        return;
    const QStringList parts = value.split(u',');
    if (parts.size() != 4)
        return;
    double mm[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        mm[i] = parts[i].trimmed().toDouble(&ok);
        // Every value must parse and lie in 0..200, and any bad value abandons the whole change.
        if (!ok || mm[i] < 0 || mm[i] > 200)
            return;
    }
    m->left = mm[0];
    m->right = mm[1];
    m->top = mm[2];
    m->bottom = mm[3];
    // The document's RTF keeps them too.
    DocumentInfo* info = DocumentInfo::of(editor_->document());
    // A millimetre is 1440 / 25.4 twips, so 20 mm gives 1134.
    const auto tw = [](double v) { return qRound(v * 56.6929); };
    info->page.marginLeft = tw(mm[0]);
    info->page.marginRight = tw(mm[1]);
    info->page.marginTop = tw(mm[2]);
    info->page.marginBottom = tw(mm[3]);
    info->pageSet = true;
}

namespace {

// Lays the document out on pages of its page set-up, in points.
// The paper comes from the document, the margins (mm) from the print component.
std::unique_ptr<QTextDocument> pagedCopy(const QTextDocument* doc, const TRVUnitsRect* mm, QSizeF* pageSize,
                                         QMarginsF* margins)
{
    PageSetup page;
    if (const DocumentInfo* info = DocumentInfo::find(doc))
        page = info->page;
    // Paper size is in twips, 20 to a point, so 11906 twips give 595.3 pt. Landscape swaps the
    // sides when the width is the shorter one.
    double w = page.paperWidth / 20.0, h = page.paperHeight / 20.0;
    if (page.landscape && w < h)
        std::swap(w, h);
    *pageSize = QSizeF(w, h);
    constexpr double pointsPerMm = 72 / 25.4;
    *margins = QMarginsF(mm->left * pointsPerMm, mm->top * pointsPerMm, mm->right * pointsPerMm,
                         mm->bottom * pointsPerMm);
    std::unique_ptr<QTextDocument> copy(doc->clone());
    removeHiddenText(copy.get());
    // The body is the page minus its margins, never less than 72 points either way.
    copy->setPageSize(QSizeF(qMax(72.0, w - margins->left() - margins->right()),
                             qMax(72.0, h - margins->top() - margins->bottom())));
    return copy;
}

} // namespace

void TframeRichView::printPreview()
{
    QSizeF pageSize;
    QMarginsF margins;
    auto copy = pagedCopy(editor_->document(), rvPrint_->marginsRect(), &pageSize, &margins);
    QDialog dlg(this);
    dlg.setWindowTitle(action(QStringLiteral("rvActionPrintPreview1"))->text());
    auto* area = new QScrollArea(&dlg);
    auto* pages = new QWidget;
    auto* col = new QVBoxLayout(pages);
    const double scale = 0.8;
    const QSizeF body = copy->pageSize();
    // At most 200 pages are drawn.
    for (int i = 0; i < qMin(copy->pageCount(), 200); ++i) {
        QImage img(int(pageSize.width() * scale), int(pageSize.height() * scale), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.scale(scale, scale);
        // The copy is laid out as one strip of body-high pages. Shifting up by i bodies and across
        // by the margins brings page i into place on the paper.
        p.translate(margins.left(), margins.top() - i * body.height());
        const QRectF page(0, i * body.height(), body.width(), body.height());
        copy->drawContents(&p, page);
        // Borders are clipped to the page as well, so a border from a neighbouring page cannot
        // spill over.
        p.setClipRect(page);
        drawParagraphBorders(p, copy.get(), page);
        p.end();
        auto* l = new QLabel;
        l->setPixmap(QPixmap::fromImage(img));
        l->setFrameShape(QFrame::Box);
        col->addWidget(l);
    }
    area->setWidget(pages);
    auto* box = new QVBoxLayout(&dlg);
    box->addWidget(area);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    box->addWidget(buttons);
    dlg.resize(int(pageSize.width() * scale) + 60, 700);
    dlg.exec();
}

void TframeRichView::quickPrint()
{
    QSizeF pageSize;
    QMarginsF margins;
    auto copy = pagedCopy(editor_->document(), rvPrint_->marginsRect(), &pageSize, &margins);
    PrintSetup setup;
    if (QObject* print = findChild<QObject*>(QStringLiteral("PrintSetup")))
        setup.title = print->property("Title").toString();
    if (!Printing::printDialog(action(QStringLiteral("rvActionQuickPrint1"))->text(), setup, copy->pageCount(), this))
        return;
    // the document is laid out in points, the printing seam counts 96 dpi pixels
    constexpr double pixelsPerPoint = 96.0 / 72.0;
    // Every page gets the same size, in pixels at 96 dpi.
    const QVector<QSizeF> sizes(copy->pageCount(), pageSize * pixelsPerPoint);
    const QSizeF body = copy->pageSize();
    QString error;
    const bool printed = Printing::print(setup, sizes, [&](QPainter& p, int i, double scale) {
        p.save();
        // `scale` comes from the printing side, and pixelsPerPoint turns the layout's points into
        // its pixels.
        p.scale(scale * pixelsPerPoint, scale * pixelsPerPoint);
        p.translate(margins.left(), margins.top() - i * body.height());
        const QRectF page(0, i * body.height(), body.width(), body.height());
        copy->drawContents(&p, page);
        p.setClipRect(page);
        drawParagraphBorders(p, copy.get(), page);
        p.restore();
    }, &error);
    if (!printed)
        Ui::message(action(QStringLiteral("rvActionQuickPrint1"))->text(), error, MsgIcon::Error, MsgOk, this);
}

QString kestro::rtf::decodeHtml(const QByteArray& html, const QByteArray& legacyCodePage)
{
    // A byte order mark wins. Next comes a meta charset found in the first 4096 bytes, read as
    // Latin-1. Then the legacy code page, and Latin-1 last.
    if (auto enc = QStringConverter::encodingForData(html)) {
        QStringDecoder d(*enc);
        return d(html);
    }
    static const QRegularExpression meta(
            QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = meta.match(QString::fromLatin1(html.left(4096)));
    if (m.hasMatch()) {
        QStringDecoder d(m.captured(1).toLatin1().constData());
        if (d.isValid())
            return d(html);
    }
    QStringDecoder legacy(legacyCodePage.constData());
    if (legacy.isValid())
        return legacy(html);
    return QString::fromLatin1(html);
}

namespace {

QString cssOf(const QTextCharFormat& f)
{
    QStringList css;
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        css << QStringLiteral("font-family: '%1'").arg(QString(families.first()).remove(u'\'').remove(u'"'));
    if (f.fontPointSize() > 0)
        css << QStringLiteral("font-size: %1pt").arg(f.fontPointSize());
    // DemiBold and heavier are written as bold.
    if (f.fontWeight() >= QFont::DemiBold)
        css << QStringLiteral("font-weight: bold");
    if (f.fontItalic())
        css << QStringLiteral("font-style: italic");
    QStringList decoration;
    if (f.fontUnderline())
        decoration << QStringLiteral("underline");
    if (f.fontStrikeOut())
        decoration << QStringLiteral("line-through");
    if (!decoration.isEmpty())
        css << QStringLiteral("text-decoration: ") + decoration.join(u' ');
    // Colours are written only when the format sets them.
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        css << QStringLiteral("color: ") + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        css << QStringLiteral("background-color: ") + f.background().color().name();
    return css.join(QLatin1String("; "));
}

QString alignOf(const QTextBlockFormat& f)
{
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignJustify)
        return QStringLiteral("justify");
    // Left or unset alignment gives no style attribute.
    return {};
}

} // namespace

QString TframeRichView::html(const HtmlOptions& o, QList<QImage>* pictures) const
{
    const QTextDocument* doc = editor_->document();
    QString out = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>")
            + o.title.toHtmlEscaped() + QStringLiteral("</title>\n");
    if (!o.externalCss.isEmpty())
        out += QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"") + o.externalCss.toHtmlEscaped()
                + QStringLiteral("\">\n");
    out += QStringLiteral("<style type=\"text/css\">\np { margin: 0; }\n");
    // Style rules end at the style element, whatever the text says.
    QString extra = o.extraStyles;
    // Escaping "</" keeps extra styles from closing the style element early.
    extra.replace(QLatin1String("</"), QLatin1String("<\\/"));
    if (!extra.isEmpty())
        out += extra + u'\n';
    out += QStringLiteral("</style>\n</head>\n<body>\n");
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString align = alignOf(b.blockFormat());
        out += align.isEmpty() ? QStringLiteral("<p>") : QStringLiteral("<p style=\"text-align: %1\">").arg(align);
        // A block of length 1 holds only its paragraph mark. The <br> keeps such an empty
        // paragraph at one line's height.
        if (b.length() <= 1)
            out += QStringLiteral("<br>");
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QTextCharFormat f = fr.charFormat();
            if (f.boolProperty(HiddenText))
                continue;
            if (f.isImageFormat()) {
                const QString name = f.toImageFormat().name();
                // Each picture character gives its own img element. Its number is the picture's
                // 1-based index in `pictures` after it is appended, and `pictures` must not be
                // null when the document holds pictures.
                for (int i = 0; i < fr.length(); ++i) {
                    QImage image = doc->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
                    if (image.isNull())
                        continue;
                    pictures->append(image);
                    out += QStringLiteral("<img src=\"%1%2.png\" width=\"%3\" height=\"%4\" alt=\"%5\">")
                                   .arg(o.imagesPrefix.toHtmlEscaped())
                                   .arg(pictures->size())
                                   .arg(image.width())
                                   .arg(image.height())
                                   .arg(f.stringProperty(PictureName).toHtmlEscaped());
                }
                continue;
            }
            QString text = fr.text().toHtmlEscaped();
            text.replace(QChar::LineSeparator, QLatin1String("<br>"));
            // Tabs are written as character references.
            text.replace(u'\t', QLatin1String("&#9;"));
            const QString css = cssOf(f);
            QString run = css.isEmpty() ? text : QStringLiteral("<span style=\"%1\">%2</span>").arg(css.toHtmlEscaped(), text);
            // Links wrap the styled span, and only links with a non-empty target are written.
            if (f.isAnchor() && !f.anchorHref().isEmpty())
                run = QStringLiteral("<a href=\"%1\">%2</a>").arg(f.anchorHref().toHtmlEscaped(), run);
            out += run;
        }
        out += QStringLiteral("</p>\n");
    }
    return out + QStringLiteral("</body>\n</html>\n");
}
