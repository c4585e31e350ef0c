#pragma once
// What every data-aware control has in common, kept once: stored fonts,
// roles and role behaviour, TagString, hints, placement, the dbOn procedure
// names and the translation of the widget's own events into named events.
// Each control class derives from its Qt widget and from DbControl, and
// publishes the shared properties through the macros of ControlProperties.h.
//
// A control answers for its own part of a record through one interface (its
// types in RecordValues.h): the field binding (dbTable, dbField,
// dbDefaultValue), reset for a new record, clearing before a record is
// shown, whether a required value is missing, its value in SQL form for a
// save or a placeholder, the column(s) a save writes, and the fields a shown
// record reads with loading them from its row. The shell's record actions
// only loop over a form's controls and ask. Controls that list records
// answer as a RecordList (the selected record's id, the listed table).

#include "controls/ControlEnums.h"
#include "controls/Events.h"
#include "controls/RecordValues.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QKeyEvent;
class QWidget;

// Every dbOn procedure name some class publishes (the part after "dbOn").
#define KESTRO_DBON_NAMES(X) \
    X(Click) X(AfterClick) X(Enter) X(Exit) X(KeyDown) X(KeyPress) X(KeyUp) X(MouseDown) \
    X(MouseEnter) X(MouseLeave) X(MouseMove) X(MouseUp) X(DropFiles) X(Change) X(DoubleClick) \
    X(CloseUp) X(DropDown) X(GetMonthBoldInfo) X(AfterSort) X(CellClick) X(CellDoubleClick) \
    X(ColumnResize) X(FooterClick) X(HeaderClick) X(HeaderDoubleClick) X(LoadProgress) X(Resize) \
    X(SortColumn) X(ApplyEditText) X(AfterEdit) X(BeforeEdit) X(EditAccept) X(InputAccept) \
    X(InputSelectCell) X(AfterRowMove) X(RowMove) X(Expand) X(LeftButtonClick) X(RightButtonClick) \
    X(Changing) X(Close) X(Show) \
    X(MapClick) X(MapDblClick) X(MapMouseEnter) X(MapMouseExit) X(MapMouseMove) X(MapMove) \
    X(MapMoveEnd) X(MapMoveStart) X(MapTypeChange) X(MapZoomChange) X(MarkerClick) X(MarkerDblClick) \
    X(MarkerDrag) X(MarkerDragEnd) X(MarkerDragStart) X(MarkerInfoWindowCloseClick) X(MarkerMouseDown) \
    X(MarkerMouseEnter) X(MarkerMouseExit) X(MarkerMouseUp) X(MarkerZoomIn) X(MarkerZoomOut) \
    X(StreetViewChange) X(StreetViewMove) X(WebGMapsError) X(PolylineClick) X(PolylineDblClick) \
    X(PolylineMouseDown) X(PolylineMouseEnter) X(PolylineMouseExit) X(PolylineMouseUp) \
    X(PolylineChanged) X(PolygonClick) X(PolygonDblClick) X(PolygonMouseDown) X(PolygonMouseEnter) \
    X(PolygonMouseExit) X(PolygonMouseUp) X(PolygonChanged) X(AfterAddMarker) X(BeforeDeleteMarker)

namespace kestro {

// Turns the widget's Qt events into the named events of the relays
// (OnMouseDown, OnKeyPress, OnEnter, ...).
class EventTranslator : public QObject {
public:
    EventTranslator(QWidget* widget, EventSource* source, bool ownClick);
    void watch(QObject* part); // an inner part (viewport, line edit) that receives the input
    void setClickFromMouse(bool on) { clickFromMouse_ = on; }
    // A form's area below its menu: input on it is the form's own, and the
    // mouse positions are counted from its corner.
    void setClientArea(QWidget* area) { area_ = area; }
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
private:
    // False for input that reached the widget only because a child control
    // under it or the focused control passed it on.
    bool ownInput(QObject* watched, QEvent* event) const;
    // where mouse positions are counted from
    QWidget* surface() const { return area_ ? area_ : widget_; }

