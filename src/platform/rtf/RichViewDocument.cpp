/*
 * Implements TframeRichView's script-facing document members: building by appending, reading and
 * writing RTF, text and HTML, searching, inserting at the caret and the clipboard. Appends go
 * through addCursor, which opens one edit block at the end of the document and freezes the
 * viewport. settle closes that block, either queued back in the event loop or first thing in other
 * members. format() restyles runs if text styles changed and then unfreezes the view. Each
 * appended run carries its TextStyleNo so format() can give it the style's current form.
 */
#include "TframeRichView.h"
#include "RichViewItems.h"
#include "RichViewParts_p.h"
#include "RtfDocument.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

// The document as scripts build, read and write it.

using namespace kestro;
using namespace kestro::rtf;

namespace {

// The style number rides on the run's format, and format() later reads it to restyle the run.
QTextCharFormat styled(const QTextCharFormat& f, int styleNo)
{
    QTextCharFormat out = f;
    out.setProperty(TextStyleNo, styleNo);
    return out;
}

} // namespace

QObject* TframeRichView::editorObject() const
{
    return editor_;
}

// The view shows additions only at format(); the document changes at once.
void TframeRichView::freezeView()
{
    // The frozen picture of the viewport stays until format() clears it. Repeated calls keep the
    // first grab.
    if (frozen_)
        return;
    frozenView_ = editor_->viewport()->grab();
    frozen_ = true;
    editor_->viewport()->setUpdatesEnabled(false);
}

// Ends the adding members' edit block, so others see a settled document.
void TframeRichView::settle() const
{
    if (!adding_)
        return;
    adding_ = false;
    // Ending the block lets the layout and undo history take in the whole run of additions at
    // once.
    addCursor_.endEditBlock();
    addCursor_ = QTextCursor();
}

QTextCursor& TframeRichView::addCursor()
{
    if (!adding_) {
        // Additions always go to the document's end, never to the caret.
        addCursor_ = QTextCursor(editor_->document());
        addCursor_.movePosition(QTextCursor::End);
        // One block for a run of additions: the layout follows once, at its end.
        addCursor_.beginEditBlock();
        adding_ = true;
        // -1 means no paragraph style is cached yet, so the next numbered startParagraph looks its
        // format up again.
        addParaNo_ = -1;
        // Back in the event loop the block ends: scripts add in one run.
        QMetaObject::invokeMethod(this, [this] { settle(); }, Qt::QueuedConnection);
    }
    freezeView();
    return addCursor_;
}

int TframeRichView::paraStyleCount() const
{
    // "Normal" is there even when a loaded document named no styles.
    int n = 0;
    // Only paragraph styles count, and the result is at least 1.
    for (const Style& s : std::as_const(DocumentInfo::of(editor_->document())->styles))
        n += s.character ? 0 : 1;
    return qMax(1, n);
}

void TframeRichView::setTextStyle(int styleNo, const QTextCharFormat& f)
{
    // Style numbers outside the table are ignored.
    if (styleNo < 0 || styleNo >= textStyles_.size())
        return;
    textStyles_[styleNo].format = f;
    // Clearing the cached format makes addedFormat rebuild it. stylesChanged_ makes format()
    // restyle the runs already in the document.
    textStyles_[styleNo].added = QTextCharFormat();
    stylesChanged_ = true;
}

// The cache is valid while `added` carries TextStyleNo. setTextStyle resets it to an empty format,
// which lacks that property.
const QTextCharFormat& TframeRichView::addedFormat(int styleNo)
{
    TextStyle& s = textStyles_[styleNo];
    // One format object per style: the document finds it again at once.
    if (!s.added.hasProperty(TextStyleNo))
        s.added = styled(s.format, styleNo);
    return s.added;
}

