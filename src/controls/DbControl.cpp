/*
 * Gives each data control its shared behaviour: the common properties read and written through its
 * widget, the relay of the widget's Qt input to the control's wired events, and a process-wide
 * table from widget to control part. A DbControl's constructor creates an EventTranslator that
 * filters the widget, and a scroll area's viewport too. The translator turns mouse, key, focus and
 * resize events into fire calls, with virtual-key codes and shift-state sets as arguments.
 * relayKey lets key procedures swallow or change a key; it sends a changed copy to the widget,
 * marked so the same sources do not relay it again. dbControl finds a widget's control part
 * through the table and drops stale entries. The record hooks at the end are empty defaults, with
 * addToSave built on saveColumn and sqlValueFor.
 */
#include "controls/DbControl.h"
#include "controls/VirtualKeys.h"

#include "database/Lang.h"
#include "database/Schema.h"
#include "platform/ui/Ui.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFrame>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace kestro {

// Ctrl with the left button held gives ssCtrl | ssLeft, which is 12. ssDouble is never set here.
ctl::TShiftState shiftState(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons)
{
    ctl::TShiftState s;
    if (mods & Qt::ShiftModifier) s |= ctl::ssShift;
    if (mods & Qt::AltModifier) s |= ctl::ssAlt;
    if (mods & Qt::ControlModifier) s |= ctl::ssCtrl;
    if (buttons & Qt::LeftButton) s |= ctl::ssLeft;
    if (buttons & Qt::RightButton) s |= ctl::ssRight;
    if (buttons & Qt::MiddleButton) s |= ctl::ssMiddle;
    return s;
}

namespace {

// Any other button, including none and any extra buttons, maps to mbLeft.
int mouseButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::RightButton: return ctl::mbRight;
    case Qt::MiddleButton: return ctl::mbMiddle;
    default: return ctl::mbLeft;
    }
}

// Virtual key code of the platform the project files were written for:
// letters and digits keep their ASCII code, the rest is mapped where known.
int virtualKey(const QKeyEvent* e) { return virtualKeyOf(e->key()); }

} // namespace

// The translator is a child of the widget and is destroyed with it. The alive flag is kept so the
// filter can check the source before touching it. With ownClick, clickFromMouse_ is false and a
// mouse release fires no OnClick.
EventTranslator::EventTranslator(QWidget* widget, EventSource* source, bool ownClick)
    : QObject(widget), widget_(widget), source_(source), sourceAlive_(source->aliveFlag()),
      clickFromMouse_(!ownClick)
{
    widget->installEventFilter(this);
    // A scroll area takes its mouse input on the viewport, so that part is watched as well.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        watch(area->viewport());
}

void EventTranslator::watch(QObject* part)
{
    // Skips null, the widget itself and parts already watched. The destroyed connection takes a
    // part off the list once it is gone.
    if (part && part != widget_ && !parts_.contains(part)) {
        part->installEventFilter(this);
        parts_.append(part);
        connect(part, &QObject::destroyed, this, [this, part] { parts_.removeAll(part); });
    }
}

// Decides whether an event belongs to this control rather than to a child. Mouse events on a
// watched part always count. On the widget itself they count only when the point hits no child,
// hits area_, or hits a child lying inside a watched part. Keys count when no widget has focus or
// the watched object has it; every other event counts.
bool EventTranslator::ownInput(QObject* watched, QEvent* event) const
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        if (watched != widget_)
            return true;
        const auto* e = static_cast<QMouseEvent*>(event);
        // Coordinates are in the widget's own frame. A press over a nested child that is not a
        // watched part returns false and is left to that child.
        QWidget* child = widget_->childAt(e->position().toPoint());
        for (QWidget* w = child; w && w != widget_; w = w->parentWidget())
            if (parts_.contains(w))
                return true;
        return child == nullptr || child == area_;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const QWidget* focus = QApplication::focusWidget();
        return !focus || focus == watched;
    }
    default:
        return true;
    }
}

