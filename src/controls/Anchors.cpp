#include "controls/Anchors.h"

#include "controls/DbControl.h"
#include "controls/TdbPageControl.h"
#include "controls/TAForm.h"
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

namespace {

struct Placed {
    QRect r;
    bool nearSide, farSide; // anchored on this axis
    int minSize;            // what a stretched control keeps
};

// How far one axis may shrink: `along` reads the axis of a rectangle
// (position, size), `across` tells whether two controls share a line.
template <class Along, class Across>
int shrinkRoom(const QList<Placed>& controls, int base, Along along, Across across)
{
    int room = base;
    for (const Placed& c : controls) {
        const auto [pos, size] = along(c.r);
        if (c.nearSide && c.farSide) {
            room = qMin(room, size - c.minSize);
        } else if (c.farSide) {
            room = qMin(room, pos);
            // it moves toward the fixed controls before it
            for (const Placed& f : controls) {
                const auto [fpos, fsize] = along(f.r);
                if (&f != &c && f.nearSide && !f.farSide && fpos + fsize <= pos && across(f.r, c.r))
                    room = qMin(room, pos - (fpos + fsize));
            }
        } else if (c.nearSide) {
            room = qMin(room, base - (pos + size));
        } else {
            room = qMin(room, 2 * pos); // centred: moves by half
        }
    }
    return qMax(0, room);
}

} // namespace

QSize fittingMinimumSize(QWidget* container)
{
    QList<std::pair<QWidget*, DbControl*>> placed;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (DbControl* c = w && !w->isWindow() && !w->isHidden() ? dbControl(w) : nullptr)
            placed.append({w, c});
    }
    if (placed.isEmpty() || container->layout())
        return {};
    const QSize base = anchorContainerSize(container);
    const auto axis = [&](bool horizontal) {
        QList<Placed> out;
        for (const auto& [w, c] : placed) {
            const ctl::TAnchors a = c->Anchors();
            const bool nearSide = a & (horizontal ? ctl::akLeft : ctl::akTop);
            const bool farSide = a & (horizontal ? ctl::akRight : ctl::akBottom);
            // Only a control that stretches keeps a least size; asking for
            // it lays out the text of every label on the form.
            int least = 0;
            if (nearSide && farSide) {
                const QSize s = w->minimumSizeHint().expandedTo(QSize(24, 16)).expandedTo(w->minimumSize());
                least = horizontal ? s.width() : s.height();
            }
            out.append({w->geometry(), nearSide, farSide, least});
        }
        return out;
    };
    const auto overlapsV = [](const QRect& a, const QRect& b) { return a.top() < b.bottom() && b.top() < a.bottom(); };
    const auto overlapsH = [](const QRect& a, const QRect& b) { return a.left() < b.right() && b.left() < a.right(); };
    const int width = base.width() - shrinkRoom(axis(true), base.width(),
                                                [](const QRect& r) { return std::pair{r.x(), r.width()}; }, overlapsV);
    const int height = base.height() - shrinkRoom(axis(false), base.height(),
                                                  [](const QRect& r) { return std::pair{r.y(), r.height()}; }, overlapsH);
    return {width, height};
}

void keepControlsFitting(QWidget* form)
{
    QWidget* area = clientAreaOf(form);
    const QSize least = fittingMinimumSize(area);
    if (least.isEmpty())
        return;
    DbControl* c = dbControl(form);
    const int menu = form->height() - area->height();
    if (c && c->MinWidth() <= 0)
        form->setMinimumWidth(least.width());
    if (c && c->MinHeight() <= 0)
        form->setMinimumHeight(least.height() + menu);
}

} // namespace kestro
