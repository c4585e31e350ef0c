/*
 * Shows one page of a report's node tree in a QGraphicsScene and edits it with the mouse, the
 * keyboard and drops. rebuild discards every scene item and makes one NodeItem per band on the
 * page and per object in a band, each at the page's printable area plus its Left/Top. Every edit
 * writes to the nodes first and then calls rebuild, between the aboutToChange and changed signals.
 * selection_ holds node pointers, which rebuild restores by name. During a drag, mouseMoveEvent
 * only moves items, and mouseReleaseEvent writes the result to the nodes. Read-only pages show a
 * grey sheet with a note and take no edits.
 */
#include "platform/report_designer/DesignCanvas.h"

#include "platform/report/Report.h"
#include "platform/report_designer/DesignModel.h"
#include "platform/report_designer/FrameSides.h"
#include "platform/report_designer/LaidOutText.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace kestro::report::design {

namespace {
// Side of a resize handle, the hit tolerance around each handle's centre, and the margin
// boundingRect adds for the handles.
constexpr double kHandle = 5;
const QColor kBandFill(240, 244, 250);
const QColor kBandLine(150, 170, 200);
const QColor kSelection(30, 100, 220);

// The eight resize handles around r: corners and edge middles, clockwise
// from the top left.
QVector<QPointF> handlePoints(const QRectF& r)
{
    return {r.topLeft(), QPointF(r.center().x(), r.top()), r.topRight(), QPointF(r.right(), r.center().y()),
            r.bottomRight(), QPointF(r.center().x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), r.center().y())};
}

// Mask of the four side bits tested by framedAround.
constexpr int kAllSides = 15;

QColor frameColor(const Node& n) { return parseColor(n.attr(QStringLiteral("Frame.Color")), Qt::black); }

// A frame on all four sides in an opaque colour hides the outline under it.
bool framedAround(const Node& n)
{
    // For example, Frame.Typ 15 in an opaque colour hides the dotted outline, while 7, or 15 in a
    // translucent colour, keeps it.
    return (n.integer(QStringLiteral("Frame.Typ")) & kAllSides) == kAllSides && frameColor(n).alpha() == 255;
}

void drawFrame(QPainter& p, const Node& n, const QRectF& r)
{
    const int typ = n.integer(QStringLiteral("Frame.Typ"));
    // Frame.Typ 0 draws no frame; widths below 1 are raised to 1.
    if (!typ) return;
    drawFrameSides(p, typ, frameColor(n), std::max(1.0, n.number(QStringLiteral("Frame.Width"), 1)), r);
}

bool showsText(const QString& className)
{
    return className == u"TfrxMemoView" || className == u"TfrxSysMemoView" || className == u"TfrxRichView";
}

// Grows with every change to the node or to one it takes its font from.
quint64 fontStamp(const Node& n)
{
    quint64 stamp = 0;
    // Sums the versions up the parent chain, so a change to any ancestor changes the stamp and
    // makes NodeItem::font recompute.
    for (const Node* at = &n; at; at = at->parent) stamp += at->version;
    return stamp;
}

