#include "controls/Anchors.h"

#include "controls/DbControl.h"
#include "controls/TdbPageControl.h"
#include "controls/TdbTabSheet.h"

#include <QEvent>
#include <QWidget>

namespace kestro {

namespace {

// A tab sheet's size follows its page control's, which is known before the
// sheet is first laid out.
QSize anchorContainerSize(QWidget* container)
{
    if (auto* sheet = qobject_cast<TdbTabSheet*>(container))
        if (TdbPageControl* pc = sheet->PageControl())
            return pc->size();
    return container->size();
}

// One axis of a control: `nearSide` and `farSide` say which of its sides are
// anchored; `delta` is how much the container grew since the place was taken.
void followAxis(bool nearSide, bool farSide, int pos, int size, int delta, int& outPos, int& outSize)
{
    if (nearSide && farSide) {
        outPos = pos;
        outSize = qMax(0, size + delta);
    } else if (farSide) {
        outPos = pos + delta;
        outSize = size;
    } else if (!nearSide) {
        outPos = pos + delta / 2;
        outSize = size;
    }
}

// Moves the anchored controls of the containers it watches.
class AnchorFollower : public QObject {
public:
    static AnchorFollower& instance()
    {
        static AnchorFollower follower;
        return follower;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A tab sheet that was not current gets its size when it is shown.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            followContainer(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void followContainer(QWidget* container)
    {
        const QSize now = anchorContainerSize(container);
        for (QObject* o : container->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (DbControl* c = w && !w->isWindow() ? dbControl(w) : nullptr)
                c->followAnchors(now);
        }
    }
};

void watchAnchorContainer(QWidget* container)
{
    container->installEventFilter(&AnchorFollower::instance());
}

} // namespace

void DbControl::takeAnchorPlace()
{
    QWidget* container = self_->parentWidget();
    // Pages of a page control are placed by its layout, not by anchors.
    if (!container || self_->isWindow() || container->layout())
        return;
    anchorContainer_ = container;
    anchorRect_ = self_->geometry();
    anchorBase_ = anchorContainerSize(container);
    if (anchors_ != ctl::TAnchors(ctl::akLeft | ctl::akTop))
        watchAnchorContainer(container);
}

void DbControl::followAnchors(QSize containerSize)
{
    if (anchors_ == ctl::TAnchors(ctl::akLeft | ctl::akTop))
        return;
    if (anchorContainer_ != self_->parentWidget()) {
        takeAnchorPlace();
        return;
    }
    QRect g = self_->geometry();
    int x = g.x(), y = g.y(), w = g.width(), h = g.height();
    followAxis(anchors_ & ctl::akLeft, anchors_ & ctl::akRight, anchorRect_.x(), anchorRect_.width(),
               containerSize.width() - anchorBase_.width(), x, w);
    followAxis(anchors_ & ctl::akTop, anchors_ & ctl::akBottom, anchorRect_.y(), anchorRect_.height(),
               containerSize.height() - anchorBase_.height(), y, h);
    const QRect next(x, y, w, h);
    if (next != g)
        self_->setGeometry(next);
}

void takeAnchorPlaces(QWidget* form)
{
    for (QWidget* w : form->findChildren<QWidget*>())
        if (DbControl* c = !w->isWindow() ? dbControl(w) : nullptr)
            c->takeAnchorPlace();
}

} // namespace kestro