namespace {

// The key press sent in place of the user's once a procedure changed its key
// or character, while it is on its way, and the sources whose procedures
// changed it: they do not relay it again.
struct Replacement {
    // A single global. Nested sends save and restore it around each replacement.
    const QKeyEvent* press = nullptr;
    QList<const EventSource*> by;
};
Replacement replacing;

// The key a typed character stands for: a letter, a digit, or a control
// character that names a key (Backspace, Tab, Enter, Escape, Space); 0
// for any other.
int keyOfCharacter(QChar c)
{
    // Upper-cased first, so 'a' and 'A' give the same key.
    const char16_t u = c.toUpper().unicode();
    const bool named = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || u == 8 || u == 9 || u == 13 || u == 27
                       || u == 32;
    return named ? qtKeyOf(u) : 0;
}

} // namespace

// Returns true when the filter must consume the event, so the target never sees the original.
bool relayKey(EventSource* source, QKeyEvent* e, QObject* target)
{
    // Releases fire only OnKeyUp, and not for auto-repeat. A release is never consumed, and any
    // code its handler gives back is ignored.
    if (e->type() == QEvent::KeyRelease) {
        if (!e->isAutoRepeat()) {
            VariantArray up{virtualKey(e), int(shiftState(e->modifiers()))};
            source->fire(QStringLiteral("OnKeyUp"), up);
        }
        return false;
    }
    // The changed copy reaching a source that already relayed it passes through untouched, so that
    // source's procedures do not run twice.
    if (e == replacing.press && replacing.by.contains(source))
        return false;
    const int code = virtualKey(e);
    VariantArray down{code, int(shiftState(e->modifiers()))};
    // The handler set the key code to 0.
    if (source->fire(QStringLiteral("OnKeyDown"), down) && down[0].toInt() == 0)
        return true; // the handler ate the key
    QString text = e->text();
    // A text whose first character is code 127 fires no OnKeyPress.
    if (!text.isEmpty() && text.at(0).unicode() != 127) {
        VariantArray press{text.left(1)};
        if (source->fire(QStringLiteral("OnKeyPress"), press)) {
            const QString k = press[0].toString();
            // Giving back an empty string or a NUL character swallows the key.
            if (k.isEmpty() || k.at(0).unicode() == 0)
                return true;
            if (k.at(0) != text.at(0))
                text = k.left(1);
        }
    }
    // Worked through: an OnKeyPress that turns "a" into "b" leaves the code unchanged but changes
    // the text. The copy then gets the key of 'B' from keyOfCharacter and the text "b", and the
    // original is consumed. If OnKeyDown changed the code instead, the key comes from qtKeyOf of
    // the new code.
    const int newCode = down[0].toInt();
    if (newCode == code && text == e->text())
        return false;
    // The control takes the key and the character the procedures gave back.
    const int named = newCode != code ? qtKeyOf(newCode) : keyOfCharacter(text.at(0));
    // Qt::Key_unknown when neither way finds a key.
    const int key = named ? named : int(Qt::Key_unknown);
    QKeyEvent changed(e->type(), key, e->modifiers(), text, e->isAutoRepeat(), e->count());
    // The outer state is restored after the send. A fresh original press clears the list of
    // sources, while replacing the same copy again keeps the earlier sources on it.
    const Replacement outer = replacing;
    replacing.press = &changed;
    if (e != outer.press)
        replacing.by.clear();
    replacing.by << source;
    // sendEvent delivers synchronously, so the stack copy that replacing points to stays alive
    // until it is restored just below.
    QCoreApplication::sendEvent(target, &changed);
    replacing = outer;
    return true;
}

// Lets other code recognise the changed copy while it is being delivered.
bool isReplacedKey(const QEvent* e)
{
    return e && e == replacing.press;
}