    QWidget* widget_;
    QWidget* area_ = nullptr;
    EventSource* source_;
    std::shared_ptr<const bool> sourceAlive_;
    QList<QObject*> parts_;
    bool clickFromMouse_;
    bool pressedInside_ = false;
};

// Which role behaviour a control class publishes, and so how a role the
// user lacks restricts it: a button by RoleBtnBehavior, an input by
// RoleInputBehavior, any other control by RoleStdBehavior.
enum class RoleKind { None, Button, Input, Std };

class DbControl : public EventSource {
public:
    // `ownClick`: the class raises OnClick itself (buttons, check boxes...);
    // otherwise a left click of the mouse raises it.
    explicit DbControl(QWidget* self, bool ownClick = false);

    QWidget* widget() const { return self_; }
    QObject* eventSender() override;
    EventTranslator* translator() const { return translator_; }

    QString Name() const;
    void setName(const QString& v);
    int Left() const;  void setLeft(int v);
    int Top() const;   void setTop(int v);
    int Width() const; void setWidth(int v);
    int Height() const; void setHeight(int v);
    bool Enabled() const; void writeEnabled(bool v);
    bool Visible() const; void writeVisible(bool v);
    QString Hint() const { return hint_; }
    void setHint(const QString& v);
    bool ShowHint() const { return showHint_; }
    void setShowHint(bool v);
    int Cursor() const { return cursor_; }
    void writeCursor(int v);
    ctl::TBiDiMode BiDiMode() const { return biDiMode_; }
    void setBiDiMode(ctl::TBiDiMode v);
    ctl::TAnchors Anchors() const { return anchors_; }
    void setAnchors(ctl::TAnchors v) { anchors_ = v; takeAnchorPlace(); }
    // The control's place now is the one its anchors keep (Anchors.cpp).
    void takeAnchorPlace();
    // Moves or stretches the control for its container's new size.
    void followAnchors(QSize containerSize);
    int MaxHeight() const { return maxHeight_; } void setMaxHeight(int v);
    int MinHeight() const { return minHeight_; } void setMinHeight(int v);
    int MaxWidth() const { return maxWidth_; }   void setMaxWidth(int v);
    int MinWidth() const { return minWidth_; }   void setMinWidth(int v);
    int Tag() const { return tag_; }
    void setTag(int v) { tag_ = v; }
    QString TagString() const { return tagString_; }
    void setTagString(const QString& v) { tagString_ = v; }
    bool TabStop() const;
    void setTabStop(bool v);
    int TabOrder() const { return tabOrder_; }
    void writeTabOrder(int v) { tabOrder_ = v; }
    int Color() const { return color_; }
    void setColor(int v);

    // Bevels and border of the edit-like controls and panels (drawn by the style).
    ctl::TBevelCut BevelInner() const { return bevelInner_; }
    void setBevelInner(ctl::TBevelCut v) { bevelInner_ = v; }
    ctl::TBevelCut BevelOuter() const { return bevelOuter_; }
    void setBevelOuter(ctl::TBevelCut v) { bevelOuter_ = v; }
    ctl::TBevelKind BevelKind() const { return bevelKind_; }
    void setBevelKind(ctl::TBevelKind v) { bevelKind_ = v; }
    ctl::TBorderStyle BorderStyle() const { return borderStyle_; }
    void setBorderStyle(ctl::TBorderStyle v);

    // Stored font of the project file; applied by the loader after loading.
    QString FontName() const { return fontName_; }
    void setFontName(const QString& v) { fontName_ = v; }
    int FontColor() const { return fontColor_; }
    void setFontColor(int v) { fontColor_ = v; }
    int FontHeight() const { return fontHeight_; }
    void setFontHeight(int v) { fontHeight_ = v; }
    int FontSize() const { return fontSize_; }
    void setFontSize(int v) { fontSize_ = v; }
    ctl::TFontStyles FontStyle() const { return fontStyle_; }
    void setFontStyle(ctl::TFontStyles v) { fontStyle_ = v; }

