/*
 * Checks that deferredIcon gives a QIcon whose picture comes from the given function only when it
 * is first drawn or asked for. The picture is made once for the icon and all its copies, and from
 * then on acts like an ordinary icon of that picture in size, painting and every mode. A function
 * that returns an empty pixmap leaves the icon null once the picture is made.
 */
#include "platform/core/DeferredIcon.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using kestro::deferredIcon;

namespace {

// A solid 16 by 16 pixmap, so the single pixel at (8, 8) shows which function made it.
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
        return square(Qt::red);
    });
    const QIcon copy = icon;
    // isNull has to answer without making the picture, because made is still zero on the next
    // line.
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(made, 0);

    const QImage shown = copy.pixmap(16, 16).toImage();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(shown.pixelColor(8, 8), QColor(Qt::red));
    // Asking for 32 by 32 gives 16 by 16, so the icon does not scale its one picture up.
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
    const QIcon deferred = deferredIcon([] { return square(Qt::blue); });
    const QIcon plain(square(Qt::blue));
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
        EXPECT_EQ(deferred.pixmap(16, 16, mode).toImage(), plain.pixmap(16, 16, mode).toImage()) << int(mode);
}

TEST(DeferredIcon, AnEmptyPictureIsANullIconOnceMade)
{
    // Before anything is drawn, the icon cannot know that the picture is empty; the order of these
    // two checks makes the picture first.
    const QIcon icon = deferredIcon([] { return QPixmap(); });
    EXPECT_TRUE(icon.pixmap(16, 16).isNull());
    EXPECT_TRUE(icon.isNull());
}
