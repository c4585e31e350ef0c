// Drawing prepared pages, and the outputs built on it: PDF, images, HTML,
// printing and the preview window.

#include "platform/report/Report.h"

#include "platform/ui/Printing.h"
#include "platform/ui/SaveDialog.h"
#include "platform/ui/Ui.h"
#include "platform/lazy/LazyLibrary.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <qpdf/qpdf-c.h>
#include <tiffio.h>

namespace kestro::report {

namespace {

// Function pointers for the libtiff calls the TIFF writer needs, typed from libtiff's own
// declarations so each call is checked against them; all stay null until the library loads.
struct Tiff {
    decltype(&TIFFOpen) open = nullptr;
    decltype(&TIFFSetField) setField = nullptr;
    decltype(&TIFFWriteScanline) writeScanline = nullptr;
    decltype(&TIFFWriteDirectory) writeDirectory = nullptr;
    decltype(&TIFFClose) close = nullptr;
};

// Null when libtiff cannot be loaded.
const Tiff* tiff()
{
    // Both statics are built once, on the first call; api is declared first, so its fields exist
    // before the library is given them to fill.
    static Tiff api;
    static LazyLibrary library("tiff", KESTRO_TIFF_SONAME,
                               {LazyLibrary::symbol("TIFFOpen", api.open), LazyLibrary::symbol("TIFFSetField", api.setField),
                                LazyLibrary::symbol("TIFFWriteScanline", api.writeScanline),
                                LazyLibrary::symbol("TIFFWriteDirectory", api.writeDirectory), LazyLibrary::symbol("TIFFClose", api.close)});
    // Every call asks load() again and hands out the same api; callers test for null before using
    // any pointer.
    return library.load() ? &api : nullptr;
}

// Pointers for the qpdf C calls protectPdf makes, filled the same way as the libtiff ones.
struct Qpdf {
    decltype(&qpdf_init) init = nullptr;
    decltype(&qpdf_cleanup) cleanup = nullptr;
    decltype(&qpdf_read) read = nullptr;
    decltype(&qpdf_init_write) initWrite = nullptr;
    decltype(&qpdf_set_r6_encryption_parameters2) setR6Encryption = nullptr;
    decltype(&qpdf_write) write = nullptr;
    decltype(&qpdf_get_error) error = nullptr;
    decltype(&qpdf_get_error_full_text) errorText = nullptr;
};

// Null (and `error` says why) when libqpdf cannot be loaded.
const Qpdf* qpdf(QString* error)
{
    static Qpdf api;
    static LazyLibrary library("qpdf", KESTRO_QPDF_SONAME,
                               {LazyLibrary::symbol("qpdf_init", api.init), LazyLibrary::symbol("qpdf_cleanup", api.cleanup),
                                LazyLibrary::symbol("qpdf_read", api.read), LazyLibrary::symbol("qpdf_init_write", api.initWrite),
                                LazyLibrary::symbol("qpdf_set_r6_encryption_parameters2", api.setR6Encryption),
                                LazyLibrary::symbol("qpdf_write", api.write), LazyLibrary::symbol("qpdf_get_error", api.error),
                                LazyLibrary::symbol("qpdf_get_error_full_text", api.errorText)});
    // `error` is written only on failure, so callers must pass a valid pointer but may ignore it
    // on success.
    if (library.load()) return &api;
    *error = library.errorText();
    return nullptr;
}

// Writes `in` to `out` encrypted with AES-256 (revision 6), every right
// granted, metadata encrypted too; false and `error` when that fails.
bool protectPdf(const Qpdf& api, const QString& in, const QString& out, const QString& user, const QString& owner, QString* error)
{
    // qpdf takes file names as local 8-bit bytes and the passwords as UTF-8; the byte arrays live
    // until the end of the function, beyond every call that reads them.
    const QByteArray inName = QFile::encodeName(in), outName = QFile::encodeName(out);
    const QByteArray userPassword = user.toUtf8(), ownerPassword = owner.toUtf8();
    // The qpdf handle is released by cleanup on both the success and failure paths, after its
    // error text has been read.
    qpdf_data q = api.init();
    // The output is opened only when reading succeeded, since && stops at the first call whose
    // result has the QPDF_ERRORS bit set.
    bool ok = !(api.read(q, inName.constData(), nullptr) & QPDF_ERRORS) && !(api.initWrite(q, outName.constData()) & QPDF_ERRORS);
    if (ok) {
        // Encryption is set between initWrite and write; passing user before owner matches the
        // order this function receives them in.
        api.setR6Encryption(q, userPassword.constData(), ownerPassword.constData(), QPDF_TRUE, QPDF_TRUE, QPDF_TRUE, QPDF_TRUE,
                            QPDF_TRUE, QPDF_TRUE, qpdf_r3p_full, QPDF_TRUE);
        ok = !(api.write(q) & QPDF_ERRORS);
    }
    if (!ok) {
        // A failure without an error object still gives a message, so callers always have text to
        // show.
        const qpdf_error e = api.error(q);
        *error = e ? QString::fromUtf8(api.errorText(q, e)) : QStringLiteral("cannot write");
    }
    api.cleanup(&q);
    return ok;
}

// frameTyp is a bit set of sides: 1 left, 2 right, 4 top, 8 bottom; 15 draws all four, 5 draws
// left and top, 0 draws nothing.
void drawFrame(QPainter& p, const PreparedItem& it)
{
    if (!it.frameTyp) return;
    // The brush is cleared so that no fill left over from an earlier item is used by what this
    // painter draws next.
    p.setPen(QPen(it.frameColor, it.frameWidth));
    p.setBrush(Qt::NoBrush);
    const QRectF& r = it.rect;
    if (it.frameTyp & 1) p.drawLine(r.topLeft(), r.bottomLeft());
    if (it.frameTyp & 2) p.drawLine(r.topRight(), r.bottomRight());
    if (it.frameTyp & 4) p.drawLine(r.topLeft(), r.topRight());
    if (it.frameTyp & 8) p.drawLine(r.bottomLeft(), r.bottomRight());
}

// Draws one prepared item in page pixels; the caller has already scaled the painter, so the same
// code serves preview, print, PDF and images.
void drawItem(QPainter& p, const PreparedItem& it)
{
    const QRectF& r = it.rect;
    switch (it.kind) {
    case PreparedItem::Text: {
        // Fill, then frame, then content, so the text lies on top of both.
        if (it.fill.isValid()) p.fillRect(r, it.fill);
        drawFrame(p, it);
        // Rich text keeps a fixed inset of 2 px at the sides and 1 px at top and bottom, which
        // matches the text width the preparer gave the document.
        if (it.document) {
            p.save();
            p.translate(r.topLeft() + QPointF(2, 1));
            it.document->drawContents(&p, QRectF(0, 0, r.width() - 4, r.height() - 2));
            p.restore();
            break;
        }
        if (it.text.isEmpty()) break;
        p.setFont(it.font);
        p.setPen(it.color);
        // Alignment codes as the preparer sets them: horizontal 0 left, 1 right, 2 centre, 3
        // justified; vertical 0 top, 1 bottom, 2 centre.
        int flags = it.hAlign == 1 ? Qt::AlignRight : it.hAlign == 2 ? Qt::AlignHCenter : it.hAlign == 3 ? Qt::AlignJustify : Qt::AlignLeft;
        flags |= it.vAlign == 1 ? Qt::AlignBottom : it.vAlign == 2 ? Qt::AlignVCenter : Qt::AlignTop;
        if (it.wordWrap) flags |= Qt::TextWordWrap;
        // The gaps shrink the text box on both sides: a 100 px wide item with gapX 2 leaves 96 px
        // for the text.
        p.drawText(r.adjusted(it.gapX, it.gapY, -it.gapX, -it.gapY), flags, it.text);
        break;
    }
    case PreparedItem::Line:
        p.setPen(QPen(it.frameColor, it.frameWidth));
        // A line runs along the rect's diagonal, so a horizontal line is a rect of zero height and
        // a vertical one a rect of zero width.
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    case PreparedItem::Rect:
    case PreparedItem::RoundRect:
    case PreparedItem::Ellipse:
    case PreparedItem::Triangle: {
        // Any side bit gives the whole outline; shapes do not draw single sides.
        p.setPen(it.frameTyp ? QPen(it.frameColor, it.frameWidth) : QPen(Qt::NoPen));
        p.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
        // Corner radii are an eighth of each side: an 80 x 40 rect gets 10 x 5 px corners.
        if (it.kind == PreparedItem::Rect) p.drawRect(r);
        else if (it.kind == PreparedItem::RoundRect) p.drawRoundedRect(r, r.width() / 8, r.height() / 8);
        else if (it.kind == PreparedItem::Ellipse) p.drawEllipse(r);
        else p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()}));
        // Only this branch sets a brush, so it puts it back to none for the next item.
        p.setBrush(Qt::NoBrush);
        break;
    }
    case PreparedItem::Picture:
        if (it.fill.isValid()) p.fillRect(r, it.fill);
        if (!it.image.isNull()) {
            QRectF target = r;
            // Three placements: unstretched at the image's own pixel size, stretched with aspect
            // kept scaled to fit and pinned to the top-left (200 x 100 into 50 x 50 gives 50 x
            // 25), otherwise stretched to fill the rect.
            if (!it.stretch) {
                target = QRectF(r.topLeft(), QSizeF(it.image.size()));
            } else if (it.keepAspect) {
                QSizeF s = QSizeF(it.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                target = QRectF(r.topLeft(), s);
            }
            // The clip keeps an oversized unstretched image inside its rect; save and restore stop
            // the clip from reaching later items.
            p.save();
            p.setClipRect(r);
            p.drawImage(target, it.image);
            p.restore();
        }
        drawFrame(p, it);
        break;
    case PreparedItem::CheckBox:
        drawFrame(p, it);
        if (it.checked) {
            // The tick's pen is an eighth of the box width but never under 1 px; its two strokes
            // go from 20 % across at mid-height down to 40 % across at 80 % height, then up to 80
            // % across at 20 % height.
            p.setPen(QPen(it.color, std::max(1.0, r.width() / 8)));
            p.drawLine(QPointF(r.left() + r.width() * 0.2, r.center().y()), QPointF(r.left() + r.width() * 0.4, r.bottom() - r.height() * 0.2));
            p.drawLine(QPointF(r.left() + r.width() * 0.4, r.bottom() - r.height() * 0.2), QPointF(r.right() - r.width() * 0.2, r.top() + r.height() * 0.2));
        }
        break;
    case PreparedItem::Drawing:
        if (it.view) {
            // the object draws in design pixels from its own Left/Top
            const QTransform t = p.transform();
            p.save();
            // Only the scale and translation parts of the current transform are passed on; the
            // view is then drawn in device pixels.
            p.resetTransform();
            const QPointF o = t.map(r.topLeft());
            // The offsets are chosen so that Left times the scale plus the offset lands on the
            // item's corner: at scale 2 with the corner mapped to (200, 100) and Left 10, Top 5,
            // the offsets are 180 and 90.
            it.view->Draw(p, t.m11(), t.m22(), o.x() - it.view->Left * t.m11(), o.y() - it.view->Top * t.m22());
            p.restore();
        } else if (it.drawing) {
            // A recorded drawing starts at its own origin, so it is moved to the item's corner.
            p.save();
            p.translate(r.topLeft());
            p.drawPicture(0, 0, *it.drawing);
            p.restore();
        }
        break;
    }
}

