#include "controls/PicturePaint.h"

#include <QLabel>
#include <QPainter>

namespace kestro {

QRect proportionalRect(QSize picture, QSize box, bool stretch, bool center)
{
    QSize size = picture;
    if (stretch || size.width() > box.width() || size.height() > box.height())
        size.scale(box, Qt::KeepAspectRatio);
    // Example: a 200x100 picture in a 100x100 box scales to 100x50; centred, it sits at (0, 25).
    const QPoint at = center ? QPoint((box.width() - size.width()) / 2, (box.height() - size.height()) / 2) : QPoint();
    return QRect(at, size);
}

bool paintProportional(QLabel* label)
{
    // Only the horizontal-centre flag is tested, yet a centred picture is centred on both axes.
    const QPixmap shown = label->pixmap();
    if (shown.isNull())
        return false;
    // The device-independent size keeps high-DPI pixmaps at their logical size, so it is
    // comparable with the label's contents rectangle.
    const QSize natural = shown.deviceIndependentSize().toSize();
    QPainter p(label);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(proportionalRect(natural, label->contentsRect().size(), label->hasScaledContents(),
                                  label->alignment().testFlag(Qt::AlignHCenter))
                     .translated(label->contentsRect().topLeft()),
                 shown);
    return true;
}

} // namespace kestro
