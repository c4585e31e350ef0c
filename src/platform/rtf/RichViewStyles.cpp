/*
 * Scripts use these objects to read and change the frame's text style table. A TFontInfo holds no
 * font data of its own. For each get or set it copies the frame's QTextCharFormat for its index,
 * reads or changes one attribute, and a setter hands the whole format back through setTextStyle,
 * so every read sees the frame's current table. TFontInfos makes those items on demand and keeps
 * them as its children. TRVStyle and TRVPrint give fixed object names under which scripts find the
 * style table and the print margins.
 */
#include "RichViewStyles.h"
#include "TframeRichView.h"

#include <QColor>
#include <QFont>

namespace {

// Colour ints are 0x00BBGGRR with red in the low byte. For example, 0x0000FF gives red 255, green
// 0 and blue 0, and color() packs the same layout back.
QColor fromBgr(int c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }

} // namespace

TFontInfo::TFontInfo(TframeRichView* frame, int index, QObject* parent) : QObject(parent), frame_(frame), index_(index)
{
}

int TFontInfo::size() const
{
    return qRound(frame_->textStyle(index_).fontPointSize());
}

void TFontInfo::setSize(int points)
{
    QTextCharFormat f = frame_->textStyle(index_);
    // A size below 1 point is raised to 1, so 0 or a negative size never reaches the format.
    f.setFontPointSize(qMax(1, points));
    frame_->setTextStyle(index_, f);
}

QString TFontInfo::fontName() const
{
    const QStringList families = frame_->textStyle(index_).fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.first();
}

void TFontInfo::setFontName(const QString& name)
{
    QTextCharFormat f = frame_->textStyle(index_);
    f.setFontFamilies({name});
    frame_->setTextStyle(index_, f);
}

int TFontInfo::color() const
{
    const QTextCharFormat f = frame_->textStyle(index_);
    // A style with no foreground brush reads as 0 rather than as an invalid colour, so scripts
    // always get a number.
    if (!f.hasProperty(QTextFormat::ForegroundBrush))
        return 0;
    const QColor c = f.foreground().color();
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

void TFontInfo::setColor(int color)
{
    QTextCharFormat f = frame_->textStyle(index_);
    f.setForeground(fromBgr(color));
    frame_->setTextStyle(index_, f);
}

int TFontInfo::style() const
{
    const QTextCharFormat f = frame_->textStyle(index_);
    // Any weight from DemiBold upward counts as bold. For example, a bold italic style reads as 1
    // | 2 = 3.
    return (f.fontWeight() >= QFont::DemiBold ? 1 : 0) | (f.fontItalic() ? 2 : 0) | (f.fontUnderline() ? 4 : 0)
            | (f.fontStrikeOut() ? 8 : 0);
}

void TFontInfo::setStyle(int bits)
{
    QTextCharFormat f = frame_->textStyle(index_);
    f.setFontWeight(bits & 1 ? QFont::Bold : QFont::Normal);
    f.setFontItalic(bits & 2);
    f.setFontUnderline(bits & 4);
    f.setFontStrikeOut(bits & 8);
    frame_->setTextStyle(index_, f);
}

TFontInfos::TFontInfos(TframeRichView* frame, QObject* parent) : QObject(parent), frame_(frame)
{
    setObjectName(QStringLiteral("TextStyles"));
}

int TFontInfos::count() const
{
    return frame_->textStyleCount();
}

TFontInfo* TFontInfos::item(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // Items are made for every index up to the one asked, so items_[i] always wraps style i.
    // Asking for 3 first makes items 0 to 3 at once.
    while (items_.size() <= index)
        items_.append(new TFontInfo(frame_, int(items_.size()), this));
    return items_[index];
}

TRVStyle::TRVStyle(TframeRichView* frame, QObject* parent)
    : QObject(parent), textStyles_(new TFontInfos(frame, this))
{
    setObjectName(QStringLiteral("RVStyle1"));
}

TRVPrint::TRVPrint(QObject* parent) : QObject(parent), margins_(new TRVUnitsRect(this))
{
    setObjectName(QStringLiteral("PrintSetup"));
    margins_->setObjectName(QStringLiteral("Margins"));
}