// Inserts the number before the suffix: "out/report.png" with 3 becomes "out/report.3.png".
QString numbered(const QString& file, int n)
{
    const QFileInfo fi(file);
    const QString base = fi.path() + u'/' + fi.completeBaseName();
    return QStringLiteral("%1.%2.%3").arg(base).arg(n).arg(fi.suffix());
}

// Renders one page to a white bitmap at the given resolution.
QImage pageImage(const TfrxReport& r, int i, int dpi)
{
    const PreparedPage& pg = r.preparedPages()[i];
    // Page sizes are in 96 dpi pixels, so the scale is dpi / 96: an A4 page of 793.7 px becomes
    // 2481 px wide at 300 dpi, rounded up.
    const double scale = dpi / 96.0;
    QImage img(QSize(int(std::ceil(pg.size.width() * scale)), int(std::ceil(pg.size.height() * scale))), QImage::Format_RGB32);
    // 300 dpi is stored as 11811 dots per metre, so saved files carry their resolution.
    img.setDotsPerMeterX(int(dpi / 0.0254));
    img.setDotsPerMeterY(int(dpi / 0.0254));
    // A new QImage holds no defined pixels; white is the paper colour.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    r.renderPage(p, i, scale);
    return img;
}

bool writeTiff(const QString& file, const QVector<QImage>& images, int dpi)
{
    const Tiff* api = tiff();
    if (!api) return false;
    TIFF* t = api->open(QFile::encodeName(file).constData(), "w");
    if (!t) return false;
    bool ok = true;
    for (int n = 0; n < images.size() && ok; ++n) {
        const QImage img = images[n].convertToFormat(QImage::Format_RGB888);
        api->setField(t, TIFFTAG_IMAGEWIDTH, uint32_t(img.width()));
        api->setField(t, TIFFTAG_IMAGELENGTH, uint32_t(img.height()));
        api->setField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        api->setField(t, TIFFTAG_BITSPERSAMPLE, 8);
        api->setField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        api->setField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        api->setField(t, TIFFTAG_COMPRESSION, COMPRESSION_DEFLATE);
        // Rows per strip and deflate are fixed; the resolution tags use the same dpi as the
        // rendering.
        api->setField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
        api->setField(t, TIFFTAG_XRESOLUTION, float(dpi));
        api->setField(t, TIFFTAG_YRESOLUTION, float(dpi));
        api->setField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        api->setField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // Pages are counted from 0, with the page total as the second value.
        api->setField(t, TIFFTAG_PAGENUMBER, uint16_t(n), uint16_t(images.size()));
        // Writing stops at the first row that fails; libtiff reports failure with a negative
        // result.
        for (int y = 0; y < img.height() && ok; ++y)
            ok = api->writeScanline(t, const_cast<uchar*>(img.constScanLine(y)), uint32_t(y), 0) >= 0;
        // Each image ends its own directory, which makes one page of a multi-page file.
        ok = ok && api->writeDirectory(t);
    }
    // The handle is closed on both paths; on failure the partly written file is left as it is.
    api->close(t);
    return ok;
}

} // namespace