// A negative paraNo continues the current paragraph. Otherwise paraNo is the index among paragraph
// styles only, and an unknown index gives a default block format. The format is cached under
// addParaNo_, so several calls for the same style reuse it.
void TframeRichView::startParagraph(int paraNo)
{
    QTextCursor& c = addCursor();
    QTextDocument* doc = editor_->document();
    // An empty document's one paragraph is no item until something is added.
    const bool blank = doc->isEmpty() && c.block().userState() != 1;
    if (paraNo < 0) {
        if (blank)
            c.block().setUserState(1);
        return;
    }
    if (paraNo != addParaNo_) {
        addParaNo_ = paraNo;
        addParaFormat_ = QTextBlockFormat();
        int n = 0;
        for (const Style& s : std::as_const(DocumentInfo::of(doc)->styles)) {
            // Short-circuiting means n counts only paragraph styles: character styles never reach
            // n++.
            if (s.character || n++ != paraNo)
                continue;
            addParaFormat_ = s.blockFormat;
            addParaFormat_.setProperty(ParaStyleName, s.name);
            break;
        }
    }
    // In an empty document, addText("a",0,0) formats the existing block and marks it. A second
    // addText("b",0,0) inserts a new block, and addText("c",0,-1) appends to that block.
    if (blank) {
        c.setBlockFormat(addParaFormat_);
        c.block().setUserState(1);
    } else {
        c.insertBlock(addParaFormat_);
    }
}

void TframeRichView::clearDocument()
{
    settle();
    freezeView();
    QTextDocument* doc = editor_->document();
    // The modified flag is saved and put back, so clearing does not change it.
    const bool modified = doc->isModified();
    doc->clear();
    doc->setModified(modified);
    // Text typed afterwards takes text style 0.
    editor_->setCurrentCharFormat(styled(textStyle(0), 0));
}

void TframeRichView::addText(const QString& s, int styleNo, int paraNo)
{
    startParagraph(paraNo);
    if (!s.isEmpty())
        addCursor().insertText(s, addedFormat(styleNo));
}

void TframeRichView::addTextLines(const QString& s, int styleNo, int firstParaNo, int otherParaNo,
                                  bool asSingleParagraph)
{
    QString t = s;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    const QStringList lines = t.split(u'\n');
    // Lines after the first use otherParaNo. When that is negative they use firstParaNo, and 0 if
    // that is negative too. So "x\r\ny" with both at -1 continues the current paragraph with x and
    // starts a style-0 paragraph for y.
    const int other = otherParaNo >= 0 ? otherParaNo : qMax(0, firstParaNo);
    for (int i = 0; i < lines.size(); ++i) {
        if (i == 0)
            startParagraph(firstParaNo);
        else if (asSingleParagraph)
            addCursor().insertText(QString(QChar::LineSeparator), addedFormat(styleNo));
        else
            startParagraph(other);
        if (!lines[i].isEmpty())
            addCursor().insertText(lines[i], addedFormat(styleNo));
    }
}

void TframeRichView::addTab(int styleNo, int paraNo)
{
    startParagraph(paraNo);
    addCursor().insertText(QStringLiteral("\t"), addedFormat(styleNo));
}

QTextImageFormat TframeRichView::pictureFormat(const QString& name, const QImage& image, int vAlign, bool hot)
{
    QTextDocument* doc = editor_->document();
    DocumentInfo* info = DocumentInfo::of(doc);
    // The counter in the document info gives each picture its own resource URL, even when the same
    // image is added twice.
    const QString resource = QStringLiteral("kestro-rtf-image:%1").arg(++info->imageSeq);
    doc->addResource(QTextDocument::ImageResource, QUrl(resource), image);
    QTextImageFormat f;
    f.setName(resource);
    f.setWidth(image.width());
    f.setHeight(image.height());
    f.setProperty(PictureName, name);
    static const QTextCharFormat::VerticalAlignment aligns[] = {
        QTextCharFormat::AlignBaseline, QTextCharFormat::AlignMiddle, QTextCharFormat::AlignTop,
        QTextCharFormat::AlignBottom, QTextCharFormat::AlignMiddle};
    // vAlign 0 to 4 maps to baseline, middle, top, bottom and middle. Any other value gives
    // baseline.
    f.setVerticalAlignment(vAlign >= 0 && vAlign < 5 ? aligns[vAlign] : QTextCharFormat::AlignBaseline);
    if (hot)
        f.setAnchor(true);
    return f;
}

void TframeRichView::addPicture(const QString& name, const QImage& image, int paraNo, int vAlign, bool hot)
{
    startParagraph(paraNo);
    addCursor().insertImage(pictureFormat(name, image, vAlign, hot));
}

