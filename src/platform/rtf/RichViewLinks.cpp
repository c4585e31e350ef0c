/*
 * Gives the rich-text frame its hyperlinks. A link is a run whose character format is an anchor
 * with an href, coloured blue and underlined, and plainFormat undoes this. textStyles_ is a
 * deduplicated style table that holds hypertext and plain variants by number. Links are made by
 * appending text, by converting the selection run by run, by inserting at the caret, or from an
 * address typed before the caret. followLink opens a clicked href, using the test opener when one
 * is set, and hoverLink marks the link under the mouse.
 */
#include "TframeRichView.h"
#include "RtfDocument.h"

#include "platform/desktop/Desktop.h"
#include "platform/ui/Ui.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextEdit>
#include <QUrl>

// Hyperlinks of the frame: styles, the three methods, following a link,
// typed addresses and the link under the mouse.

using namespace kestro;
using namespace kestro::rtf;

QTextCharFormat TframeRichView::hyperFormat(const QTextCharFormat& base, const QString& url) const
{
    QTextCharFormat f = base;
    f.setForeground(QColor(0, 0, 255));
    f.setFontUnderline(true);
    f.setAnchor(true);
    f.setAnchorHref(url);
    return f;
}

QTextCharFormat TframeRichView::plainFormat(const QTextCharFormat& base) const
{
    QTextCharFormat f = base;
    f.setForeground(palette().color(QPalette::WindowText));
    f.setFontUnderline(false);
    f.setAnchor(false);
    f.clearProperty(QTextFormat::AnchorHref);
    return f;
}

// Searches linearly for an equal style and appends the style when none matches, so equal styles
// share one number and the table only grows.
int TframeRichView::styleNumberOf(const TextStyle& s)
{
    for (int i = 0; i < textStyles_.size(); ++i)
        if (textStyles_[i].hypertext == s.hypertext && textStyles_[i].format == s.format)
            return i;
    textStyles_.append(s);
    return int(textStyles_.size()) - 1;
}

QTextCharFormat TframeRichView::textStyle(int styleNo) const
{
    return styleNo >= 0 && styleNo < textStyles_.size() ? textStyles_[styleNo].format : QTextCharFormat();
}

int TframeRichView::GetHypertextStyleNo(int styleNo)
{
    // An out-of-range number falls back to the first style, so the table must hold at least one
    // style.
    TextStyle s = styleNo >= 0 && styleNo < textStyles_.size() ? textStyles_[styleNo] : textStyles_.first();
    s.format.setForeground(QColor(0, 0, 255));
    s.format.setFontUnderline(true);
    s.hypertext = true;
    return styleNumberOf(s);
}

int TframeRichView::GetNonHypertextStyleNo(int styleNo)
{
    TextStyle s = styleNo >= 0 && styleNo < textStyles_.size() ? textStyles_[styleNo] : textStyles_.first();
    s.format.setForeground(palette().color(QPalette::WindowText));
    s.format.setFontUnderline(false);
    s.hypertext = false;
    return styleNumberOf(s);
}

void TframeRichView::AddHyperlink(const QString& s, const QString& url)
{
    const int style = GetHypertextStyleNo(0);
    startParagraph(-1);
    QTextCharFormat f = hyperFormat(textStyles_[style].format, url);
    f.setProperty(TextStyleNo, style);
    addCursor().insertText(s, f);
}

void TframeRichView::SelectionToHyperlink(const QString& url)
{
    settle();
    QTextCursor c = editor_->textCursor();
    if (!c.hasSelection())
        return;
    // One undo step: the style change and the targets together.
    c.beginEditBlock();
    const int start = c.selectionStart(), end = c.selectionEnd();
    for (int pos = start; pos < end;) {
        QTextCursor r(editor_->document());
        r.setPosition(pos);
        const QTextBlock b = r.block();
        // A run ends at the end of its fragment, the end of the selection, or the paragraph's last
        // character before its separator. Each piece therefore keeps its own format while it gains
        // or loses the link.
        int runEnd = qMin(end, b.position() + b.length() - 1);
        QTextCharFormat base;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (fr.contains(pos)) {
                runEnd = qMin(end, fr.position() + fr.length());
                base = fr.charFormat();
                break;
            }
        }
        // pos is on a paragraph separator, which no fragment contains, so the walk jumps to the
        // start of the next paragraph.
        if (runEnd <= pos) {
            pos = b.position() + b.length();
            continue;
        }
        r.setPosition(runEnd, QTextCursor::KeepAnchor);
        // An empty url removes the link instead of setting one.
        r.setCharFormat(url.isEmpty() ? plainFormat(base) : hyperFormat(base, url));
        pos = runEnd;
    }
    c.endEditBlock();
}

void TframeRichView::InsertHyperlink(const QString& s, const QString& url)
{
    settle();
    QTextCursor c = editor_->textCursor();
    // This is the format at the caret, so the link keeps the surrounding font.
    const QTextCharFormat current = c.charFormat();
    c.insertText(s, hyperFormat(current, url));
    editor_->setTextCursor(c);
    // Typing goes on without the link.
    editor_->setCurrentCharFormat(plainFormat(current));
}