// An index out of range draws nothing; save and restore leave the caller's painter as it was, so
// pages can be drawn one after another.
void TfrxReport::renderPage(QPainter& p, int index, double scale) const
{
    if (index < 0 || index >= pages_.size()) return;
    p.save();
    p.scale(scale, scale);
    for (const PreparedItem& it : pages_[index].items) drawItem(p, it);
    p.restore();
}

bool TfrxReport::exportPdf(const QString& file, const QString& ownerPassword, const QString& userPassword)
{
    // Passwords switch between two routes: without them the PDF goes straight to `file`, with
    // either one it is written plain to a temporary file and qpdf writes the encrypted result to
    // `file`.
    const bool protect = !ownerPassword.isEmpty() || !userPassword.isEmpty();
    QString why;
    // the library first: without it no plain copy is made at all
    const Qpdf* protector = protect ? qpdf(&why) : nullptr;
    // Checking the library first means a failure leaves no unencrypted copy and no output behind.
    if (protect && !protector) {
        error_ = QStringLiteral("%1: %2").arg(file, why);
        return false;
    }
    // The temporary copy is removed when `plain` goes out of scope, on every return path.
    QTemporaryFile plain(QFileInfo(file).absolutePath() + QStringLiteral("/.pdf-XXXXXX"));
    QString target = file;
    if (protect) {
        // Opening creates the temporary file, which gives it the name that the PDF writer then
        // writes to.
        if (!plain.open()) {
            error_ = QStringLiteral("%1: cannot write").arg(file);
            return false;
        }
        target = plain.fileName();
    }
    {
        // The writer lives only in this block, so the plain PDF is finished and closed before qpdf
        // reads it.
        QPdfWriter w(target);
        w.setCreator(QStringLiteral("Kestro"));
        // At 1200 dpi each 96 dpi page pixel is 12.5 device units, the scale given to renderPage
        // below.
        w.setResolution(1200);
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Page sizes go from page pixels to millimetres: 793.7 px × 25.4 / 96 = 210 mm; a report
        // with no pages yields one blank A4 page.
        if (pages_.isEmpty()) w.setPageSize(QPageSize(QPageSize::A4));
        else w.setPageSize(QPageSize(pages_[0].size * (25.4 / 96), QPageSize::Millimeter));
        QPainter p;
        if (!p.begin(&w)) {
            error_ = QStringLiteral("%1: cannot write").arg(file);
            return false;
        }
        for (int i = 0; i < pages_.size(); ++i) {
            // Every page after the first sets its own size before newPage, because a new page
            // takes the size set at that moment.
            if (i) {
                w.setPageSize(QPageSize(pages_[i].size * (25.4 / 96), QPageSize::Millimeter));
                w.newPage();
            }
            renderPage(p, i, 1200 / 96.0);
            // Progress reports the number of pages done so far, from 1.
            if (onProgress) onProgress(i + 1);
        }
        p.end();
    }
    if (!protect) return true;
    // The plain copy is the input and `file` the output; the user password goes before the owner
    // password, as protectPdf expects.
    if (!protectPdf(*protector, target, file, userPassword, ownerPassword, &why)) {
        error_ = QStringLiteral("%1: %2").arg(file, why);
        return false;
    }
    return true;
}