bool TframeRichView::insertPicture(const QString& name, const QImage& image, int vAlign)
{
    settle();
    // A null image is refused before anything is inserted.
    if (image.isNull())
        return false;
    QTextCursor c = editor_->textCursor();
    c.insertImage(pictureFormat(name, image, vAlign, false));
    editor_->setTextCursor(c);
    return true;
}

void TframeRichView::format()
{
    settle();
    if (stylesChanged_) {
        stylesChanged_ = false;
        // Runs take their text style's present form.
        QTextDocument* doc = editor_->document();
        QTextCursor c(doc);
        c.beginEditBlock();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment fr = it.fragment();
                const QTextCharFormat f = fr.charFormat();
                // Pictures keep their image format. Only text runs stamped with a style number are
                // restyled, and links keep their anchor and target.
                if (!f.hasProperty(TextStyleNo) || f.isImageFormat())
                    continue;
                const int no = f.intProperty(TextStyleNo);
                c.setPosition(fr.position());
                c.setPosition(fr.position() + fr.length(), QTextCursor::KeepAnchor);
                QTextCharFormat next = styled(textStyle(no), no);
                if (f.isAnchor()) {
                    next.setAnchor(true);
                    next.setAnchorHref(f.anchorHref());
                }
                c.setCharFormat(next);
            }
        c.endEditBlock();
    }
    // Unfreezing happens even when no styles changed, so format() also ends every freezeView.
    frozen_ = false;
    frozenView_ = QPixmap();
    editor_->viewport()->setUpdatesEnabled(true);
    editor_->viewport()->update();
}

int TframeRichView::itemCount() const
{
    return richItemCount(editor_->document());
}

void TframeRichView::deleteItems(int first, int count)
{
    settle();
    deleteRichItems(editor_->document(), first, count);
}

bool TframeRichView::readRtf(const QByteArray& data, bool append)
{
    settle();
    freezeView();
    // Data that is not RTF returns false with the document unchanged, though the view stays frozen
    // until format().
    if (!isRtf(data))
        return false;
    QTextDocument* doc = editor_->document();
    // Appending to a document with content first starts a new paragraph at the end, so the RTF
    // does not join the last one.
    if (!append || doc->isEmpty())
        return loadRtf(doc, data).ok;
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    return kestro::rtf::insertRtf(c, data).ok;
}

void TframeRichView::readText(const QString& text, int styleNo, int paraNo, bool asSingleParagraph, bool append)
{
    if (!append)
        clearDocument();
    // Read text starts a paragraph of its own.
    addTextLines(text, styleNo, qMax(0, paraNo), paraNo, asSingleParagraph);
    // Settling at once makes the read text a finished edit, and the view stays frozen until
    // format().
    settle();
}

void TframeRichView::readHtml(const QByteArray& html, const QString& folder, const QByteArray& legacyCodePage)
{
    settle();
    freezeView();
    // The importer is found by its object name among the frame's children.
    auto* importer = static_cast<RichHtmlImporter*>(findChild<QObject*>(QStringLiteral("HtmlImporter")));
    importer->import(decodeHtml(html, legacyCodePage), folder);
}

QByteArray TframeRichView::rtf(bool selectionOnly) const
{
    if (selectionOnly)
        return writeRtf(editor_->textCursor());
    return writeRtf(editor_->document());
}

namespace {

// Lines longer than `width` break after their last space that fits, a word
// longer than a line where the line ends.
QString wrapLine(const QString& line, int width)
{
    if (width <= 0 || line.size() <= width)
        return line;
    QString out;
    QStringView rest(line);
    while (rest.size() > width) {
        // The search covers width + 1 characters, so a space just after the limit still counts.
        // Width 5 turns "aaa bbb ccc" into "aaa", "bbb", "ccc". A space at index 0 is not a break
        // point.
        int cut = int(rest.left(width + 1).lastIndexOf(u' '));
        const bool atSpace = cut > 0;
        if (!atSpace)
            cut = width;
        out += rest.left(cut).toString().trimmed() + QLatin1String("\r\n");
        rest = rest.mid(atSpace ? cut + 1 : cut);
    }
    return out + rest.toString();
}

} // namespace