bool EventTranslator::eventFilter(QObject* watched, QEvent* event)
{
    // Does nothing once the source is gone, while the source has no wired events, or for input
    // that is not this control's.
    if (!*sourceAlive_ || !source_->hasWiredEvents() || !ownInput(watched, event))
        return false;
    const bool self = watched == widget_;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Positions are mapped from global coordinates to surface(), so a press on the viewport
        // reports the same point as one on the surface.
        const QPoint p = surface()->mapFromGlobal(e->globalPosition().toPoint());
        // Only a left press arms the click; every release disarms it again.
        pressedInside_ = e->button() == Qt::LeftButton;
        VariantArray args{mouseButton(e->button()), int(shiftState(e->modifiers(), e->buttons())), p.x(), p.y()};
        source_->fire(QStringLiteral("OnMouseDown"), args);
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = surface()->mapFromGlobal(e->globalPosition().toPoint());
        VariantArray args{mouseButton(e->button()), int(shiftState(e->modifiers(), e->buttons())), p.x(), p.y()};
        source_->fire(QStringLiteral("OnMouseUp"), args);
        // OnClick needs a left press and a left release that lands inside the surface's rectangle;
        // dragging out and releasing outside fires no click.
        if (clickFromMouse_ && pressedInside_ && e->button() == Qt::LeftButton && surface()->rect().contains(p))
            source_->fire(QStringLiteral("OnClick"));
        pressedInside_ = false;
        break;
    }
    case QEvent::MouseButtonDblClick:
        source_->fire(QStringLiteral("OnDblClick"));
        break;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = surface()->mapFromGlobal(e->globalPosition().toPoint());
        VariantArray args{int(shiftState(e->modifiers(), e->buttons())), p.x(), p.y()};
        source_->fire(QStringLiteral("OnMouseMove"), args);
        break;
    }
    case QEvent::Enter:
        // Enter and Leave on inner parts are ignored, so moving between the widget and its
        // viewport fires nothing.
        if (self)
            source_->fire(QStringLiteral("OnMouseEnter"));
        break;
    case QEvent::Leave:
        if (self)
            source_->fire(QStringLiteral("OnMouseLeave"));
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // A consumed key stops here, so the widget never gets the original event.
        if (relayKey(source_, static_cast<QKeyEvent*>(event), watched))
            return true;
        break;
    // Unlike Enter and Resize, focus changes on a watched part fire as well.
    case QEvent::FocusIn:
        source_->fire(QStringLiteral("OnEnter"));
        break;
    case QEvent::FocusOut:
        source_->fire(QStringLiteral("OnExit"));
        break;
    case QEvent::Resize:
        if (self)
            source_->fire(QStringLiteral("OnResize"));
        break;
    default:
        break;
    }
    return false;
}

namespace {

// The control part of each control widget. A failed cross-cast from QObject
// walks the whole class tree, and the loader and the event relays ask it of
// every widget and every inner part of a form. An entry outlives its control
// only with its flag down; a control made later at the same address
// replaces it.
struct ControlPart {
    DbControl* control;
    std::shared_ptr<const bool> alive;
};

QHash<const QObject*, ControlPart>& controlParts()
{
    static QHash<const QObject*, ControlPart> parts;
    return parts;
}

// Forms made and closed again and again leave entries behind: they go each
// time the table has doubled.
void addControlPart(const QObject* self, ControlPart part)
{
    // Worked through: the first sweep runs at 1024 entries. If 300 live entries remain, the next
    // sweep is at 1024 again; if 800 remain, it is at 1600.
    static qsizetype sweepAt = 1024;
    auto& parts = controlParts();
    if (parts.size() >= sweepAt) {
        parts.removeIf([](QHash<const QObject*, ControlPart>::iterator it) { return !*it->alive; });
        sweepAt = std::max<qsizetype>(1024, 2 * parts.size());
    }
    parts.insert(self, std::move(part));
}

} // namespace

// Registers the widget in the control-part table as soon as the control exists.
DbControl::DbControl(QWidget* self, bool ownClick)
    : self_(self), translator_(new EventTranslator(self, this, ownClick))
{
    addControlPart(self, {this, aliveFlag()});
}

QObject* DbControl::eventSender() { return self_; }

QString DbControl::Name() const { return self_->objectName(); }
void DbControl::setName(const QString& v) { self_->setObjectName(v); }
int DbControl::Left() const { return self_->x(); }
// Each geometry setter takes the new place as the anchor place, so later resizes of the container
// keep it.
void DbControl::setLeft(int v)
{
    self_->move(v, self_->y());
    takeAnchorPlace();
}
int DbControl::Top() const { return self_->y(); }
void DbControl::setTop(int v)
{
    self_->move(self_->x(), v);
    takeAnchorPlace();
}
int DbControl::Width() const { return self_->width(); }
void DbControl::setWidth(int v)
{
    self_->resize(v, self_->height());
    takeAnchorPlace();
}
int DbControl::Height() const { return self_->height(); }
void DbControl::setHeight(int v)
{
    self_->resize(self_->width(), v);
    takeAnchorPlace();
}
bool DbControl::Enabled() const { return self_->isEnabled(); }
void DbControl::writeEnabled(bool v) { self_->setEnabled(v); }
// Reads isHidden, so a control hidden only because its parent is hidden still reads as visible.
bool DbControl::Visible() const { return !self_->isHidden(); }
void DbControl::writeVisible(bool v) { self_->setVisible(v); }

