/*
 * Gives scripts the rich-text editor frame and its font lists: each registered member is a small
 * function that resolves the call's object, checks style, paragraph or item indices, and forwards
 * to TframeRichView or its QTextEdit. Loads read bytes from a file or script stream and decode
 * them through the legacy code page or as Unicode text. Load members clear the document first,
 * Append members keep it, and a successful load reformats. Saves build RTF, plain text, HTML with
 * PNG pictures, or a DOCX package, and write it through QSaveFile or into a script stream. Every
 * script file name is mapped by localPath before the disk is touched.
 */
#include "script/api/richtext/RichTextMembers.h"

#include "database/Settings.h"
#include "platform/graphics/FontStyles.h"
#include "platform/docx/Package.h"
#include "platform/graphics/Graphic.h"
#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/Streams.h"
#include "platform/rtf/DocxWriter.h"
#include "platform/rtf/RichViewStyles.h"
#include "platform/rtf/RtfDocument.h"
#include "platform/rtf/TframeRichView.h"
#include "script/api/Members.h"
#include "script/api/data/StringStreamMembers.h"
#include "script/api/files/ScriptPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextEdit>

namespace kestro::api {

namespace {

using Frame = TframeRichView;

// Every editor member starts here, so calling one on an object of another type raises a script
// "Exception" before any work is done.
Frame* frameOf(ApiCall& c)
{
    auto* f = qobject_cast<Frame*>(c.object);
    if (!f)
        throw pascal::ScriptError(QStringLiteral("Exception"), QStringLiteral("The object is no rich-text editor"));
    return f;
}

[[noreturn]] void outOfBounds(const char* what, int i)
{
    // Raises EListError with, for example, "Text style index out of bounds (7)".
    throw pascal::ScriptError(QStringLiteral("EListError"), QStringLiteral("%1 index out of bounds (%2)").arg(QLatin1String(what)).arg(i));
}

int textStyleArg(ApiCall& c, int i)
{
    // Valid numbers are 0..textStyleCount-1: with four text styles, 4 fails.
    const int n = c.arg(i).toInt();
    if (n < 0 || n >= frameOf(c)->textStyleCount())
        outOfBounds("Text style", n);
    return n;
}

// -1 continues the paragraph.
int paraStyleArg(ApiCall& c, int i)
{
    // The range is -1..paraStyleCount-1: with three paragraph styles, -2 and 3 both fail.
    const int n = c.arg(i).toInt();
    if (n < -1 || n >= frameOf(c)->paraStyleCount())
        outOfBounds("Paragraph style", n);
    return n;
}

QImage graphicArg(ApiCall& c, int i)
{
    // A handle that does not resolve to a TGraphic gives a null QImage. insertPicture turns that
    // into False, while addPicture passes it on.
    auto* g = qobject_cast<graphics::TGraphic*>(HandleTable::instance().object(c.arg(i).toHandle()));
    return g ? g->toImage() : QImage();
}

Handle streamArg(ApiCall& c, int i) { return c.arg(i).toHandle(); }

// The file's bytes; nullopt when it cannot be read.
std::optional<QByteArray> readFile(const QString& scriptPath)
{
    // A path that localPath refuses, or a file that cannot be opened, gives nullopt. An empty file
    // gives an empty array.
    const auto path = localPath(scriptPath);
    if (!path)
        return std::nullopt;
    QFile f(*path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

bool writeFile(const QString& scriptPath, const QByteArray& data)
{
    const auto path = localPath(scriptPath);
    if (!path)
        return false;
    // QSaveFile replaces the target only on commit. A short write returns false before commit, so
    // the old file stays as it was.
    QSaveFile f(*path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit();
}

// Unicode text files: as their byte-order mark says, else UTF-8.
QString unicodeText(const QByteArray& data)
{
    // Data without a byte-order mark, such as UTF-8 with no BOM, falls through to fromUtf8.
    if (auto enc = QStringConverter::encodingForData(data)) {
        QStringDecoder d(*enc);
        return d(data);
    }
    return QString::fromUtf8(data);
}

// The A variants use the legacy code page both ways. The others write UTF-8 and read through
// unicodeText.
QByteArray textBytes(const QString& text, bool ansi) { return ansi ? ansiBytes(text) : text.toUtf8(); }
QString bytesText(const QByteArray& data, bool ansi) { return ansi ? ansiText(data) : unicodeText(data); }

// --- loading and appending ------------------------------------------------

// Load members clear first; both format only when the loader succeeded.
void finishLoad(ApiCall& c, bool ok)
{
    if (ok)
        frameOf(c)->format();
    c.result = Variant(ok);
}

template <bool Append>
void rtfFromFile(ApiCall& c)
{
    Frame* f = frameOf(c);
    // The document is cleared before reading, so a Load that fails leaves an empty document rather
    // than the old one.
    if (!Append)
        f->clearDocument();
    const auto data = readFile(c.arg(0).toString());
    // An unreadable file short-circuits, readRtf is not called, and the result is False.
    finishLoad(c, data && f->readRtf(*data, Append));
}

template <bool Append>
void rtfFromStream(ApiCall& c)
{
    Frame* f = frameOf(c);
    if (!Append)
        f->clearDocument();
    finishLoad(c, f->readRtf(pascal::lib::readStream(streamArg(c, 0)), Append));
}

template <bool Append, bool Ansi>
void textFromFile(ApiCall& c)
{
    Frame* f = frameOf(c);
    // Both style numbers are checked before clearing, so a bad style raises with the document
    // still intact.
    const int style = textStyleArg(c, 1), para = paraStyleArg(c, 2);
    if (!Append)
        f->clearDocument();
    const auto data = readFile(c.arg(0).toString());
    if (data)
        f->readText(bytesText(*data, Ansi), style, para, c.arg(3).toBool(), true);
    // Success means only that the file was read. readText's own outcome is not checked.
    finishLoad(c, data.has_value());
}

template <bool Append, bool Ansi>
void textFromStream(ApiCall& c)
{
    Frame* f = frameOf(c);
    const int style = textStyleArg(c, 1), para = paraStyleArg(c, 2);
    if (!Append)
        f->clearDocument();
    // Stream text loads always report True.
    f->readText(bytesText(pascal::lib::readStream(streamArg(c, 0)), Ansi), style, para, c.arg(3).toBool(), true);
    finishLoad(c, true);
}

void loadHtml(ApiCall& c)
{
    Frame* f = frameOf(c);
    // The result is set to False first, so it stays False if opening throws. Restore's destructor
    // reformats and restores the cursor on both a normal return and an exception.
    f->clearDocument();
    c.result = Variant(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        Frame* f;
        ~Restore()
        {
            f->format();
            QGuiApplication::restoreOverrideCursor();
        }
    } restore{f};
    const QString name = c.arg(0).toString();
    const auto path = localPath(name);
    // When the path is refused, QFile gets an empty name, so the error message still has an
    // errorString to show.
    QFile file(path.value_or(QString()));
    if (!path || !file.open(QIODevice::ReadOnly))
        throw pascal::ScriptError(QStringLiteral("EFOpenError"),
                                  QStringLiteral("Cannot open file \"%1\". %2").arg(name, file.errorString()));
    // The HTML file's own folder goes along: for /data/page.html that is /data.
    f->readHtml(file.readAll(), QFileInfo(*path).absolutePath(), AnsiCodePage());
    c.result = Variant(true);
}

// --- saving ---------------------------------------------------------------

void saveRtf(ApiCall& c) { c.result = Variant(writeFile(c.arg(0).toString(), frameOf(c)->rtf(c.arg(1).toBool()))); }

void saveRtfToStream(ApiCall& c)
{
    // Argument 1 is SelectionOnly. Stream saves always answer True.
    pascal::lib::writeStream(streamArg(c, 0), frameOf(c)->rtf(c.arg(1).toBool()));
    c.result = Variant(true);
}

template <bool Ansi>
void saveText(ApiCall& c)
{
    // Argument 1 is LineWidth. The two false flags ask for the whole document rather than the
    // selection or text only.
    const QString text = frameOf(c)->plainTextOf(c.arg(1).toInt(), false, false);
    c.result = Variant(writeFile(c.arg(0).toString(), textBytes(text, Ansi)));
}

template <bool Ansi>
void saveTextToStream(ApiCall& c)
{
    // The stream is argument 1. LineWidth, SelectionOnly and TextOnly follow as arguments 2 to 4.
    const QString text = frameOf(c)->plainTextOf(c.arg(2).toInt(), c.arg(3).toBool(), c.arg(4).toBool());
    pascal::lib::writeStream(streamArg(c, 1), textBytes(text, Ansi));
    c.result = Variant(true);
}

// The page and its pictures, "<prefix><n>.png", in `folder`.
bool exportHtml(ApiCall& c, const Frame::HtmlOptions& o, const QString& folder, QByteArray* page)
{
    // Pictures are numbered from 1: prefix "img" gives img1.png, img2.png. The loop stops at the
    // first save that fails, leaving the earlier pictures written.
    QList<QImage> pictures;
    *page = frameOf(c)->html(o, &pictures).toUtf8();
    for (int i = 0; i < pictures.size(); ++i) {
        const QString file = QDir(folder).filePath(o.imagesPrefix + QString::number(i + 1) + QStringLiteral(".png"));
        if (!pictures[i].save(file, "PNG"))
            return false;
    }
    return true;
}

void saveHtmlTo(ApiCall& c, const Frame::HtmlOptions& o)
{
    const QString name = c.arg(0).toString();
    const auto path = localPath(name);
    QByteArray page;
    // Pictures are written into the page's own folder first, then the page. A failure at any step
    // raises EFCreateError.
    const bool ok = path && exportHtml(c, o, QFileInfo(*path).absolutePath(), &page) && writeFile(name, page);
    if (!ok)
        throw pascal::ScriptError(QStringLiteral("EFCreateError"), QStringLiteral("Cannot create file \"%1\"").arg(name));
    c.result = Variant(true);
}

// The options are title, images prefix, extra styles and external CSS; SaveHTML leaves the last
// two empty.
void saveHtml(ApiCall& c) { saveHtmlTo(c, {c.arg(1).toString(), c.arg(2).toString(), {}, {}}); }

void saveHtmlEx(ApiCall& c)
{
    saveHtmlTo(c, {c.arg(1).toString(), c.arg(2).toString(), c.arg(3).toString(), c.arg(4).toString()});
}

void saveHtmlToStream(ApiCall& c)
{
    const QString path = c.arg(1).toString();
    // An empty Path means the current folder, ".", which is where the pictures go. The page itself
    // goes only to the stream.
    const auto folder = localPath(path.isEmpty() ? QStringLiteral(".") : path);
    QByteArray page;
    if (!folder || !exportHtml(c, {c.arg(2).toString(), c.arg(3).toString(), {}, {}}, *folder, &page))
        throw pascal::ScriptError(QStringLiteral("EFCreateError"), QStringLiteral("Cannot create file \"%1\"").arg(path));
    pascal::lib::writeStream(streamArg(c, 0), page);
    c.result = Variant(true);
}

QByteArray docxBytes(ApiCall& c, bool selectionOnly)
{
    Frame* f = frameOf(c);
    docx::Package package;
    // With SelectionOnly the editor's cursor is passed; otherwise a default-constructed
    // QTextCursor is passed.
    for (const auto& [name, data] : rtf::docxParts(f->editor()->document(), selectionOnly ? f->editor()->textCursor() : QTextCursor()))
        package.setPart(name, data);
    return package.toBytes();
}

void saveDocx(ApiCall& c) { c.result = Variant(writeFile(c.arg(0).toString(), docxBytes(c, c.arg(1).toBool()))); }

void saveDocxToStream(ApiCall& c)
{
    pascal::lib::writeStream(streamArg(c, 0), docxBytes(c, c.arg(1).toBool()));
    c.result = Variant(true);
}

// --- adding ---------------------------------------------------------------

void addNL(ApiCall& c) { frameOf(c)->addText(c.arg(0).toString(), textStyleArg(c, 1), paraStyleArg(c, 2)); }

void addTextNL(ApiCall& c)
{
    // The arguments are the text, the text style, the first paragraph's style, the other
    // paragraphs' style and the single-paragraph flag. Both paragraph styles are checked.
    frameOf(c)->addTextLines(c.arg(0).toString(), textStyleArg(c, 1), paraStyleArg(c, 2), paraStyleArg(c, 3),
                             c.arg(4).toBool());
}

void addTab(ApiCall& c) { frameOf(c)->addTab(textStyleArg(c, 0), paraStyleArg(c, 1)); }

template <bool Hot>
void addPicture(ApiCall& c)
{
    // Hot separates AddHotPicture from AddPicture. Argument 3, VAlign, is passed as an integer.
    frameOf(c)->addPicture(c.arg(0).toString(), graphicArg(c, 1), paraStyleArg(c, 2), c.arg(3).toInt(), Hot);
}

void addHyperlink(ApiCall& c) { frameOf(c)->AddHyperlink(c.arg(0).toString(), c.arg(1).toString()); }

void clear(ApiCall& c) { frameOf(c)->clearDocument(); }
void format(ApiCall& c) { frameOf(c)->format(); }

void deleteItems(ApiCall& c)
{
    Frame* f = frameOf(c);
    // first must be in 0..items-1, and first+count may not exceed items. With 10 items, first 8
    // and count 3 fail and name item 10.
    const int first = c.arg(0).toInt(), count = c.arg(1).toInt();
    const int items = f->itemCount();
    if (first < 0 || first >= items)
        outOfBounds("Item", first);
    if (count < 0 || first + count > items)
        outOfBounds("Item", first + count - 1);
    f->deleteItems(first, count);
}

void applyTextStyle(ApiCall& c)
{
    Frame* f = frameOf(c);
    const int no = textStyleArg(c, 0);
    QTextCursor cur = f->editor()->textCursor();
    QTextCharFormat fmt = f->textStyle(no);
    // The style number is stored on the format itself so it travels with the text.
    fmt.setProperty(rtf::TextStyleNo, no);
    if (cur.hasSelection())
        cur.setCharFormat(fmt);
    // Without a selection only the typing format changes, so the next text typed takes the style.
    f->editor()->setCurrentCharFormat(fmt);
}

// --- inserting --------------------------------------------------------------

void insertText(ApiCall& c) { frameOf(c)->insertText(c.arg(0).toString(), c.arg(1).toBool()); }

// The text goes through the legacy code page: what it lacks becomes "?".
void insertTextA(ApiCall& c) { frameOf(c)->insertText(ansiText(ansiBytes(c.arg(0).toString())), c.arg(1).toBool()); }

void insertTextEx(ApiCall& c)
{
    // -1 leaves the styles unset. Otherwise only the low eight bits are converted through
    // TFontStyles and back, so 0x103 is treated as 0x03.
    const int styles = c.arg(3).toInt();
    int bits = -1;
    if (styles != -1) {
        const TFontStyles s = IntToFontStyles(styles & 0xff);
        bits = int(s.toInt());
    }
    frameOf(c)->insertTextEx(c.arg(0).toString(), c.arg(1).toInt(), c.arg(2).toInt(), bits, c.arg(4).toString());
}

template <bool Ansi>
void insertTextFromFile(ApiCall& c)
{
    const auto data = readFile(c.arg(0).toString());
    // Inserted text keeps CaretBefore false.
    if (data)
        frameOf(c)->insertText(bytesText(*data, Ansi), false);
    c.result = Variant(data.has_value());
}

void insertRtfFromFile(ApiCall& c)
{
    const auto data = readFile(c.arg(0).toString());
    c.result = Variant(data && frameOf(c)->insertRtf(*data));
}

void insertRtfFromStream(ApiCall& c)
{
    c.result = Variant(frameOf(c)->insertRtf(pascal::lib::readStream(streamArg(c, 0))));
}

void insertPicture(ApiCall& c)
{
    const QImage image = graphicArg(c, 1);
    // A graphic that does not resolve answers False without touching the editor.
    c.result = Variant(!image.isNull() && frameOf(c)->insertPicture(c.arg(0).toString(), image, c.arg(2).toInt()));
}

void insertHyperlink(ApiCall& c) { frameOf(c)->InsertHyperlink(c.arg(0).toString(), c.arg(1).toString()); }
void selectionToHyperlink(ApiCall& c) { frameOf(c)->SelectionToHyperlink(c.arg(0).toString()); }

// --- selection, search, clipboard -------------------------------------------

void selectAll(ApiCall& c)
{
    frameOf(c)->editor()->selectAll();
    // The frame is reformatted after every selection change made here.
    frameOf(c)->format();
}

void deselect(ApiCall& c)
{
    QTextEdit* e = frameOf(c)->editor();
    QTextCursor cur = e->textCursor();
    cur.clearSelection();
    // Clearing the selection on a copy does not reach the editor, so the cursor has to be set
    // back.
    e->setTextCursor(cur);
    frameOf(c)->format();
}

void deleteSelection(ApiCall& c)
{
    QTextCursor cur = frameOf(c)->editor()->textCursor();
    // A QTextCursor copy still edits the shared document. Unlike Deselect, no reformat follows.
    cur.removeSelectedText();
}

// Width 0, selection only, text only.
void getSelText(ApiCall& c) { c.result = Variant(frameOf(c)->plainTextOf(0, true, true)); }

void getSelectedImage(ApiCall& c)
{
    Frame* f = frameOf(c);
    const QImage image = f->selectedImage();
    if (image.isNull()) {
        // Handle 0 is answered when nothing is selected.
        c.result = Variant::object(0);
        return;
    }
    // The bitmap is parented to the frame and then registered.
    auto* b = new graphics::TBitmap(f);
    b->setImage(image);
    c.result = Variant::object(HandleTable::instance().add(b));
}

void searchText(ApiCall& c)
{
    int options = 0;
    // Each flag counts only when it is True itself.
    const std::pair<int, int> flags[] = {{1, Frame::MatchCase}, {2, Frame::Down}, {3, Frame::WholeWord},
                                         {4, Frame::MultiItem}, {5, Frame::SmartStart}};
    // For example, SearchText('x', True, False) sets only MatchCase.
    for (auto [arg, option] : flags)
        if (c.arg(arg).toBool())
            options |= option;
    c.result = Variant(frameOf(c)->searchText(c.arg(0).toString(), options));
}

template <Frame::ClipKind Kind>
void copyAs(ApiCall& c) { frameOf(c)->copyAs(Kind); }

template <Frame::ClipKind Kind>
void pasteAs(ApiCall& c) { frameOf(c)->pasteAs(Kind); }

void focused(ApiCall& c) { c.result = Variant(frameOf(c)->editor()->hasFocus()); }
void canFocus(ApiCall& c) { c.result = Variant(frameOf(c)->CanFocus()); }
void setFocus(ApiCall& c) { frameOf(c)->SetFocus(); }

// --- properties -------------------------------------------------------------

void itemCount(ApiCall& c) { c.result = Variant(frameOf(c)->itemCount()); }
void modified(ApiCall& c) { c.result = Variant(frameOf(c)->editor()->document()->isModified()); }
void setModified(ApiCall& c) { frameOf(c)->editor()->document()->setModified(c.arg(0).toBool()); }
void readOnly(ApiCall& c) { c.result = Variant(frameOf(c)->isReadOnly()); }
void setReadOnly(ApiCall& c) { frameOf(c)->setReadOnly(c.arg(0).toBool()); }
void vScrollVisible(ApiCall& c) { c.result = Variant(frameOf(c)->isVScrollVisible()); }
void setVScrollVisible(ApiCall& c) { frameOf(c)->setVScrollVisible(c.arg(0).toBool()); }
void wheelStep(ApiCall& c) { c.result = Variant(frameOf(c)->wheelStep()); }
void setWheelStep(ApiCall& c) { frameOf(c)->setWheelStep(c.arg(0).toInt()); }

void printSetup(ApiCall& c)
{
    // Each read registers the frame's print object in HandleTable and answers that handle.
    c.result = Variant::object(HandleTable::instance().add(frameOf(c)->rvPrint()));
}

// --- TFontInfo, TFontInfos --------------------------------------------------

void fontSize(ApiCall& c)
{
    // The font members do nothing for an object of another type, unlike frameOf, which raises.
    if (auto* f = qobject_cast<TFontInfo*>(c.object))
        c.result = Variant(f->size());
}

void setFontSize(ApiCall& c)
{
    if (auto* f = qobject_cast<TFontInfo*>(c.object))
        f->setSize(c.arg(0).toInt());
}

void fontCount(ApiCall& c)
{
    if (auto* f = qobject_cast<TFontInfos*>(c.object))
        c.result = Variant(f->count());
}

void fontItem(ApiCall& c)
{
    auto* f = qobject_cast<TFontInfos*>(c.object);
    if (!f)
        return;
    // item() gives null for a bad index, which is reported as a "Text style" EListError.
    TFontInfo* item = f->item(c.arg(0).toInt());
    if (!item)
        outOfBounds("Text style", c.arg(0).toInt());
    // Each read registers the item and answers a new handle.
    c.result = Variant::object(HandleTable::instance().add(item));
}

// Writing an item changes nothing.
void setFontItem(ApiCall& c)
{
    auto* f = qobject_cast<TFontInfos*>(c.object);
    // Only the index is checked, so a bad index fails the same way a read does.
    if (f && !f->item(c.arg(0).toInt()))
        outOfBounds("Text style", c.arg(0).toInt());
}

} // namespace

// Several names share one handler: Format, FormatTail and Reformat all reformat, and CopyTextA and
// PasteTextA are the same as CopyText and PasteText. Load and Append differ only in the template
// flag.
void richEditMembers(Members& c)
{
    c.method("procedure AddHotPicture(const Name: String; gr: TGraphic; ParaNo: Integer = -1; VAlign: TRVVAlign = rvvaBaseline)", addPicture<true>);
    c.method("procedure AddNL(const s: String; StyleNo: Integer; ParaNo: Integer = -1)", addNL);
    c.method("procedure AddHyperlink(const s: String; url: string)", addHyperlink);
    c.method("procedure AddPicture(const Name: String; gr: TGraphic; ParaNo: Integer = -1; VAlign: TRVVAlign = rvvaBaseline)", addPicture<false>);
    c.method("procedure AddTab(TextStyleNo, ParaNo: Integer)", addTab);
    c.method("procedure AddTextNL(const s: String; StyleNo, FirstParaNo, OtherParaNo: Integer; AsSingleParagraph: Boolean = False)", addTextNL);
    c.method("function AppendRTF(const FileName: String): Boolean", rtfFromFile<true>);
    c.method("function AppendRTFFromStream(Stream: TStream): Boolean", rtfFromStream<true>);
    c.method("function AppendTextA(const FileName: String; StyleNo, ParaNo: Integer; AsSingleParagraph: Boolean): Boolean", textFromFile<true, true>);
    c.method("function AppendText(const FileName: String; StyleNo, ParaNo: Integer; DefAsSingleParagraph: Boolean): Boolean", textFromFile<true, false>);
    c.method("function AppendTextFromStreamA(Stream: TStream; StyleNo, ParaNo: Integer; AsSingleParagraph: Boolean): Boolean", textFromStream<true, true>);
    c.method("function AppendTextFromStream(Stream: TStream; StyleNo, ParaNo: Integer; DefAsSingleParagraph: Boolean): Boolean", textFromStream<true, false>);
    c.method("procedure ApplyTextStyle(TextStyleNo: Integer)", applyTextStyle);
    c.method("function CanFocus: Boolean", canFocus);
    c.method("procedure Clear", clear);
    c.method("procedure Copy", copyAs<Frame::ClipAll>);
    c.method("procedure CopyImage", copyAs<Frame::ClipImage>);
    c.method("procedure CopyRTF", copyAs<Frame::ClipRtf>);
    c.method("procedure CopyText", copyAs<Frame::ClipText>);
    c.method("procedure CopyTextA", copyAs<Frame::ClipText>);
    c.method("procedure DeleteItems(FirstItemNo, Count: Integer)", deleteItems);
    c.method("procedure Deselect", deselect);
    c.method("function Focused: Boolean", focused);
    c.method("procedure Format", format);
    c.method("procedure FormatTail", format);
    c.method("procedure Reformat", format);
    c.method("function GetSelectedImage: TGraphic", getSelectedImage);
    c.method("function GetSelText: String", getSelText);
    c.method("function LoadHTML(const FileName: String): Boolean", loadHtml);
    c.method("function LoadRTF(const FileName: String): Boolean", rtfFromFile<false>);
    c.method("function LoadRTFFromStream(Stream: TStream): Boolean", rtfFromStream<false>);
    c.method("function LoadTextA(const FileName: String; StyleNo, ParaNo: Integer; AsSingleParagraph: Boolean): Boolean", textFromFile<false, true>);
    c.method("function LoadText(const FileName: String; StyleNo, ParaNo: Integer; DefAsSingleParagraph: Boolean): Boolean", textFromFile<false, false>);
    c.method("function LoadTextFromStreamA(Stream: TStream; StyleNo, ParaNo: Integer; AsSingleParagraph: Boolean): Boolean", textFromStream<false, true>);
    c.method("function LoadTextFromStream(Stream: TStream; StyleNo, ParaNo: Integer; DefAsSingleParagraph: Boolean): Boolean", textFromStream<false, false>);
    c.method("function SaveDocX(const FileName: String; SelectionOnly: Boolean = False): Boolean", saveDocx);
    c.method("function SaveDocXToStream(Stream: TStream; SelectionOnly: Boolean = False): Boolean", saveDocxToStream);
    c.method("function SaveHTML(FileName, Title: String; ImagesPrefix: String = ''): Boolean", saveHtml);
    c.method("function SaveHTMLEx(const FileName, Title, ImagesPrefix, ExtraStyles, ExternalCSS: String): Boolean", saveHtmlEx);
    c.method("function SaveHTMLToStream(Stream: TStream; const Path, Title, ImagesPrefix: String): Boolean", saveHtmlToStream);
    c.method("function SaveRTF(const FileName: String; SelectionOnly: Boolean = False):Boolean", saveRtf);
    c.method("function SaveRTFToStream(Stream: TStream; SelectionOnly: Boolean = False):Boolean", saveRtfToStream);
    c.method("function SaveText(const FileName: String; LineWidth: Integer = 0): Boolean", saveText<false>);
    c.method("function SaveTextA(const FileName: String; LineWidth: Integer = 0): Boolean", saveText<true>);
    c.method("function SaveTextToStreamA(const Path: String; Stream: TStream; LineWidth: Integer; SelectionOnly, TextOnly: Boolean): Boolean", saveTextToStream<true>);
    c.method("function SaveTextToStream(const Path: String; Stream: TStream; LineWidth: Integer; SelectionOnly, TextOnly: Boolean): Boolean", saveTextToStream<false>);
    c.method("function SearchText(s: String; MatchCase: boolean = False; Down: boolean = True; WholeWord: boolean = False; MultiItem: boolean = True; SmartStart: boolean = False): Boolean", searchText);
    c.method("procedure SelectAll", selectAll);
    c.method("procedure DeleteSelection", deleteSelection);
    c.method("procedure InsertHyperlink(const s: String; url: string)", insertHyperlink);
    c.method("function InsertPicture(const Name: String; gr: TGraphic; VAlign: TRVVAlign = rvvaBaseline): Boolean", insertPicture);
    c.method("function InsertRTFFromFileEd(const FileName: String): Boolean", insertRtfFromFile);
    c.method("function InsertRTFFromStreamEd(Stream: TStream): Boolean", insertRtfFromStream);
    c.method("procedure InsertText(const text: String; CaretBefore: Boolean=False)", insertText);
    c.method("procedure InsertTextEx(const text: String; FontColor: TColor = -1; FontSize: integer = -1; FontStyles: Integer = -1; FontName: string = '')", insertTextEx);
    c.method("procedure InsertTextA(const text: AnsiString; CaretBefore: Boolean=False)", insertTextA);
    c.method("function InsertTextFromFileA(const FileName: String): Boolean", insertTextFromFile<true>);
    c.method("function InsertTextFromFile(const FileName: String): Boolean", insertTextFromFile<false>);
    c.method("procedure Paste", pasteAs<Frame::ClipAll>);
    c.method("procedure PasteRTF", pasteAs<Frame::ClipRtf>);
    c.method("procedure PasteText", pasteAs<Frame::ClipText>);
    c.method("procedure PasteTextA", pasteAs<Frame::ClipText>);
    c.method("procedure SetFocus", setFocus);
    c.method("procedure SelectionToHyperlink(url: string)", selectionToHyperlink);
    c.readOnly("ItemCount", "Integer", itemCount);
    c.property("Modified", "Boolean", modified, setModified);
    c.property("ReadOnly", "Boolean", readOnly, setReadOnly);
    c.property("VScrollVisible", "Boolean", vScrollVisible, setVScrollVisible);
    c.property("WheelStep", "Integer", wheelStep, setWheelStep);
    c.readOnly("PrintSetup", "TRVPrint", printSetup);
}

void fontInfoMembers(Members& c) { c.property("Size", "Integer", fontSize, setFontSize); }

// Items is the default indexed property, answering one TFontInfo per text style.
void fontInfosMembers(Members& c)
{
    c.readOnly("Count", "Integer", fontCount);
    c.defaultProperty("Items", "Integer", "TFontInfo", fontItem, setFontItem);
}

} // namespace kestro::api