void drawObject(QPainter& p, const Node& n, const QRectF& r, const QFont& font)
{
    const QString& c = n.className;
    // Fill.BackColor is read first, then Color; an invalid colour leaves the background unfilled.
    const QColor fill = parseColor(n.attr(QStringLiteral("Fill.BackColor"), n.attr(QStringLiteral("Color"))));
    if (fill.isValid()) p.fillRect(r, fill);
    if (c == u"TfrxLineView") {
        p.setPen(QPen(parseColor(n.attr(QStringLiteral("Frame.Color")), Qt::black),
                      std::max(1.0, n.number(QStringLiteral("Frame.Width"), 1))));
        // A line runs top-left to bottom-right when it is Diagonal or has both sizes non-zero,
        // horizontally when only the width is set, and vertically otherwise.
        p.drawLine(r.topLeft(), n.flag(QStringLiteral("Diagonal")) || (r.width() && r.height()) ? r.bottomRight()
                                : r.width() ? r.topRight() : r.bottomLeft());
        return;
    }
    // a faint outline shows where frameless objects are
    const bool readOnly = isReadOnlyObject(n);
    // Read-only objects always get the outline and are then covered in grey with their class and
    // name.
    if (readOnly || !framedAround(n)) {
        p.setPen(QPen(QColor(200, 200, 200), 0, Qt::DotLine));
        p.drawRect(r);
    }
    if (readOnly) {
        p.fillRect(r, QColor(215, 215, 215));
        p.setPen(Qt::darkGray);
        p.drawText(r, Qt::AlignCenter, n.className + u'\n' + n.name());
        return;
    }
    if (showsText(c)) {
        // Text wins over Memo.Text whenever it is present, even when empty; CRLF becomes LF so
        // line breaks count once.
        QString text = n.has(QStringLiteral("Text")) ? n.attr(QStringLiteral("Text")) : n.attr(QStringLiteral("Memo.Text"));
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        p.setFont(font);
        p.setPen(parseColor(n.attr(QStringLiteral("Font.Color")), Qt::black));
        const QString ha = n.attr(QStringLiteral("HAlign")), va = n.attr(QStringLiteral("VAlign"));
        int flags = ha == u"haRight" ? Qt::AlignRight : ha == u"haCenter" ? Qt::AlignHCenter : Qt::AlignLeft;
        flags |= va == u"vaBottom" ? Qt::AlignBottom : va == u"vaCenter" ? Qt::AlignVCenter : Qt::AlignTop;
        // WordWrap counts as on when the attribute is absent.
        if (n.flag(QStringLiteral("WordWrap"), true)) flags |= Qt::TextWordWrap;
        // Text is inset by 2 horizontally and 1 vertically inside the object.
        drawLaidOutText(p, r.adjusted(2, 1, -2, -1), flags, text, r);
    } else if (c == u"TfrxShapeView") {
        p.setPen(QPen(parseColor(n.attr(QStringLiteral("Frame.Color")), Qt::black), 1));
        const QString s = n.attr(QStringLiteral("Shape"), QStringLiteral("skRectangle"));
        if (s == u"skEllipse") p.drawEllipse(r);
        else if (s == u"skRoundRectangle") p.drawRoundedRect(r, 8, 8);
        else if (s == u"skTriangle")
            p.drawPolygon(QPolygonF{QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()});
        else p.drawRect(r);
    } else if (c == u"TfrxCheckBoxView") {
        // The box side is the smaller side minus 4, centred: a 20×16 object gives a 12×12 box.
        // Checked defaults to true, so the cross shows when it is unset.
        const double side = std::min(r.width(), r.height()) - 4;
        const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        p.setPen(Qt::black);
        p.drawRect(box);
        if (n.flag(QStringLiteral("Checked"), true)) {
            p.drawLine(box.topLeft(), box.bottomRight());
            p.drawLine(box.topRight(), box.bottomLeft());
        }
    } else if (std::shared_ptr<TfrxView> v = makeView(n)) {
        p.save();
        // The translation maps the view's own Left/Top onto r's top-left, so Draw can use its
        // stored coordinates unchanged.
        p.translate(r.topLeft() - QPointF(v->Left, v->Top));
        v->Draw(p, 1, 1, 0, 0);
        p.restore();
    } else {
        // pictures, bar codes and kinds the designer does not draw: their name and binding
        p.setPen(Qt::darkGray);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(11);
        p.setFont(f);
        // The label is the class's name prefix and the object's name, plus its data field
        // expression when one is bound.
        QString label = namePrefix(c) + u'\n' + n.name();
        if (!n.attr(QStringLiteral("DataField")).isEmpty())
            label += u'\n' + fieldExpression(n.attr(QStringLiteral("DataSetName")), n.attr(QStringLiteral("DataField")));
        p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, label);
    }
    // The frame is drawn last, over fill and content; lines and read-only objects return before
    // reaching it.
    drawFrame(p, n, r);
}

} // namespace

