#include "TframeRichView.h"
#include "PlainText.h"
#include "RichViewParts_p.h"
#include "RichViewTexts.h"
#include "RtfDocument.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include "platform/core/Printing.h"
#include "platform/core/Ui.h"
#include "CodePages.h"

#include <QStringDecoder>

#include <QAction>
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
    if (ext == QLatin1String("rtf") || isRtf(data)) {
        loadRtf(doc, data);
    } else if (ext == QLatin1String("htm") || ext == QLatin1String("html")) {
        doc->clear();
        static_cast<RichHtmlImporter*>(findChild<QObject*>(QStringLiteral("HtmlImporter")))
                ->import(data, QFileInfo(path).absolutePath());
    } else {
        setPlainText(doc, decodeText(data, language() == QLatin1String("Russian") ? 1251 : 1252));
    }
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
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
            Ui::message(uiText("Error"),
                    uiText("CannotWrite") + u'\r' + path, MsgIcon::Error, MsgOk, this);
        return;
    }
    setPrintTitle(path);
}

void TframeRichView::pageSetup()
{
    DocumentInfo* info = DocumentInfo::of(editor_->document());
    auto mm = [](int tw) { return QString::number(qRound(tw / 56.6929)); };
    QString value = mm(info->page.marginLeft) + u',' + mm(info->page.marginRight) + u',' + mm(info->page.marginTop)
            + u',' + mm(info->page.marginBottom);
    if (!Ui::inputQuery(action(QStringLiteral("rvActionPageSetup1"))->text(),
                        uiText("Margins"), value, this))
        return;
    const QStringList parts = value.split(u',');
    if (parts.size() != 4)
        return;
    int tw[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const double v = parts[i].trimmed().toDouble(&ok);
        if (!ok || v < 0 || v > 200)
            return;
        tw[i] = qRound(v * 56.6929);
    }
    info->page.marginLeft = tw[0];
    info->page.marginRight = tw[1];
    info->page.marginTop = tw[2];
    info->page.marginBottom = tw[3];
    info->pageSet = true;
}

namespace {

// Lays the document out on pages of its page set-up, in points.
std::unique_ptr<QTextDocument> pagedCopy(const QTextDocument* doc, QSizeF* pageSize, QMarginsF* margins)
{
    PageSetup page;
    if (const DocumentInfo* info = DocumentInfo::find(doc))
        page = info->page;
    double w = page.paperWidth / 20.0, h = page.paperHeight / 20.0;
    if (page.landscape && w < h)
        std::swap(w, h);
    *pageSize = QSizeF(w, h);
    *margins = QMarginsF(page.marginLeft / 20.0, page.marginTop / 20.0, page.marginRight / 20.0,
                         page.marginBottom / 20.0);
    std::unique_ptr<QTextDocument> copy(doc->clone());
    copy->setPageSize(QSizeF(qMax(72.0, w - margins->left() - margins->right()),
                             qMax(72.0, h - margins->top() - margins->bottom())));
    return copy;
}

} // namespace

void TframeRichView::printPreview()
{
    QSizeF pageSize;
    QMarginsF margins;
    auto copy = pagedCopy(editor_->document(), &pageSize, &margins);
    QDialog dlg(this);
    dlg.setWindowTitle(action(QStringLiteral("rvActionPrintPreview1"))->text());
    auto* area = new QScrollArea(&dlg);
    auto* pages = new QWidget;
    auto* col = new QVBoxLayout(pages);
    const double scale = 0.8;
    const QSizeF body = copy->pageSize();
    for (int i = 0; i < qMin(copy->pageCount(), 200); ++i) {
        QImage img(int(pageSize.width() * scale), int(pageSize.height() * scale), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.scale(scale, scale);
        p.translate(margins.left(), margins.top() - i * body.height());
        copy->drawContents(&p, QRectF(0, i * body.height(), body.width(), body.height()));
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
    auto copy = pagedCopy(editor_->document(), &pageSize, &margins);
    PrintSetup setup;
    if (QObject* print = findChild<QObject*>(QStringLiteral("PrintSetup")))
        setup.title = print->property("Title").toString();
    if (!Ui::printDialog(action(QStringLiteral("rvActionQuickPrint1"))->text(), setup, copy->pageCount(), this))
        return;
    // the document is laid out in points, the printing seam counts 96 dpi pixels
    constexpr double pixelsPerPoint = 96.0 / 72.0;
    const QVector<QSizeF> sizes(copy->pageCount(), pageSize * pixelsPerPoint);
    const QSizeF body = copy->pageSize();
    QString error;
    const bool printed = Printing::print(setup, sizes, [&](QPainter& p, int i, double scale) {
        p.save();
        p.scale(scale * pixelsPerPoint, scale * pixelsPerPoint);
        p.translate(margins.left(), margins.top() - i * body.height());
        copy->drawContents(&p, QRectF(0, i * body.height(), body.width(), body.height()));
        p.restore();
    }, &error);
    if (!printed)
        Ui::message(action(QStringLiteral("rvActionQuickPrint1"))->text(), error, MsgIcon::Error, MsgOk, this);
}