namespace {
TframeRichView::UrlOpener& testOpener()
{
    // Empty until a test sets an opener; while it is empty, followLink uses Desktop::openUrl.
    static TframeRichView::UrlOpener o;
    return o;
}
} // namespace

void TframeRichView::setUrlOpenerForTests(UrlOpener opener)
{
    testOpener() = std::move(opener);
}

void TframeRichView::followLink(const QString& href)
{
    const QString target = href.trimmed();
    // Empty hrefs and in-document anchors that start with # are not followed.
    if (target.isEmpty() || target.startsWith(u'#'))
        return;
    auto open = [](const QUrl& u) { return testOpener() ? testOpener()(u) : Desktop::openUrl(u); };
    QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Web and mail links open without asking; every other target needs the user's Yes, with No as
    // the default.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        open(url);
        return;
    }
    const QString caption = uiText("OpenLinkCaption");
    if (Ui::message(caption, uiText("OpenLinkQuestion") + u'\r' + target,
                    MsgIcon::Question, MsgYes | MsgNo, this, MsgNo)
        != MsgYes)
        return;
    // A path (Windows style too) or a file: URL is opened as a document, and
    // never when it is a program.
    QString path;
    if (scheme == QLatin1String("file"))
        path = url.toLocalFile();
    else if (scheme.isEmpty() || scheme.size() == 1) // "C:\..." parses with a one-letter scheme
        path = QString(target).replace(u'\\', u'/');
    // Reached for file URLs and paths, where "C:\docs\a.rtf" has the scheme "c" and becomes
    // "C:/docs/a.rtf". Other schemes such as ftp skip this block and open as given. An existing
    // file that is executable or launchable is refused with an error.
    if (!path.isEmpty() || scheme.isEmpty()) {
        const QFileInfo fi(path);
        if (fi.exists() && !fi.isDir() && (fi.isExecutable() || Desktop::isLaunchable(fi.absoluteFilePath()))) {
            Ui::message(caption, uiText("LinkRunnable") + u'\r' + target,
                        MsgIcon::Error, MsgOk, this);
            return;
        }
        open(QUrl::fromLocalFile(fi.absoluteFilePath()));
        return;
    }
    open(url);
}

bool TframeRichView::linkAddressBeforeCaret()
{
    QTextCursor c = editor_->textCursor();
    // Does nothing over a selection or when the caret already sits in a link, so a link is never
    // made twice.
    if (c.hasSelection() || c.charFormat().isAnchor())
        return false;
    const QTextBlock b = c.block();
    const int end = c.position() - b.position();
    const QString before = b.text().left(end);
    int start = end;
    // Walks back from the caret to whitespace or a picture's object replacement character to find
    // the word just typed.
    while (start > 0 && !before[start - 1].isSpace() && before[start - 1] != QChar::ObjectReplacementCharacter)
        --start;
    QString word = before.mid(start);
    // Closing punctuation is not part of the address.
    while (!word.isEmpty() && QStringLiteral(".,;:!?)\"'").contains(word.back())) {
        word.chop(1);
    }
    static const QRegularExpression address(
            QStringLiteral("^(?:(?:https?|ftp)://[^\\s]+|www\\.[^\\s.]+\\.[^\\s]+|mailto:[^\\s@]+@[^\\s]+)$"),
            QRegularExpression::CaseInsensitiveOption);
    if (word.size() < 5 || !address.match(word).hasMatch())
        return false;
    const QString url = word.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ? QStringLiteral("http://") + word
                                                                                     : word;
    QTextCursor r(editor_->document());
    r.setPosition(b.position() + start);
    r.setPosition(b.position() + start + int(word.size()), QTextCursor::KeepAnchor);
    r.beginEditBlock();
    r.setCharFormat(hyperFormat(r.charFormat(), url));
    r.endEditBlock();
    return true;
}

void TframeRichView::hoverLink(const QPoint& pos)
{
    // The link under the mouse shows red; the document itself is not changed.
    const QString href = pos.x() < 0 ? QString() : editor_->anchorAt(pos);
    editor_->viewport()->setCursor(href.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    QList<QTextEdit::ExtraSelection> marks;
    if (!href.isEmpty()) {
        const QTextCursor at = editor_->cursorForPosition(pos);
        const QTextBlock b = at.block();
        int start = -1, end = -1;
        // Finds the run of adjacent fragments with this href that reaches the hovered position. A
        // different fragment stops the scan once the run reaches that position; otherwise it drops
        // the run and the search starts again.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const bool same = fr.charFormat().anchorHref() == href;
            if (same && start < 0)
                start = fr.position();
            if (same)
                end = fr.position() + fr.length();
            if (!same && start >= 0 && end >= at.position())
                break;
            if (!same)
                start = -1;
        }
        if (start >= 0) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(editor_->document());
            mark.cursor.setPosition(start);
            mark.cursor.setPosition(end, QTextCursor::KeepAnchor);
            mark.format.setForeground(QColor(255, 0, 0));
            marks.append(mark);
        }
    }
    // An empty list clears the previous mark.
    editor_->setExtraSelections(marks);
}