QString TframeRichView::plainTextOf(int lineWidth, bool selectionOnly, bool textOnly) const
{
    const QTextDocument* doc = editor_->document();
    // Without a selection, the range is the whole text except the final paragraph mark.
    int from = 0, to = doc->characterCount() - 1;
    if (selectionOnly) {
        const QTextCursor c = editor_->textCursor();
        from = c.selectionStart();
        to = c.selectionEnd();
    }
    QStringList paragraphs;
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        QString para;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            // Each fragment is clipped to [from, to), so a selection can begin or end inside a
            // run.
            const int a = qMax(from, fr.position()), e = qMin(to, fr.position() + fr.length());
            if (a >= e)
                continue;
            if (fr.charFormat().isImageFormat()) {
                if (!textOnly)
                    para += fr.charFormat().stringProperty(PictureName).repeated(e - a);
                continue;
            }
            para += fr.text().mid(a - fr.position(), e - a);
        }
        // Line separators split the paragraph into lines, and each line is wrapped on its own;
        // lineWidth 0 leaves them whole. Lines and paragraphs are joined with CR LF.
        QStringList lines = para.split(QChar::LineSeparator);
        for (QString& l : lines)
            l = wrapLine(l, lineWidth);
        paragraphs.append(lines.join(QLatin1String("\r\n")));
    }
    return paragraphs.join(QLatin1String("\r\n"));
}

bool TframeRichView::searchText(const QString& s, int options)
{
    settle();
    if (s.isEmpty())
        return false;
    QTextDocument* doc = editor_->document();
    QTextDocument::FindFlags flags;
    if (options & MatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options & WholeWord)
        flags |= QTextDocument::FindWholeWords;
    const bool down = options & Down;
    if (!down)
        flags |= QTextDocument::FindBackward;
    const QTextCursor caret = editor_->textCursor();
    // Smart start looks at the selection itself too; else the search starts past it.
    int from = down ? ((options & SmartStart) ? caret.selectionStart() : caret.selectionEnd())
                    : ((options & SmartStart) ? caret.selectionEnd() : caret.selectionStart());
    // An empty list when MultiItem is set, since the item check is then skipped.
    const QVector<RichItem> items = (options & MultiItem) ? QVector<RichItem>() : richItems(doc);
    auto withinOneItem = [&](const QTextCursor& f) {
        for (const RichItem& i : items)
            if (f.selectionStart() >= i.position && f.selectionEnd() <= i.position + i.length)
                return true;
        return false;
    };
    for (;;) {
        const QTextCursor found = doc->find(s, from, flags);
        if (found.isNull())
            return false;
        if (!(options & MultiItem) && !withinOneItem(found)) {
            // A match that crosses items is dropped, and the search goes on one character past its
            // start (down) or before its end (up).
            from = down ? found.selectionStart() + 1 : found.selectionEnd() - 1;
            // A backward search that reaches the start gives up, rather than finding the same
            // crossing match again.
            if (from <= 0 && !down)
                return false;
            continue;
        }
        QTextCursor select(doc);
        // The anchor is put at the end the search came from, so the caret sits at the far end in
        // the search direction.
        select.setPosition(down ? found.selectionStart() : found.selectionEnd());
        select.setPosition(down ? found.selectionEnd() : found.selectionStart(), QTextCursor::KeepAnchor);
        editor_->setTextCursor(select);
        return true;
    }
}

void TframeRichView::insertTextEx(const QString& text, int bgrColor, int size, int styles, const QString& fontName)
{
    settle();
    QTextCharFormat f = editor_->currentCharFormat();
    if (bgrColor != -1)
        f.setForeground(QColor(bgrColor & 0xff, (bgrColor >> 8) & 0xff, (bgrColor >> 16) & 0xff));
    if (size != -1)
        f.setFontPointSize(size);
    if (styles != -1) {
        // Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
        f.setFontWeight(styles & 1 ? QFont::Bold : QFont::Normal);
        f.setFontItalic(styles & 2);
        f.setFontUnderline(styles & 4);
        f.setFontStrikeOut(styles & 8);
    }
    if (!fontName.isEmpty())
        f.setFontFamilies({fontName});
    editor_->setCurrentCharFormat(f);
    QTextCursor c = editor_->textCursor();
    c.insertText(text, f);
    editor_->setTextCursor(c);
}

