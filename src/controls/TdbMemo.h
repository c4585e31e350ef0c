/*
 * Publishes editor properties to scripts. Some are fields kept here and read only by
 * keyPressEvent; the others map straight onto QPlainTextEdit settings. The Lines property gives
 * scripts a handle to an owned string list, which the private sync pair keeps in step with the
 * text, so either side may change it.
 */
#pragma once
// Multi-line text bound to a field.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"
#include "platform/handles/HandleRef.h"

#include <QPlainTextEdit>

// The record overrides let a form load, save and check this field. The marker overrides reuse the
// same text for a map's marker form.
class TdbMemo : public QPlainTextEdit, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_FONT_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_COLOR_PROPERTY
    KESTRO_BEVEL_PROPERTIES
    KESTRO_BORDER_PROPERTY
    KESTRO_ROLE_INPUT
    KESTRO_DBON(Change) KESTRO_DBON(Click) KESTRO_DBON(DoubleClick) KESTRO_DBON(Enter)
    KESTRO_DBON(Exit) KESTRO_DBON(KeyDown) KESTRO_DBON(KeyPress) KESTRO_DBON(KeyUp)
    KESTRO_DBON(MouseDown) KESTRO_DBON(MouseEnter) KESTRO_DBON(MouseLeave) KESTRO_DBON(MouseMove)
    KESTRO_DBON(MouseUp) KESTRO_DBON(DropFiles)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(kestro::HandleRef Lines READ linesRef WRITE setLinesRef)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(ctl::TEditCharCase CharCase READ CharCase WRITE setCharCase)
    Q_PROPERTY(bool HideSelection READ HideSelection WRITE setHideSelection)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(ctl::TScrollStyle ScrollBars READ ScrollBars WRITE setScrollBars)
    Q_PROPERTY(bool WantReturns READ WantReturns WRITE setWantReturns)
    Q_PROPERTY(bool WantTabs READ WantTabs WRITE setWantTabs)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE setWordWrap)
    Q_PROPERTY(ctl::TAlignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(QString sqlValue READ sqlValue)
    KESTRO_DB_TABLE
    KESTRO_DB_FIELD
    KESTRO_DB_DEFAULT_VALUE

public:
    explicit TdbMemo(QWidget* parent = nullptr);

    // The record the control shows (see DbControl).
    void prepareNewRecord(const kestro::NewRecord&) override;
    void clearRecord() override;
    kestro::RequiredValue requiredValue() const override;
    kestro::SqlValue sqlValueFor(kestro::SqlValueMode mode) override;
    kestro::Variant recordValue() const override;
    QString saveColumn(const kestro::RecordSave& save) const override;
    QStringList loadFields() const override;
    void loadColumn(const kestro::RecordRow& row, int i) override;
    QString markerField(const QString& mapTable, bool fieldList) const override;
    void showMarkerValue(const kestro::Variant& value) override;
    kestro::Variant markerValue() override;

    // The editor content itself is the value; no separate copy is kept.
    QString Text() const { return toPlainText(); }
    // Setting the text emits textChanged, so OnChange runs and a live Lines list is rebuilt.
    void setText(const QString& v) { setPlainText(v); }
    // The text as a script's string list: the two follow each other, a
    // line a line (an empty last line is not counted).
    kestro::HandleRef linesRef();
    // Copies the lines of another list into the text; the handle itself is not kept.
    void setLinesRef(kestro::HandleRef lines);
    ctl::TEditCharCase CharCase() const { return charCase_; }
    // Affects typed keys only; text set through Text or Lines keeps its case.
    void setCharCase(ctl::TEditCharCase v) { charCase_ = v; }
    bool HideSelection() const { return hideSelection_; }
    void setHideSelection(bool v) { hideSelection_ = v; }
    int MaxLength() const { return maxLength_; }
    // Zero or less means no limit. The limit is enforced only on typed keys, not on setText.
    void setMaxLength(int v) { maxLength_ = v; }
    ctl::TScrollStyle ScrollBars() const { return scrollBars_; }
    void setScrollBars(ctl::TScrollStyle v);
    bool WantReturns() const { return wantReturns_; }
    void setWantReturns(bool v) { wantReturns_ = v; }
    bool WantTabs() const { return !tabChangesFocus(); }
    // When true, Tab inserts a tab instead of moving focus.
    void setWantTabs(bool v) { setTabChangesFocus(!v); }
    bool WordWrap() const { return lineWrapMode() != NoWrap; }
    // When on, lines wrap at the widget's width.
    void setWordWrap(bool v) { setLineWrapMode(v ? WidgetWidth : NoWrap); }
    ctl::TAlignment Alignment() const { return alignment_; }
    void setAlignment(ctl::TAlignment v) { alignment_ = v; }

    // The text as a SQL literal, or NULL when empty.
    QString sqlValue() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void linesFromText();
    void textFromLines(const QStringList& lines);

    // Stays not alive until linesRef first takes a reference.
    kestro::OwnedStringList lines_{"TStrings"};
    QStringList shownLines_; // the lines as the list and the text last agreed
    // True while one side is writing the other; it breaks the loop between textChanged and the
    // list's watch callback.
    bool syncingLines_ = false;
    ctl::TEditCharCase charCase_ = ctl::ecNormal;
    ctl::TScrollStyle scrollBars_ = ctl::ssNone;
    ctl::TAlignment alignment_ = ctl::taLeftJustify;
    // WantReturns starts true, so Return inserts a line by default.
    bool hideSelection_ = true, wantReturns_ = true;
    int maxLength_ = 0;
};
