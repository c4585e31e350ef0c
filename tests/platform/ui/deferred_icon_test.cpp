/*
 * Checks that deferredIcon takes a function returning a QIcon and runs it only when the icon is
 * first drawn, not when it is built, copied or tested with isNull. The result is shared by copies
 * and drawn like the plain icon in every mode. It also checks that DeferredIconStyle answers
 * standardIcon with an icon that asks its wrapped style only when first drawn, asks at once when
 * given a QStyleOption, and draws nothing once the widget it was asked for is deleted.
 */
#include "platform/ui/DeferredIcon.h"

#include <QImage>
#include <QStyleOption>
#include <QWidget>
#include <QPainter>

#include <gtest/gtest.h>

using kestro::deferredIcon;

namespace {

// A 16×16 pixmap of one colour, so a drawn picture can be checked by the colour of its centre
// pixel (8, 8).
QPixmap square(const QColor& color)
{
    QPixmap p(16, 16);
    p.fill(color);
    return p;
}

} // namespace

TEST(DeferredIcon, MakesThePictureOnceWhenFirstAskedForAndSharesItWithCopies)
{
    int made = 0;
    const QIcon icon = deferredIcon([&made] {
        ++made;
        return QIcon(square(Qt::red));
    });
    const QIcon copy = icon;
    // isNull must not run the function: made is still 0 on the next line.
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(made, 0);

    // Drawing through the copy runs the function once; the later actualSize and paint calls on the
    // original reuse that picture, so made stays 1.
    const QImage shown = copy.pixmap(16, 16).toImage();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(shown.pixelColor(8, 8), QColor(Qt::red));
    // Asked for 32×32, actualSize gives the picture's own 16×16, so size queries also go to the
    // built icon.
    EXPECT_EQ(icon.actualSize(QSize(32, 32)), QSize(16, 16));
    QImage target(16, 16, QImage::Format_ARGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    icon.paint(&painter, QRect(0, 0, 16, 16));
    painter.end();
    EXPECT_EQ(target.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(made, 1);
}

TEST(DeferredIcon, DrawsAsTheIconOfItsPictureInEveryMode)
{
    const QIcon deferred = deferredIcon([] { return QIcon(square(Qt::blue)); });
    const QIcon plain(square(Qt::blue));
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
        EXPECT_EQ(deferred.pixmap(16, 16, mode).toImage(), plain.pixmap(16, 16, mode).toImage()) << int(mode);
}

TEST(DeferredIcon, AnEmptyPictureIsANullIconOnceMade)
{
    const QIcon icon = deferredIcon([] { return QIcon(); });
    // The pixmap request comes first because it builds the icon; only then does isNull report the
    // empty result.
    EXPECT_TRUE(icon.pixmap(16, 16).isNull());
    EXPECT_TRUE(icon.isNull());
}

namespace {

// Counts the standard icons asked of it.
class CountingStyle : public QProxyStyle {
public:
    // Mutable because standardIcon is const.
    mutable int asked = 0;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        ++asked;
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

TEST(DeferredIconStyle, StandardIconsAreAskedOfTheWrappedStyleWhenFirstDrawn)
{
    auto* counting = new CountingStyle;
    kestro::DeferredIconStyle style(counting);
    const QIcon icon = style.standardIcon(QStyle::SP_DialogYesButton);
    EXPECT_EQ(counting->asked, 0);
    const QImage drawn = icon.pixmap(32, 32).toImage();
    EXPECT_EQ(counting->asked, 1);
    EXPECT_FALSE(drawn.isNull());
    // This direct call on counting also adds to asked, which is why the count is 2 after the icon
    // is drawn a second time.
    EXPECT_EQ(drawn, counting->standardIcon(QStyle::SP_DialogYesButton, nullptr, nullptr).pixmap(32, 32).toImage());
    icon.pixmap(16, 16);
    EXPECT_EQ(counting->asked, 2); // once by the comparison above; the icon asks only once

    // A call that describes its moment with an option is answered at once.
    QStyleOption option;
    // With an option the wrapped style is asked during this call, before anything is drawn: asked
    // goes from 2 to 3.
    style.standardIcon(QStyle::SP_DialogNoButton, &option);
    EXPECT_EQ(counting->asked, 3);
}

TEST(DeferredIconStyle, AnIconForAWidgetGoneBeforeItIsDrawnIsEmpty)
{
    kestro::DeferredIconStyle style;
    auto* widget = new QWidget;
    // The widget is given as the third argument and deleted before the first draw, so the pixmap
    // drawn afterwards is null.
    const QIcon icon = style.standardIcon(QStyle::SP_DialogYesButton, nullptr, widget);
    delete widget;
    EXPECT_TRUE(icon.pixmap(16, 16).isNull());
}
