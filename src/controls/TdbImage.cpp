/*
 * Loads and holds a decoded picture, shows it as the label's pixmap and paints it proportionally
 * on request.
 */
#include "controls/TdbImage.h"
#include "controls/PicturePaint.h"

#include <QPixmap>

void TdbImage::LoadPicture(const QString& FileName)
{
    kestro::HeldPicture loaded = kestro::LoadPictureFile(FileName);
    if (!loaded.isNull())
        setPicture(std::move(loaded));
}

void TdbImage::setPicture(kestro::HeldPicture picture)
{
    held_ = std::move(picture);
    setPixmap(QPixmap::fromImage(held_.image));
}

void TdbImage::paintEvent(QPaintEvent* e)
{
    // When proportional painting is off or reports false, the label paints its pixmap the usual
    // way.
    if (!Proportional() || !kestro::paintProportional(this))
        QLabel::paintEvent(e);
}
