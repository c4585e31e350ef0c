#include "script/api/CanvasMembers.h"

#include "controls/TCheckComboBox.h"
#include "platform/handles/HandleTable.h"
#include "platform/graphics/Color.h"
#include "script/api/Members.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QWidget>

namespace kestro {

namespace {

// What the canvas draws on: an image over the control, painted after the
// control has painted itself (a scroll area's viewport for grids).
class ControlLayer : public graphics::CanvasTarget {
public:
    explicit ControlLayer(QWidget* control) : CanvasTarget(control)
    {
        auto* area = qobject_cast<QAbstractScrollArea*>(control);
        surface_ = area ? area->viewport() : control;
        image_ = blank(surface_->size());
        surface_->installEventFilter(this);
    }
    ~ControlLayer() override { delete painter_; }

    QPainter* begin() override
    {
        painter_ = new QPainter(&image_);
        return painter_;
    }
    void end() override
    {
        delete painter_;
        painter_ = nullptr;
        changed();
    }
    QImage* image() override { return &image_; }
    QSize size() const override { return image_.size(); }
    void changed() override { surface_->update(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != surface_) return false;
        if (e->type() == QEvent::Resize && !painter_) {
            QImage grown = blank(surface_->size());
            QPainter(&grown).drawImage(0, 0, image_);
            image_ = grown;
        } else if (e->type() == QEvent::Paint && !inPaint_) {
            // the control paints first, then what the script drew goes over it
            inPaint_ = true;
            QCoreApplication::sendEvent(surface_, e);
            inPaint_ = false;
            QPainter p(surface_);
            p.setClipRegion(static_cast<QPaintEvent*>(e)->region());
            p.drawImage(0, 0, image_);
            return true;
        }
        return false;
    }

private:
    static QImage blank(QSize s)
    {
        QImage img(s.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        return img;
    }

    QWidget* surface_;
    QImage image_;
    QPainter* painter_ = nullptr;
    bool inPaint_ = false;
};

// What a combo box's list items are drawn on: the painter of the item its
// draw-item event is drawing; nothing outside of that event.
class ItemPainter : public graphics::CanvasTarget {
public:
    explicit ItemPainter(TCheckComboBox* box) : CanvasTarget(box), box_(box) {}

    QPainter* begin() override
    {
        painter_ = box_->itemPainter();
        if (painter_) painter_->save();
        return painter_;
    }
    void end() override
    {
        if (painter_) painter_->restore();
        painter_ = nullptr;
    }
    QSize size() const override { return box_->view()->viewport()->size(); }

private:
    TCheckComboBox* box_;
    QPainter* painter_ = nullptr;
};

// Each item starts with the list's font and the colours of its state, as
// the list would draw it.
void prepareForItem(TCanvas& canvas, const QStyleOptionViewItem& option)
{
    const bool selected = option.state & QStyle::State_Selected;
    canvas.brush()->setColor(graphics::fromQColor(selected ? option.palette.highlight().color() : option.palette.base().color()));
    graphics::TFont& f = *canvas.font();
    f.setName(option.font.family());
    f.setSize(option.font.pointSizeF() > 0 ? qRound(option.font.pointSizeF()) : qRound(option.font.pixelSize() * 72.0 / 96));
    f.setStyle((option.font.bold() ? graphics::TFont::fsBold : 0) | (option.font.italic() ? graphics::TFont::fsItalic : 0) |
               (option.font.underline() ? graphics::TFont::fsUnderline : 0) |
               (option.font.strikeOut() ? graphics::TFont::fsStrikeOut : 0));
    f.setColor(graphics::fromQColor(selected ? option.palette.highlightedText().color() : option.palette.text().color()));
}

TCanvas* itemCanvasOf(TCheckComboBox* box)
{
    auto* canvas = new TCanvas(new ItemPainter(box), box);
    box->beforeDrawItem = [canvas = QPointer<TCanvas>(canvas)](const QStyleOptionViewItem& option) {
        if (canvas) prepareForItem(*canvas, option);
    };
    return canvas;
}

} // namespace

TCanvas* canvasOf(QWidget* control)
{
    if (!control) return nullptr;
    if (auto* c = control->findChild<TCanvas*>(QString(), Qt::FindDirectChildrenOnly)) return c;
    if (auto* box = qobject_cast<TCheckComboBox*>(control)) return itemCanvasOf(box);
    // a canvas a script freed leaves its layer, which the next one draws on
    for (QObject* child : control->children())
        if (auto* layer = dynamic_cast<ControlLayer*>(child)) return new TCanvas(layer, control);
    return new TCanvas(new ControlLayer(control), control);
}

namespace api {
void canvas(ApiCall& c)
{
    auto* w = qobject_cast<QWidget*>(c.object);
    if (w) c.result = Variant(int(HandleTable::instance().add(canvasOf(w))));
}
} // namespace api

} // namespace kestro