bool TfrxReport::exportImages(const QString& file, const QByteArray& format, int dpi, bool separateFiles)
{
    // Resolutions are held between 10 and 1200 dpi, so 0 becomes 10 and 4800 becomes 1200.
    dpi = std::clamp(dpi, 10, 1200);
    // Any format starting with TIF in any case, such as "tif" or "Tiff", goes to the libtiff
    // writer instead of QImage.
    const bool tiff = format.toUpper().startsWith("TIF");
    // fail returns false so that `write || fail(name)` both records the error and gives the
    // result.
    auto fail = [&](const QString& f) {
        error_ = QStringLiteral("%1: cannot write").arg(f);
        return false;
    };
    // A single TIFF file holds every page as its own image, so all pages are rendered into memory
    // before anything is written.
    if (tiff && !separateFiles) {
        QVector<QImage> images;
        for (int i = 0; i < pages_.size(); ++i) {
            images.append(pageImage(*this, i, dpi));
            if (onProgress) onProgress(i + 1);
        }
        return writeTiff(file, images, dpi) || fail(file);
    }
    if (separateFiles) {
        for (int i = 0; i < pages_.size(); ++i) {
            // Files are numbered from 1 in page order.
            const QString f = numbered(file, i + 1);
            const QImage img = pageImage(*this, i, dpi);
            // The first file that cannot be written stops the export; files already written stay.
            if (!(tiff ? writeTiff(f, {img}, dpi) : img.save(f, format.constData()))) return fail(f);
            if (onProgress) onProgress(i + 1);
        }
        return true;
    }
    // one picture: the pages one below the other
    QVector<QImage> images;
    // The combined picture is as wide as the widest page and as tall as all pages together: pages
    // of 800 × 1100 and 1100 × 800 give 1100 × 1900, with white to the right of the narrower page.
    int w = 0, h = 0;
    for (int i = 0; i < pages_.size(); ++i) {
        images.append(pageImage(*this, i, dpi));
        w = std::max(w, images.last().width());
        h += images.last().height();
        if (onProgress) onProgress(i + 1);
    }
    // With no pages there is nothing to save, and this counts as a failure.
    if (images.isEmpty()) return fail(file);
    QImage all(w, h, QImage::Format_RGB32);
    all.fill(Qt::white);
    QPainter p(&all);
    int y = 0;
    for (const QImage& img : images) {
        p.drawImage(0, y, img);
        y += img.height();
    }
    p.end();
    return all.save(file, format.constData()) || fail(file);
}