// The tooltip shows the hint only while ShowHint is set; the two can be set in either order.
void DbControl::setHint(const QString& v)
{
    hint_ = v;
    self_->setToolTip(showHint_ ? hint_ : QString());
}

void DbControl::setShowHint(bool v)
{
    showHint_ = v;
    self_->setToolTip(showHint_ ? hint_ : QString());
}

// 0 unsets the cursor; a number missing from the table gives the arrow.
void DbControl::writeCursor(int v)
{
    cursor_ = v;
    static const QHash<int, Qt::CursorShape> shapes{
        {-1, Qt::BlankCursor}, {-2, Qt::ArrowCursor}, {-3, Qt::CrossCursor}, {-4, Qt::IBeamCursor},
        {-6, Qt::SizeBDiagCursor}, {-7, Qt::SizeVerCursor}, {-8, Qt::SizeFDiagCursor},
        {-9, Qt::SizeHorCursor}, {-10, Qt::UpArrowCursor}, {-11, Qt::WaitCursor},
        {-12, Qt::DragMoveCursor}, {-13, Qt::ForbiddenCursor}, {-14, Qt::SplitHCursor},
        {-15, Qt::SplitVCursor}, {-16, Qt::DragCopyCursor}, {-17, Qt::WaitCursor},
        {-18, Qt::ForbiddenCursor}, {-19, Qt::BusyCursor}, {-20, Qt::WhatsThisCursor},
        {-21, Qt::PointingHandCursor}, {-22, Qt::SizeAllCursor}};
    if (v == 0)
        self_->unsetCursor();
    else
        self_->setCursor(shapes.value(v, Qt::ArrowCursor));
}

void DbControl::setBiDiMode(ctl::TBiDiMode v)
{
    biDiMode_ = v;
    // Any mode other than bdLeftToRight gives a right-to-left layout.
    self_->setLayoutDirection(v == ctl::bdLeftToRight ? Qt::LeftToRight : Qt::RightToLeft);
}

// A zero or negative maximum lifts the limit and a negative minimum becomes 0, while the readers
// return the values as given.
void DbControl::setMaxHeight(int v) { maxHeight_ = v; self_->setMaximumHeight(v > 0 ? v : QWIDGETSIZE_MAX); }
void DbControl::setMinHeight(int v) { minHeight_ = v; self_->setMinimumHeight(qMax(v, 0)); }
void DbControl::setMaxWidth(int v) { maxWidth_ = v; self_->setMaximumWidth(v > 0 ? v : QWIDGETSIZE_MAX); }
void DbControl::setMinWidth(int v) { minWidth_ = v; self_->setMinimumWidth(qMax(v, 0)); }

// True whenever the focus policy includes the tab bit, e.g. for StrongFocus; the setter keeps the
// click-focus bit unchanged.
bool DbControl::TabStop() const { return self_->focusPolicy() & Qt::TabFocus; }

void DbControl::setTabStop(bool v)
{
    if (v)
        self_->setFocusPolicy(Qt::FocusPolicy(self_->focusPolicy() | Qt::TabFocus));
    else
        self_->setFocusPolicy(Qt::FocusPolicy(self_->focusPolicy() & ~Qt::TabFocus));
}

void DbControl::setColor(int v)
{
    color_ = v;
    if (v < 0)
        return; // system colours keep the style's palette
    QPalette pal = self_->palette();
    // Colours are stored as 0x00BBGGRR.
    const QColor c(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Base, c);
    self_->setPalette(pal);
}