// ---------------------------------------------------------------- items

class NodeItem : public QGraphicsItem {
public:
    NodeItem(Node* n, bool band) : node(n), band(band) {}
    Node* node;
    bool band;
    bool selected = false;
    // Item size in scene units. For bands the width is the printable area's, not the node's.
    QSizeF size;

    // A text's font, worked out for all of a page's objects as their items
    // are made rather than between drawing the glyphs of each, and again
    // once its node or one it takes the font from has changed.
    void keepFont()
    {
        if (!showsText(node->className)) return;
        font_ = objectFont(*node);
        // Storing the stamp alongside the font lets font() tell whether the font is stale.
        fontStamp_ = fontStamp(*node);
    }
    const QFont& font()
    {
        // Recomputes lazily, only when the node or an ancestor has changed since the last
        // keepFont.
        if (fontStamp_ != fontStamp(*node)) keepFont();
        return font_;
    }

    void setGeometry(const QPointF& pos, const QSizeF& s)
    {
        // boundingRect depends on size, so the scene has to be told before the size changes, or it
        // keeps a stale area for drawing and hit tests.
        prepareGeometryChange();
        setPos(pos);
        size = s;
    }
    QRectF rect() const { return QRectF(QPointF(0, 0), size); }
    // Bands reserve 14 units above for the caption drawn in the 13-unit strip over their top;
    // kHandle on every side leaves room for the handles.
    QRectF boundingRect() const override { return rect().adjusted(-kHandle, -kHandle - (band ? 14 : 0), kHandle, kHandle); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF r = rect();
        if (band) {
            p->fillRect(r, kBandFill);
            p->setPen(kBandLine);
            p->drawLine(r.bottomLeft(), r.bottomRight());
            QFont f(QStringLiteral("Arial"));
            f.setPixelSize(10);
            p->setFont(f);
            QString caption = bandCaption(node->className) + QStringLiteral(": ") + node->name();
            const QString ds = node->attr(QStringLiteral("DataSetName"), node->attr(QStringLiteral("DataSet")));
            if (!ds.isEmpty()) caption += QStringLiteral(" (%1)").arg(ds);
            // The caption sits above the band's rectangle, bottom-aligned in that strip.
            drawLaidOutText(*p, QRectF(r.left(), r.top() - 13, r.width(), 13), Qt::AlignLeft | Qt::AlignBottom, caption);
            drawFrame(*p, *node, r);
        } else {
            drawObject(*p, *node, r, showsText(node->className) ? font() : QFont());
        }
        // Selected items get a dashed outline; only objects also get the eight handles.
        if (!selected) return;
        p->setPen(QPen(kSelection, 0, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRect(r);
        if (band) return;
        p->setPen(kSelection);
        p->setBrush(Qt::white);
        for (const QPointF& h : handlePoints(r))
            p->drawRect(QRectF(h.x() - kHandle / 2, h.y() - kHandle / 2, kHandle, kHandle));
    }

private:
    QFont font_;
    // The all-ones start never matches a real stamp, so the first font() call computes the font
    // unless keepFont already ran.
    quint64 fontStamp_ = ~quint64(0);
};

// ---------------------------------------------------------------- canvas

DesignCanvas::DesignCanvas(QWidget* parent) : QGraphicsView(parent), scene_(new QGraphicsScene(this))
{
    setScene(scene_);
    setAcceptDrops(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundBrush(QColor(160, 160, 160));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

DesignCanvas::~DesignCanvas() = default;

Node* DesignCanvas::root() const
{
    // Climbs parent links from the page to the tree's top node, which addObject and addFieldMemo
    // receive.
    Node* r = page_;
    while (r && r->parent) r = r->parent;
    return r;
}

void DesignCanvas::setPage(Node* page, bool readOnly)
{
    page_ = page;
    readOnly_ = readOnly;
    // The selection is cleared before rebuild, so no node of the previous page is restored by
    // name.
    selection_.clear();
    rebuild();
    emit selectionChanged();
}

QPointF DesignCanvas::scenePosOf(const Node* n) const
{
    // Null, the page itself and the case of no page all map to the origin. Direct children of the
    // page are offset by the printable area, and deeper nodes add their parents' positions: area
    // at (20,30), a band at Top 100 and a memo at (5,8) give (25,138).
    if (!n || !page_ || n == page_) return {};
    const QRectF area = printableRect(*page_);
    if (n->parent == page_) return area.topLeft() + QPointF(n->number(QStringLiteral("Left")), n->number(QStringLiteral("Top")));
    return scenePosOf(n->parent) + QPointF(n->number(QStringLiteral("Left")), n->number(QStringLiteral("Top")));
}

void DesignCanvas::rebuild()
{
    // Items and selection are rebuilt from scratch, so the selection is carried across by name.
    QStringList selected;
    for (Node* n : selection_) selected << n->name();
    selection_.clear();
    rubber_ = nullptr;
    scene_->clear();
    if (!page_) return;
    // Read-only pages use their own Width/Height, defaulting to 400×300; editable pages use
    // paperSize.
    const QSizeF paper = readOnly_ ? QSizeF(page_->number(QStringLiteral("Width"), 400), page_->number(QStringLiteral("Height"), 300))
                                   : paperSize(*page_);
    // A 20-unit grey border surrounds the sheet.
    scene_->setSceneRect(QRectF(QPointF(-20, -20), paper + QSizeF(40, 40)));
    auto* sheet = scene_->addRect(QRectF(QPointF(0, 0), paper), QPen(Qt::black), readOnly_ ? QColor(215, 215, 215) : Qt::white);
    sheet->setZValue(-2);
    if (readOnly_) {
        auto* t = scene_->addText(QStringLiteral("%1 %2 is kept as it is; this designer does not edit it.")
                                      .arg(page_->className, page_->name()));
        t->setPos(10, 10);
        return;
    }
    // positions as scenePosOf gives them, the page's area read once for all
    const QRectF area = printableRect(*page_);
    auto* margins = scene_->addRect(area, QPen(QColor(180, 180, 180), 0, Qt::DotLine));
    margins->setZValue(-1);
    std::vector<NodeItem*> made;
    for (auto& c : page_->children) {
        // Page children other than bands are drawn only when they have a class and a Left.
        if (!isBand(*c) && (c->className.isEmpty() || !c->has(QStringLiteral("Left")))) continue;
        const bool band = isBand(*c);
        auto* item = new NodeItem(c.get(), band);
        made.push_back(item);
        const QRectF r = rectOf(*c);
        const QPointF at = area.topLeft() + r.topLeft();
        // Bands span the whole printable width whatever their own Width says.
        item->setGeometry(at, QSizeF(band ? area.width() : r.width(), r.height()));
        // Stacking order: sheet -2, margins -1, bands 0, objects 1, rubber band 10.
        item->setZValue(band ? 0 : 1);
        scene_->addItem(item);
        if (selected.contains(c->name())) selection_.append(c.get());
        if (!band) continue;
        for (auto& o : c->children) {
            // Band children with no name and no Left are skipped. Unnamed ones are drawn but
            // cannot be restored to the selection.
            if (o->name().isEmpty() && !o->has(QStringLiteral("Left"))) continue;
            auto* oi = new NodeItem(o.get(), false);
            made.push_back(oi);
            const QRectF orr = rectOf(*o);
            oi->setGeometry(at + orr.topLeft(), orr.size());
            oi->setZValue(1);
            scene_->addItem(oi);
            if (!o->name().isEmpty() && selected.contains(o->name())) selection_.append(o.get());
        }
    }
    for (NodeItem* item : made) item->keepFont(); // in a pass of their own, with the code at hand
    showSelection();
}

NodeItem* DesignCanvas::itemOf(const Node* n) const
{
    // Linear scan over all scene items; null when the node has no item.
    for (QGraphicsItem* i : scene_->items())
        if (auto* ni = dynamic_cast<NodeItem*>(i); ni && ni->node == n) return ni;
    return nullptr;
}

void DesignCanvas::showSelection()
{
    for (QGraphicsItem* i : scene_->items())
        if (auto* ni = dynamic_cast<NodeItem*>(i)) {
            const bool on = selection_.contains(ni->node);
            // Only items whose state flips are repainted.
            if (on != ni->selected) {
                ni->selected = on;
                ni->update();
            }
        }
}

void DesignCanvas::setSelection(const QList<Node*>& nodes)
{
    // Takes the list as given, bands included, and emits without checking for a change.
    selection_ = nodes;
    showSelection();
    emit selectionChanged();
}

NodeItem* DesignCanvas::objectAt(const QPointF& pos) const
{
    // topmost first; a line is hit within a few pixels
    for (QGraphicsItem* i : scene_->items(QRectF(pos - QPointF(2, 2), QSizeF(4, 4)), Qt::IntersectsItemBoundingRect,
                                          Qt::DescendingOrder))
        if (auto* ni = dynamic_cast<NodeItem*>(i); ni && !ni->band
            && ni->mapToScene(ni->rect()).boundingRect().adjusted(-2, -2, 2, 2).contains(pos))
            return ni;
    return nullptr;
}

NodeItem* DesignCanvas::bandItemAt(const QPointF& pos) const
{
    // Unlike objectAt this uses the exact point and looks at bands only.
    for (QGraphicsItem* i : scene_->items(pos))
        if (auto* ni = dynamic_cast<NodeItem*>(i); ni && ni->band && ni->mapToScene(ni->rect()).boundingRect().contains(pos))
            return ni;
    return nullptr;
}

Node* DesignCanvas::bandAt(const QPoint& viewportPos) const
{
    NodeItem* b = bandItemAt(mapToScene(viewportPos));
    return b ? b->node : nullptr;
}

QPoint DesignCanvas::viewportPoint(const Node* n, QPointF offset) const
{
    return mapFromScene(scenePosOf(n) + offset);
}

int DesignCanvas::handleAt(const QPointF& pos) const
{
    // Handles exist only for a single selected object, never for bands or several items.
    if (selection_.size() != 1 || isBand(*selection_.first())) return -1;
    NodeItem* it = itemOf(selection_.first());
    if (!it) return -1;
    const QVector<QPointF> hs = handlePoints(it->mapToScene(it->rect()).boundingRect());
    for (int i = 0; i < hs.size(); ++i)
        if (std::abs(hs[i].x() - pos.x()) <= kHandle && std::abs(hs[i].y() - pos.y()) <= kHandle) return i;
    return -1;
}

// The resized object's rectangle after the handle moved by d.
QRectF DesignCanvas::resized(const QPointF& d) const
{
    // Works on the node-local rectangle recorded at press. Handle 4 with d=(12,-3) and snapping
    // off turns (10,10 40×20) into right 62 and bottom 27. normalized() flips a rectangle dragged
    // past its opposite edge.
    QRectF r = startRects_.first();
    const int h = handle_;
    if (h == 0 || h == 6 || h == 7) r.setLeft(snap(r.left() + d.x()));
    if (h == 2 || h == 3 || h == 4) r.setRight(snap(r.right() + d.x()));
    if (h == 0 || h == 1 || h == 2) r.setTop(snap(r.top() + d.y()));
    if (h == 4 || h == 5 || h == 6) r.setBottom(snap(r.bottom() + d.y()));
    return r.normalized();
}

// With snapping on, rounds to the nearest multiple of kGrid; with it off, returns v as is.
double DesignCanvas::snap(double v) const { return snap_ ? std::round(v / kGrid) * kGrid : v; }

void DesignCanvas::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    // Only left clicks on an editable page start anything; focus is taken first so arrow keys
    // reach the canvas.
    if (e->button() != Qt::LeftButton || !page_ || readOnly_) return;
    const QPointF pos = mapToScene(e->position().toPoint());
    pressScene_ = pos;
    mode_ = Mode::None;
    // In insert mode a click on a band places the class at the snapped band-local point and leaves
    // insert mode. A click outside any band does nothing and keeps the mode.
    if (!insertClass_.isEmpty()) {
        NodeItem* b = bandItemAt(pos);
        if (!b) return;
        emit aboutToChange();
        const QPointF local = pos - b->pos();
        Node* made = addObject(*b->node, insertClass_, QPointF(snap(local.x()), snap(local.y())), *root());
        insertClass_.clear();
        selection_ = {made};
        rebuild();
        emit changed();
        emit placed();
        emit selectionChanged();
        return;
    }
    // Handles are tested before objects, so a handle lying over a neighbouring object wins.
    handle_ = handleAt(pos);
    if (handle_ >= 0) {
        mode_ = Mode::Resize;
        startRects_ = {rectOf(*selection_.first())};
        return;
    }
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if (NodeItem* o = objectAt(pos)) {
        if (shift) {
            // Shift toggles membership. A plain click on an unselected object replaces the
            // selection. A plain click on a selected one keeps the group so it can be dragged
            // together.
            if (selection_.contains(o->node)) selection_.removeAll(o->node);
            else selection_.append(o->node);
        } else if (!selection_.contains(o->node)) {
            selection_ = {o->node};
        }
        // Drops any band selected by an earlier band click, since bands and objects are never
        // moved together.
        selection_.removeIf([](Node* n) { return isBand(*n); });
        showSelection();
        emit selectionChanged();
        // A shift-click that removed the object selects but does not start a move.
        if (!selection_.contains(o->node)) return;
        mode_ = Mode::Move;
        pressed_ = o->node;
        pressShift_ = shift;
        startRects_.clear();
        // startRects_ is parallel to selection_ by index; mouseMoveEvent and finishMove both rely
        // on that order.
        for (Node* n : selection_) startRects_.append(rectOf(*n));
        return;
    }
    if (!shift) selection_.clear();
    mode_ = Mode::Rubber;
    rubber_ = scene_->addRect(QRectF(pos, QSizeF()), QPen(kSelection, 0, Qt::DashLine));
    rubber_->setZValue(10);
    // a click on a band alone selects the band
    if (NodeItem* b = bandItemAt(pos); b && !shift) selection_ = {b->node};
    showSelection();
    emit selectionChanged();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF pos = mapToScene(e->position().toPoint());
    const QPointF d = pos - pressScene_;
    switch (mode_) {
    case Mode::Move:
        for (int i = 0; i < selection_.size(); ++i)
            if (NodeItem* it = itemOf(selection_[i])) {
                const QRectF r = startRects_[i];
                // The nodes are unchanged during the drag, so scenePosOf still gives the start
                // position. Subtracting the old local corner and adding the snapped new one moves
                // the item by the snapped delta.
                it->setPos(scenePosOf(selection_[i]) - r.topLeft() + QPointF(snap(r.left() + d.x()), snap(r.top() + d.y())));
            }
        break;
    case Mode::Resize: {
        const QRectF r = resized(d);
        if (NodeItem* it = itemOf(selection_.first()))
            it->setGeometry(scenePosOf(selection_.first()) - startRects_.first().topLeft() + r.topLeft(), r.size());
        break;
    }
    case Mode::Rubber:
        if (rubber_) rubber_->setRect(QRectF(pressScene_, pos).normalized());
        break;
    case Mode::None:
        break;
    }
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    const QPointF pos = mapToScene(e->position().toPoint());
    const QPointF d = pos - pressScene_;
    // The mode is reset first, so move events after release do nothing.
    const Mode mode = std::exchange(mode_, Mode::None);
    if (mode == Mode::Move) {
        finishMove(d);
    } else if (mode == Mode::Resize) {
        const QRectF r = resized(d);
        // The node is changed, and the signals sent, only when the rectangle actually differs.
        if (r != startRects_.first()) {
            emit aboutToChange();
            setRect(*selection_.first(), r);
            rebuild();
            emit changed();
        }
    } else if (mode == Mode::Rubber && rubber_) {
        const QRectF area = rubber_->rect();
        delete rubber_;
        rubber_ = nullptr;
        // A drag under 3 units on both axes counts as a click, which keeps the selection the press
        // made.
        if (area.width() > 2 || area.height() > 2) {
            if (!(e->modifiers() & Qt::ShiftModifier)) selection_.clear();
            for (QGraphicsItem* i : scene_->items(area, Qt::IntersectsItemShape, Qt::AscendingOrder))
                if (auto* ni = dynamic_cast<NodeItem*>(i); ni && !ni->band && !selection_.contains(ni->node))
                    selection_.append(ni->node);
            // Bands are filtered out again because a shift-drag keeps an earlier band selection.
            selection_.removeIf([](Node* n) { return isBand(*n); });
            showSelection();
            emit selectionChanged();
        }
    }
}

void DesignCanvas::finishMove(const QPointF& d)
{
    QList<QRectF> target;
    bool moved = false;
    for (int i = 0; i < selection_.size(); ++i) {
        QRectF r = startRects_[i];
        r.moveTopLeft(QPointF(snap(r.left() + d.x()), snap(r.top() + d.y())));
        target.append(r);
        // Movement is judged after snapping, so a drag smaller than the grid counts as no move.
        moved = moved || r.topLeft() != startRects_[i].topLeft();
    }
    if (!moved) {
        // a click without a move on one of several picks that one
        if (!pressShift_ && selection_.size() > 1 && selection_.contains(pressed_)) {
            selection_ = {pressed_};
            emit selectionChanged();
        }
        // Rebuild puts items back at their node positions after any drag preview.
        rebuild();
        return;
    }
    emit aboutToChange();
    for (int i = 0; i < selection_.size(); ++i) setRect(*selection_[i], target[i]);
    // Rehoming runs after every rectangle is written, so it reads the new positions.
    for (Node* n : QList<Node*>(selection_)) rehome(n);
    rebuild();
    emit changed();
    emit selectionChanged();
}

void DesignCanvas::rehome(Node* o)
{
    // Only objects inside a band can change band. The band under the object's centre decides,
    // using the positions of the freshly written rectangles.
    if (!o->parent || !isBand(*o->parent)) return;
    const QPointF origin = scenePosOf(o->parent);
    const QRectF r = rectOf(*o);
    const QPointF centre = origin + r.center();
    NodeItem* target = bandItemAt(centre);
    if (!target || target->node == o->parent) return;
    Node* from = o->parent;
    auto it = std::find_if(from->children.begin(), from->children.end(), [o](auto& c) { return c.get() == o; });
    // The owning pointer is taken out before erasing the slot, so the node survives the move
    // between children lists.
    std::unique_ptr<Node> owned = std::move(*it);
    from->children.erase(it);
    ++from->version;
    // The band-local position is recomputed so the object keeps its scene position in the new
    // band.
    const QPointF local = origin + r.topLeft() - target->pos();
    owned->parent = target->node;
    target->node->children.push_back(std::move(owned));
    setRect(*o, QRectF(QPointF(snap(local.x()), snap(local.y())), r.size()));
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (readOnly_) return;
    NodeItem* o = objectAt(mapToScene(e->position().toPoint()));
    // Only the two memo classes ask for text editing; other objects ignore double clicks.
    if (o && (o->node->className == u"TfrxMemoView" || o->node->className == u"TfrxSysMemoView")) emit editText(o->node);
}

void DesignCanvas::deleteSelection()
{
    if (selection_.isEmpty()) return;
    emit aboutToChange();
    // Erasing the owning child entry destroys the node; bumping the parent's version makes
    // dependent font stamps stale.
    for (Node* n : selection_) {
        Node* parent = n->parent;
        if (!parent) continue;
        auto& kids = parent->children;
        kids.erase(std::remove_if(kids.begin(), kids.end(), [n](auto& c) { return c.get() == n; }), kids.end());
        ++parent->version;
    }
    selection_.clear();
    rebuild();
    emit changed();
    emit selectionChanged();
}

void DesignCanvas::moveSelection(double dx, double dy)
{
    QList<Node*> objects = selection_;
    // Arrow moves ignore bands and are not snapped, so a Ctrl step of 1 stays exact.
    objects.removeIf([](Node* n) { return isBand(*n); });
    if (objects.isEmpty()) return;
    emit aboutToChange();
    for (Node* n : objects) setRect(*n, rectOf(*n).translated(dx, dy));
    rebuild();
    emit changed();
}

void DesignCanvas::resizeSelection(double dw, double dh)
{
    if (selection_.isEmpty()) return;
    emit aboutToChange();
    for (Node* n : selection_) {
        QRectF r = rectOf(*n);
        // Sizes are clamped at zero, e.g. width 3 shrunk by 8 becomes 0; bands are resized too.
        r.setWidth(std::max(0.0, r.width() + dw));
        r.setHeight(std::max(0.0, r.height() + dh));
        setRect(*n, r);
    }
    rebuild();
    emit changed();
}

void DesignCanvas::keyPressEvent(QKeyEvent* e)
{
    if (readOnly_) return;
    // The step is 1 with Ctrl or with snapping off, otherwise one grid cell; Shift turns moving
    // into resizing.
    const double step = (e->modifiers() & Qt::ControlModifier) || !snap_ ? 1 : kGrid;
    const bool resize = e->modifiers() & Qt::ShiftModifier;
    double dx = 0, dy = 0;
    switch (e->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    case Qt::Key_Delete: deleteSelection(); return;
    case Qt::Key_Escape:
        insertClass_.clear();
        setSelection({});
        return;
    // Unhandled keys go to the base view, so scrolling keys still work.
    default: QGraphicsView::keyPressEvent(e); return;
    }
    if (resize) resizeSelection(dx, dy);
    else moveSelection(dx, dy);
}

void DesignCanvas::dragEnterEvent(QDragEnterEvent* e)
{
    // Field drags from the data tree and plain text are both accepted on an editable page.
    if (!readOnly_ && page_ && (e->mimeData()->hasFormat(QLatin1String(kFieldMime)) || e->mimeData()->hasText()))
        e->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent* e)
{
    // The drop is offered only while the cursor is over a band.
    if (bandAt(e->position().toPoint())) e->acceptProposedAction();
    else e->ignore();
}

void DesignCanvas::dropEvent(QDropEvent* e)
{
    NodeItem* b = bandItemAt(mapToScene(e->position().toPoint()));
    if (!b) return;
    const QPointF local = mapToScene(e->position().toPoint()) - b->pos();
    const QPointF at(snap(local.x()), snap(local.y()));
    Node* made = nullptr;
    emit aboutToChange();
    if (e->mimeData()->hasFormat(QLatin1String(kFieldMime))) {
        const QStringList f = QString::fromUtf8(e->mimeData()->data(QLatin1String(kFieldMime))).split(u'\n');
        // A field payload must split into exactly dataset and field; anything else creates no
        // object.
        if (f.size() == 2) made = addFieldMemo(*b->node, f[0], f[1], at, *root());
    } else {
        made = addObject(*b->node, QStringLiteral("TfrxMemoView"), at, *root());
        // Plain text becomes a new memo whose Text is the dropped string, e.g. "[Total]" from a
        // variable.
        made->set(QStringLiteral("Text"), e->mimeData()->text());
    }
    e->acceptProposedAction();
    selection_ = made ? QList<Node*>{made} : QList<Node*>{};
    rebuild();
    emit changed();
    emit selectionChanged();
}

} // namespace kestro::report::design