void TframeRichView::insertText(const QString& text, bool caretBefore)
{
    settle();
    QTextCursor c = editor_->textCursor();
    const int at = c.selectionStart();
    QString t = text;
    // Only CR LF pairs are folded into LF.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    c.insertText(t);
    // With caretBefore, the caret goes back to where the inserted text starts, and nothing is left
    // selected.
    if (caretBefore)
        c.setPosition(at);
    editor_->setTextCursor(c);
}

bool TframeRichView::insertRtf(const QByteArray& data)
{
    settle();
    if (!isRtf(data))
        return false;
    QTextCursor c = editor_->textCursor();
    const bool ok = kestro::rtf::insertRtf(c, data).ok;
    editor_->setTextCursor(c);
    return ok;
}

QImage TframeRichView::selectedImage() const
{
    const QTextCursor c = editor_->textCursor();
    // Only a selection of exactly one character can be a picture.
    if (c.selectionEnd() - c.selectionStart() != 1)
        return {};
    QTextCursor one(editor_->document());
    // The cursor's format is that of the character before its position, here the one selected
    // character.
    one.setPosition(c.selectionEnd());
    const QTextCharFormat f = one.charFormat();
    if (!f.isImageFormat())
        return {};
    const QString name = f.toImageFormat().name();
    const QVariant r = editor_->document()->resource(QTextDocument::ImageResource, QUrl(name));
    QImage image = r.value<QImage>();
    // When no resource is registered under the name, the name is tried as an image file path.
    if (image.isNull())
        image = QImage(name);
    return image;
}

void TframeRichView::copyAs(ClipKind kind)
{
    settle();
    const QTextCursor c = editor_->textCursor();
    if (!c.hasSelection())
        return;
    if (kind == ClipAll) {
        // copyRich puts the text forms on the clipboard. When the selection is one picture, they
        // are copied into new mime data with the image added.
        copyRich(false);
        const QImage image = selectedImage();
        if (!image.isNull()) {
            // The picture alone goes beside the text forms.
            auto* mime = new QMimeData;
            const QMimeData* rich = QGuiApplication::clipboard()->mimeData();
            for (const QString& f : rich->formats())
                mime->setData(f, rich->data(f));
            mime->setImageData(image);
            QGuiApplication::clipboard()->setMimeData(mime);
        }
        return;
    }
    auto* mime = new QMimeData;
    if (kind == ClipRtf) {
        const QByteArray data = writeRtf(c);
        mime->setData(QStringLiteral("text/rtf"), data);
        mime->setData(QStringLiteral("application/rtf"), data);
    } else if (kind == ClipText) {
        mime->setText(plainTextOf(0, true, true));
    } else {
        const QImage image = selectedImage();
        // Without a selected picture, ClipImage leaves the clipboard as it was.
        if (image.isNull()) {
            delete mime;
            return;
        }
        mime->setImageData(image);
    }
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TframeRichView::pasteAs(ClipKind kind)
{
    settle();
    if (editor_->isReadOnly())
        return;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (kind == ClipAll) {
        pasteRich();
        return;
    }
    if (!mime)
        return;
    QTextCursor c = editor_->textCursor();
    if (kind == ClipRtf) {
        // text/rtf is tried first, and the first type holding valid RTF is used.
        for (const QString& type : {QStringLiteral("text/rtf"), QStringLiteral("application/rtf")}) {
            const QByteArray data = mime->data(type);
            if (isRtf(data)) {
                kestro::rtf::insertRtf(c, data);
                break;
            }
        }
    } else if (kind == ClipText && mime->hasText()) {
        QString t = mime->text();
        c.insertText(t.replace(QLatin1String("\r\n"), QLatin1String("\n")));
    } else if (kind == ClipImage && mime->hasImage()) {
        // Pasted pictures get no name and baseline alignment.
        c.insertImage(pictureFormat(QString(), qvariant_cast<QImage>(mime->imageData()), 0, false));
    }
    editor_->setTextCursor(c);
}

bool TframeRichView::isVScrollVisible() const
{
    // Visible here means any policy other than always off.
    return editor_->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void TframeRichView::setVScrollVisible(bool visible)
{
    editor_->setVerticalScrollBarPolicy(visible ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}