void DbControl::setBorderStyle(ctl::TBorderStyle v)
{
    borderStyle_ = v;
    // Widgets that are neither frames nor line edits only store the value.
    if (auto* frame = qobject_cast<QFrame*>(self_))
        frame->setFrameShape(v == ctl::bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
    else if (auto* edit = qobject_cast<QLineEdit*>(self_))
        edit->setFrame(v != ctl::bsNone);
}

namespace {

// The controls that were ever given a drop procedure: the close walks
// these instead of every widget of every form.
QList<QPointer<QWidget>>& namedDropControls()
{
    static QList<QPointer<QWidget>> controls;
    return controls;
}

} // namespace

// An empty name removes the event's procedure. A DropFiles procedure adds the widget to the drop
// list once, after destroyed entries are pruned.
void DbControl::setProcedure(const QString& event, const QString& name)
{
    if (name.isEmpty()) {
        procedures_.remove(event);
        return;
    }
    if (event == QLatin1String("DropFiles")) {
        QList<QPointer<QWidget>>& list = namedDropControls();
        list.removeAll(nullptr);
        if (!list.contains(self_))
            list << self_;
    }
    procedures_.insert(event, name);
}

// Skips destroyed widgets. A widget stays listed after its procedure is cleared, so callers get
// the widgets that were ever given one.
QList<QWidget*> controlsNamingDropProcedures()
{
    QList<QWidget*> out;
    for (const QPointer<QWidget>& w : namedDropControls())
        if (w)
            out << w.data();
    return out;
}

// Turns on mouse tracking once OnMouseMove is wired, so moves arrive without a button held, on a
// scroll area's viewport too.
void DbControl::eventWired(const QString& event)
{
    if (event == QLatin1String("OnMouseMove")) {
        self_->setMouseTracking(true);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(self_))
            area->viewport()->setMouseTracking(true);
    }
}

// The widget's own destructor still runs after its control part is gone:
// from then on it is no control any more.
DbControl* dbControl(QObject* object)
{
    // A stale entry found here is erased on the spot.
    auto& parts = controlParts();
    const auto it = parts.find(object);
    if (it == parts.end())
        return nullptr;
    if (!*it->alive) {
        parts.erase(it);
        return nullptr;
    }
    return it->control;
}

// A plain dynamic_cast, without the table that dbControl uses.
RecordList* recordList(QObject* object) { return dynamic_cast<RecordList*>(object); }

bool DbControl::acceptsDroppedFiles() const
{
    // True whenever the class publishes a dbOnDropFiles property, whether or not a procedure is
    // set on it.
    return self_->metaObject()->indexOfProperty("dbOnDropFiles") >= 0;
}

} // namespace kestro

namespace kestro {

void DbControl::prepareNewRecord(const NewRecord&) {}

SqlValue DbControl::sqlValueFor(SqlValueMode) { return {}; }

QString DbControl::saveColumn(const RecordSave&) const { return {}; }

// An empty column means there is nothing to save and counts as success. A value refused as not a
// number shows a message and fails. A value without text adds nothing but still succeeds.
bool DbControl::addToSave(RecordSave& save, QWidget* owner)
{
    const QString column = saveColumn(save);
    if (column.isEmpty())
        return true;
    const SqlValue v = sqlValueFor(SqlValueMode::Save);
    if (v.error == SqlValueError::NotANumber) {
        Ui::message(Lang.Error, Lang.Not_a_number + QStringLiteral("\r") + v.refused, MsgIcon::Information, MsgOk,
                    owner);
        return false;
    }
    if (v.text)
        save.add(column, *v.text);
    return true;
}

void DbControl::loadRecord(const RecordRow& row)
{
    // Calls loadColumn once for each column index; the default loadColumn does nothing.
    for (int i = 0; i < row.names.size(); ++i)
        loadColumn(row, i);
}

void DbControl::loadColumn(const RecordRow&, int) {}

QString DbControl::markerField(const QString&, bool) const { return {}; }
void DbControl::showMarkerValue(const Variant&) {}
Variant DbControl::markerValue() { return Variant::null(); }

QString boundMarkerField(const DbControl& c, const QString& mapTable, bool fieldList)
{
    // Table names compare case-insensitively; a control bound to another table gives an empty
    // result.
    if (c.dbTable().compare(mapTable, Qt::CaseInsensitive) != 0) return {};
    return fieldList || !c.dbField().isEmpty() ? c.dbField() : QString();
}

// Missing only when a table is named, the value is missing and IsFieldNotNull holds for that
// field.
RequiredValue requiredOf(const QString& table, const QString& field, bool missing)
{
    return !table.isEmpty() && missing && IsFieldNotNull(table, field) ? RequiredValue::Missing
                                                                       : RequiredValue::Given;
}

// Walks up the parents to the first TAForm and searches its whole subtree by object name. Returns
// null for an empty name or when there is no such form.
QObject* formSibling(const QObject* control, const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    QObject* form = control->parent();
    while (form && !form->inherits("TAForm"))
        form = form->parent();
    return form ? form->findChild<QObject*>(name) : nullptr;
}

} // namespace kestro