    // The roles the control is meant for (public, not published).
    const QStringList& Roles() const { return roles_; }
    void setRoles(const QStringList& v) { roles_ = v; }
    ctl::TRoleBtnBehavior RoleBtnBehavior() const { return roleBtn_; }
    void setRoleBtnBehavior(ctl::TRoleBtnBehavior v) { roleBtn_ = v; }
    QString RoleMessage() const { return roleMessage_; }
    void setRoleMessage(const QString& v) { roleMessage_ = v; }
    ctl::TRoleInputBehavior RoleInputBehavior() const { return roleInput_; }
    void setRoleInputBehavior(ctl::TRoleInputBehavior v) { roleInput_ = v; }
    ctl::TRoleStdBehavior RoleStdBehavior() const { return roleStd_; }
    void setRoleStdBehavior(ctl::TRoleStdBehavior v) { roleStd_ = v; }
    // Answered by the role macro the class publishes its behaviour with.
    virtual RoleKind roleKind() const { return RoleKind::None; }

    // Whether files dropped on the control can reach a procedure: the
    // classes that publish dbOnDropFiles.
    virtual bool acceptsDroppedFiles() const;

    // The field binding (published by the classes bound to a field).
    QString dbTable() const { return dbTable_; }
    void setdbTable(const QString& v) { dbTable_ = v; }
    QString dbField() const { return dbField_; }
    void setdbField(const QString& v) { dbField_ = v; }
    QString dbDefaultValue() const { return dbDefaultValue_; }
    void setdbDefaultValue(const QString& v) { dbDefaultValue_ = v; }

    // How the control takes part in the records of its form. The defaults
    // take no part; each record-bound class answers for itself.

    // Resets the value for a new record (the default value where it has one).
    virtual void prepareNewRecord(const NewRecord& record);
    // Empties the value before a stored record is shown.
    virtual void clearRecord() {}
    // Whether the control holds what a required field of its binding needs.
    virtual RequiredValue requiredValue() const { return RequiredValue::Given; }
    // The value in SQL form for a save or for a statement's placeholder.
    virtual SqlValue sqlValueFor(SqlValueMode mode);
    // The value the control holds for its record, as a value (a number as
    // a number, never the text the current locale shows it in): what tells
    // an unsaved edit. Null when it holds none.
    virtual Variant recordValue() const { return Variant::null(); }
    // Adds its column(s) and value(s) to a save; false when a value cannot
    // be formed (the box is shown, owned by `owner`).
    virtual bool addToSave(RecordSave& save, QWidget* owner);
    // The column a save writes, as the statement names it; empty: none.
    virtual QString saveColumn(const RecordSave& save) const;
    // The fields of dbTable that showing a record reads for it.
    virtual QStringList loadFields() const { return {}; }
    // Takes the value(s) from the row of a shown record.
    virtual void loadRecord(const RecordRow& row);
    // Takes column `i` of the row when it is the control's.
    virtual void loadColumn(const RecordRow& row, int i);

    // As a control of a map's marker form: the field it stands for when it
    // belongs to the map's table, empty when it does not. Table names
    // compare without regard to case (forms.xml may write them otherwise
    // than tables.ini). `fieldList`: for the marker's field list, where a
    // control counts also without a bound field; filling the form needs one.
    virtual QString markerField(const QString& mapTable, bool fieldList) const;
    // Shows a marker's value; null: the marker holds none for the field.
    virtual void showMarkerValue(const Variant& value);
    // The value a confirmed marker form gives the marker (a date picker is
    // first shaped as a save would shape it).
    virtual Variant markerValue();

