/*
 * Shows one tooltip-styled label beside a screen rectangle and hides it after a delay. The label
 * and its single-shot hide timer are made on first use and reused by later calls.
 * showBalloonBeside sizes the label to the new text, picks a side within the available area of the
 * screen under the rectangle's centre, and restarts the timer. shownBalloon reports the label only
 * while it is visible.
 */
#include "platform/ui/BalloonHint.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

namespace kestro {

namespace {

// QPointer turns null when the label is deleted, so balloonLabel builds a new one instead of using
// a freed widget.
QPointer<QLabel> balloon;
QPointer<QTimer> hideTimer;

QLabel* balloonLabel()
{
    if (!balloon) {
        balloon = new QLabel(nullptr, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
        balloon->setObjectName(QStringLiteral("BalloonHint"));
        balloon->setForegroundRole(QPalette::ToolTipText);
        balloon->setBackgroundRole(QPalette::ToolTipBase);
        balloon->setAutoFillBackground(true);
        balloon->setFrameStyle(QFrame::Box | QFrame::Plain);
        balloon->setMargin(4);
        balloon->setWordWrap(false);
        hideTimer = new QTimer(balloon);
        hideTimer->setSingleShot(true);
        QObject::connect(hideTimer, &QTimer::timeout, balloon, &QWidget::hide);
    }
    // Reapplied on every call, not only at creation, so a later change of the tooltip palette or
    // font shows on the next hint.
    balloon->setPalette(QToolTip::palette());
    balloon->setFont(QToolTip::font());
    return balloon;
}

} // namespace

void showBalloonBeside(const QString& text, int hideAfterMs, const QRect& around)
{
    QLabel* label = balloonLabel();
    label->setText(text);
    label->adjustSize();
    const QSize size = label->size();
    const int gap = 4;
    QScreen* screen = QGuiApplication::screenAt(around.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(around.topLeft(), QSize(1 << 16, 1 << 16));
    // Centres the label on the rectangle vertically, clamped to the area; qMax keeps the upper
    // bound no lower than the top when the label is taller than the area. Example: centre y 100
    // and height 40 give 80.
    const int top = qBound(area.top(), around.center().y() - size.height() / 2, qMax(area.top(), area.bottom() - size.height()));
    QPoint at;
    if (around.right() + gap + size.width() <= area.right())
        at = QPoint(around.right() + gap, top);
    else if (around.left() - gap - size.width() >= area.left())
        at = QPoint(around.left() - gap - size.width(), top);
    else {
        // Above covers what was filled before; below only when nothing else fits.
        const int left = qBound(area.left(), around.left(), qMax(area.left(), area.right() - size.width()));
        const int above = around.top() - gap - size.height();
        at = QPoint(left, above >= area.top() ? above : around.bottom() + gap);
    }
    label->move(at);
    label->show();
    label->raise();
    // Restarting the running timer keeps an earlier hint's timeout from hiding this text early; a
    // negative delay counts as 0.
    hideTimer->start(qMax(0, hideAfterMs));
}

QWidget* shownBalloon()
{
    return balloon && balloon->isVisible() ? balloon.data() : nullptr;
}

} // namespace kestro
