/*
 * Sets up the panel with no border and a raised outer bevel. Its caption lives in a child label
 * that fills the contents rect beneath the other children.
 */
#include "controls/TdbPanel.h"

#include "controls/detail/Layout.h"

#include <QLabel>

TdbPanel::TdbPanel(QWidget* parent) : QFrame(parent), DbControl(this), captionLabel_(new QLabel(this))
{
    // The panel paints its own colour.
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
    setBorderStyle(ctl::bsNone);
    setBevelInner(ctl::bvNone);
    setBevelOuter(ctl::bvRaised);
    // Clicks on the caption go to the panel itself.
    captionLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    showCaption();
}

void TdbPanel::showCaption()
{
    captionLabel_->setText(showCaption_ ? caption_ : QString());
    captionLabel_->setAlignment(kestro::detail::horizontal(alignment_) | kestro::detail::vertical(vertical_));
    captionLabel_->setGeometry(contentsRect());
    captionLabel_->lower();
}

void TdbPanel::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    // The label must follow the new contents rect.
    captionLabel_->setGeometry(contentsRect());
}