    // dbOn procedure names, by the part after "dbOn".
    QString procedure(const QString& event) const { return procedures_.value(event); }
    void setProcedure(const QString& event, const QString& name);

#define KESTRO_DBON_ACCESSORS(N) \
    QString dbOn##N() const { return procedure(QStringLiteral(#N)); } \
    void setDbOn##N(const QString& v) { setProcedure(QStringLiteral(#N), v); }
    KESTRO_DBON_NAMES(KESTRO_DBON_ACCESSORS)
#undef KESTRO_DBON_ACCESSORS

protected:
    void eventWired(const QString& event) override;

private:
    QWidget* self_;
    EventTranslator* translator_;
    QString hint_, tagString_, roleMessage_, fontName_;
    bool showHint_ = false;
    int cursor_ = 0, tag_ = 0, tabOrder_ = -1, color_ = -1;
    int maxHeight_ = 0, minHeight_ = 0, maxWidth_ = 0, minWidth_ = 0;
    int fontColor_ = 0, fontHeight_ = -1, fontSize_ = 8;
    ctl::TFontStyles fontStyle_;
    ctl::TBiDiMode biDiMode_ = ctl::bdLeftToRight;
    ctl::TBevelCut bevelInner_ = ctl::bvRaised, bevelOuter_ = ctl::bvLowered;
    ctl::TBevelKind bevelKind_ = ctl::bkNone;
    ctl::TBorderStyle borderStyle_ = ctl::bsSingle;
    ctl::TAnchors anchors_ = ctl::TAnchors(ctl::akLeft | ctl::akTop);
    QPointer<QWidget> anchorContainer_;
    QRect anchorRect_;
    QSize anchorBase_;
    QStringList roles_;
    ctl::TRoleBtnBehavior roleBtn_ = ctl::rbbDisabled;
    ctl::TRoleInputBehavior roleInput_ = ctl::ribDisabled;
    ctl::TRoleStdBehavior roleStd_ = ctl::rsbDisabled;
    QHash<QString, QString> procedures_;
    QString dbTable_, dbField_, dbDefaultValue_;
};

// A control that lists the records of one table and selects one of them:
// the grid, the tree and the lookup combo box.
class RecordList {
public:
    // The selected record's id; -1 when none.
    virtual int dbItemID() const = 0;
    virtual void setdbItemID(int id) = 0;
    // The table whose records it lists: the grid's dbGeneralTable, the
    // tree's and the combo box's dbGetTableName.
    virtual QString listTable() const = 0;
    // A lookup (combo box, tree) picks a record of its table for a field
    // (dbForeignKey); the grid lists the records its search found.
    virtual bool isLookup() const = 0;

protected:
    ~RecordList() = default;
};

RecordList* recordList(QObject* object);

// The bound controls of a form's record: true when table and field are set.
inline bool isBound(const DbControl& c) { return !c.dbTable().isEmpty() && !c.dbField().isEmpty(); }
// A required value is missing when the field is NOT NULL; an empty table
// is never checked.
RequiredValue requiredOf(const QString& table, const QString& field, bool missing);
// The marker field of a control bound by dbTable and dbField.
QString boundMarkerField(const DbControl& c, const QString& mapTable, bool fieldList);
// The component of the control's form named `name`, or null.
QObject* formSibling(const QObject* control, const QString& name);

DbControl* dbControl(QObject* object);
// The living controls that were given a dbOnDropFiles procedure at some time
// (it may have been cleared since).
QList<QWidget*> controlsNamingDropProcedures();

// Raises OnKeyDown/OnKeyPress (press) or OnKeyUp (release) of `source`;
// true when a handler ate the key (Key set to 0 or #0), or changed the key
// or the character: `target` is then sent the key as the handlers left it.
bool relayKey(EventSource* source, QKeyEvent* e, QObject* target);
// Whether `e` is such a key on its way to the control: a form previewing
// keys relayed the user's already.
bool isReplacedKey(const QEvent* e);

// Mouse buttons and modifiers as the relays pass them.
ctl::TShiftState shiftState(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton);

} // namespace kestro