// Text items become positioned div elements; every other item is drawn into a PNG file beside the
// HTML and placed with an img element.
bool TfrxReport::exportHtml(const QString& file)
{
    const QFileInfo fi(file);
    // The report's own name; an output written under a generated name says nothing.
    QString title = root_->attr(QStringLiteral("ReportOptions.Name"));
    // The title falls back from the report option to the loaded file's base name, then to the
    // output's base name.
    if (title.isEmpty()) title = QFileInfo(fileName_).completeBaseName();
    if (title.isEmpty()) title = fi.completeBaseName();
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                                  "<body style=\"background:#ccc\">\n").arg(title.toHtmlEscaped());
    int pictures = 0;
    // Lengths keep one decimal: 12.345 becomes "12.3px".
    auto px = [](double v) { return QString::number(v, 'f', 1) + QStringLiteral("px"); };
    // Colours are written as #rrggbb; any alpha is dropped.
    auto css = [](const QColor& c) { return c.name(); };
    for (int i = 0; i < pages_.size(); ++i) {
        const PreparedPage& pg = pages_[i];
        // Each page is a relative box, so the items' absolute positions are measured from its
        // corner in page pixels.
        html += QStringLiteral("<div class=\"page\" style=\"position:relative;background:#fff;margin:8px auto;width:%1;height:%2\">\n")
                    .arg(px(pg.size.width()), px(pg.size.height()));
        for (const PreparedItem& it : pg.items) {
            QString style = QStringLiteral("position:absolute;left:%1;top:%2;width:%3;height:%4;")
                                .arg(px(it.rect.left()), px(it.rect.top()), px(it.rect.width()), px(it.rect.height()));
            if (it.kind == PreparedItem::Text) {
                if (it.fill.isValid()) style += QStringLiteral("background:%1;").arg(css(it.fill));
                // One border text serves every side that frameTyp selects, using the same bits as
                // drawFrame.
                const QString border = QStringLiteral("%1 solid %2;").arg(px(it.frameWidth), css(it.frameColor));
                if (it.frameTyp & 1) style += QStringLiteral("border-left:") + border;
                if (it.frameTyp & 2) style += QStringLiteral("border-right:") + border;
                if (it.frameTyp & 4) style += QStringLiteral("border-top:") + border;
                if (it.frameTyp & 8) style += QStringLiteral("border-bottom:") + border;
                // padding takes gapY then gapX, matching the inset drawItem gives the text;
                // border-box keeps the frame and padding inside the item's width and height.
                style += QStringLiteral("box-sizing:border-box;padding:%1 %2;font-family:'%3';font-size:%4;color:%5;text-align:%6;overflow:hidden;")
                             .arg(px(it.gapY), px(it.gapX), it.font.family(), QString::number(it.font.pixelSize()) + QStringLiteral("px"), css(it.color),
                                  it.hAlign == 1 ? QStringLiteral("right") : it.hAlign == 2 ? QStringLiteral("center")
                                  : it.hAlign == 3 ? QStringLiteral("justify") : QStringLiteral("left"));
                if (it.font.bold()) style += QStringLiteral("font-weight:bold;");
                if (it.font.italic()) style += QStringLiteral("font-style:italic;");
                // Without word wrap the text stays on one line, as it does when drawn.
                if (!it.wordWrap) style += QStringLiteral("white-space:nowrap;");
                // Escaping comes before the line breaks are added, so the inserted br tags stay
                // markup.
                QString text = it.text.toHtmlEscaped();
                text.replace(u'\n', QStringLiteral("<br>"));
                html += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, text);
                continue;
            }
            // everything drawn becomes a PNG picture beside the page
            const QSize size(std::max(1, int(std::ceil(it.rect.width()))) + 2, std::max(1, int(std::ceil(it.rect.height()))) + 2);
            // The picture is the item's size rounded up, at least 1 px, plus 1 px of room on every
            // side for strokes on the edges: a 10.2 × 5 item gives 13 × 7.
            QImage img(size, QImage::Format_ARGB32);
            img.fill(Qt::transparent);
            {
                QPainter p(&img);
                p.setRenderHint(QPainter::Antialiasing);
                // The item is copied, so moving it to (1, 1) leaves the prepared page unchanged.
                PreparedItem local = it;
                local.rect.moveTo(1, 1);
                drawItem(p, local);
            }
            // The counter runs across all pages, so names such as "out.1.png", "out.2.png" never
            // repeat within one export.
            const QString name = QStringLiteral("%1.%2.png").arg(fi.completeBaseName()).arg(++pictures);
            // A picture that cannot be written ends the export before any HTML is written.
            if (!img.save(fi.path() + u'/' + name, "PNG")) {
                error_ = QStringLiteral("%1: cannot write").arg(name);
                return false;
            }
            // The image goes 1 px up and left, which undoes the 1 px margin it was drawn with.
            html += QStringLiteral("<img src=\"%1\" style=\"position:absolute;left:%2;top:%3\" alt=\"\">\n")
                        .arg(name.toHtmlEscaped(), px(it.rect.left() - 1), px(it.rect.top() - 1));
        }
        html += QStringLiteral("</div>\n");
        if (onProgress) onProgress(i + 1);
    }
    html += QStringLiteral("</body></html>\n");
    // QSaveFile writes to a temporary file and replaces `file` only on commit, so a failed write
    // leaves any earlier file intact.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(html.toUtf8()) < 0 || !f.commit()) {
        error_ = QStringLiteral("%1: cannot write").arg(file);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- printing

