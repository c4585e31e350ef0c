#pragma once
// The short message a control gets when its value is missing or wrong. It
// is placed beside the control, to its right where the screen has room,
// else to its left, else above it (over what was filled before), below it
// only when nothing else fits: it never covers the control itself nor, in
// the usual top-to-bottom form, the field that comes next.

#include <QRect>
#include <QString>

class QWidget;

namespace kestro {

void showBalloonBeside(const QString& text, int hideAfterMs, const QRect& around);

// The hint shown last, while it is visible; null otherwise (for tests).
QWidget* shownBalloon();

} // namespace kestro
