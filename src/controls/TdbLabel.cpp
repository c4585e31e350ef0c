/*
 * Builds the label's Qt alignment from its stored alignment and layout, and resizes the label to
 * fit its text whenever AutoSize is on.
 */
#include "controls/TdbLabel.h"

#include "controls/detail/Layout.h"

TdbLabel::TdbLabel(QWidget* parent) : QLabel(parent), DbControl(this)
{
    setAutoFillBackground(false);
    align();
}

void TdbLabel::setCaption(const QString& v)
{
    setText(v);
    if (autoSize_)
        adjustSize();
}

void TdbLabel::setAutoSize(bool v)
{
    autoSize_ = v;
    if (v)
        adjustSize();
}

void TdbLabel::align()
{
    QLabel::setAlignment(kestro::detail::horizontal(alignment_) | kestro::detail::vertical(layout_));
}