void Printing::setTestDirectory(const QString& dir) { kestro::Printing::setTestDirectory(dir); }

QString Printing::testDirectory() { return kestro::Printing::testDirectory(); }

bool Printing::print(const QString& printer, int copies, const QVector<QSizeF>& pageSizes, const PagePainter& paint,
                     bool showDialog, QString* error)
{
    PrintSetup setup{printer, copies};
    // Cancelling the dialog returns false without writing to `error`.
    if (showDialog && !kestro::Printing::printDialog(QStringLiteral("Print"), setup, int(pageSizes.size())))
        return false;
    return kestro::Printing::print(setup, pageSizes, paint, error);
}

// Prepares first only when no pages exist, so printing after preview uses the same pages.
bool TfrxReport::Print(const QString& printer, int copies, bool showDialog)
{
    if (pages_.isEmpty() && !PrepareReport()) return false;
    QVector<QSizeF> sizes;
    for (const auto& pg : pages_) sizes << pg.size;
    QString err;
    // The printing code picks the scale for each page and calls back with the page index.
    const bool ok = Printing::print(printer, copies, sizes, [this](QPainter& p, int i, double s) { renderPage(p, i, s); },
                                    showDialog, &err);
    // A cancelled dialog leaves `err` empty, so error_ becomes empty too; the preview's Print
    // button relies on this to show no message.
    if (!ok) error_ = err;
    return ok;
}

// ---------------------------------------------------------------- preview

bool TfrxReport::ShowReport()
{
    // Always prepares again, even when pages already exist.
    if (!PrepareReport()) return false;
    ShowPreparedReport();
    return true;
}

// Widgets belong to the dialog; the lambdas capture locals by reference, which holds because the
// dialog runs and closes inside this call.
void TfrxReport::ShowPreparedReport()
{
    QDialog dlg;
    dlg.setWindowTitle(root_->attr(QStringLiteral("ReportOptions.Name"), QStringLiteral("Preview")));
    dlg.resize(900, 700);
    auto* layout = new QVBoxLayout(&dlg);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    auto* area = new QScrollArea(&dlg);
    // The label fills the scroll area when it is the smaller of the two, so the page stays
    // centred.
    auto* view = new QLabel;
    view->setAlignment(Qt::AlignCenter);
    area->setWidget(view);
    area->setWidgetResizable(true);
    area->setAlignment(Qt::AlignCenter);
    layout->addWidget(area);
    int page = 0;
    // The zoom starts from PreviewOptions.Zoom, or 1 when it is missing.
    double zoom = root_->number(QStringLiteral("PreviewOptions.Zoom"), 1);
    auto* status = new QLabel;
    auto show = [&]() {
        // With no pages the view stays blank, even though page may then be -1 after Next.
        if (pages_.isEmpty()) return;
        const PreparedPage& pg = pages_[page];
        // Unlike pageImage, the size is truncated rather than rounded up.
        QImage img(QSize(int(pg.size.width() * zoom), int(pg.size.height() * zoom)), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        renderPage(p, page, zoom);
        p.end();
        view->setPixmap(QPixmap::fromImage(img));
        status->setText(QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages_.size()));
    };
    // PreviewOptions.Buttons lists the buttons shown; empty shows them all.
    const QString buttons = root_->attr(QStringLiteral("PreviewOptions.Buttons"));
    auto add = [&](const QString& key, const QString& text, auto fn) {
        // Keys are matched as substrings, ignoring case: "pbPrint,pbClose" shows only Print and
        // Close, and one key can govern several buttons.
        if (!buttons.isEmpty() && !buttons.contains(key, Qt::CaseInsensitive)) return;
        auto* b = new QPushButton(text, &dlg);
        b->setObjectName(key);
        // The dialog is the connection's context, so the connection ends with it.
        QObject::connect(b, &QPushButton::clicked, &dlg, fn);
        bar->addWidget(b);
    };
    add(QStringLiteral("pbPrint"), QStringLiteral("Print"), [&] {
        // Only a real failure shows a message; a cancelled print dialog leaves error_ empty.
        if (!Print(root_->attr(QStringLiteral("PrintOptions.Printer")), 1, true) && !error_.isEmpty())
            Ui::message(QStringLiteral("Print"), error_, MsgIcon::Error, MsgOk, &dlg);
    });
    add(QStringLiteral("pbExport"), QStringLiteral("Export PDF"), [&] {
        const QString f = saveFileNameWithExtension(QStringLiteral("Export"), {}, QStringLiteral("PDF files (*.pdf)"), &dlg);
        if (!f.isEmpty() && !exportPdf(f)) Ui::message(QStringLiteral("Export"), error_, MsgIcon::Error);
    });
    // Zoom moves in steps of 1.25 between 0.25 and 4: 1 becomes 1.25, then 1.5625.
    add(QStringLiteral("pbZoom"), QStringLiteral("Zoom in"), [&] { zoom = std::min(4.0, zoom * 1.25); show(); });
    add(QStringLiteral("pbZoom"), QStringLiteral("Zoom out"), [&] { zoom = std::max(0.25, zoom / 1.25); show(); });
    add(QStringLiteral("pbNavigator"), QStringLiteral("First"), [&] { page = 0; show(); });
    add(QStringLiteral("pbNavigator"), QStringLiteral("Previous"), [&] { page = std::max(0, page - 1); show(); });
    // Next stops at the last page; with no pages it gives -1, which show ignores.
    add(QStringLiteral("pbNavigator"), QStringLiteral("Next"), [&] { page = std::min(int(pages_.size()) - 1, page + 1); show(); });
    add(QStringLiteral("pbNavigator"), QStringLiteral("Last"), [&] { page = std::max(0, int(pages_.size()) - 1); show(); });
    add(QStringLiteral("pbClose"), QStringLiteral("Close"), [&] { dlg.accept(); });
    bar->addStretch();
    bar->addWidget(status);
    // The first page is drawn before the dialog opens.
    show();
    Ui::exec(dlg);
}

} // namespace kestro::report
