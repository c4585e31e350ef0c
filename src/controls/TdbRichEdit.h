#pragma once
// Rich-text editor frame: a tool bar area and the editor inside
// (RichViewEdit), whose events reach the handlers with the inner editor as
// sender. This is the class shell; editing and RTF come with the editor's
// own work.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"

#include <QFrame>
#include <QHash>
#include <QTextEdit>

class QToolBar;
class TdbRichEdit;

// The editor inside the frame; its events carry it as the sender.
class TRichViewEdit : public QTextEdit, public kestro::EventSource {
    Q_OBJECT
public:
    explicit TRichViewEdit(TdbRichEdit* owner);
    TdbRichEdit* owner() const { return owner_; }
    QObject* eventSender() override { return this; }

protected:
    void eventWired(const QString& event) override;

private:
    TdbRichEdit* owner_;
};

class TdbRichEdit : public QFrame, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_ROLE_INPUT
    KESTRO_DBON(Change) KESTRO_DBON(Click) KESTRO_DBON(DoubleClick) KESTRO_DBON(Enter)
    KESTRO_DBON(Exit) KESTRO_DBON(KeyDown) KESTRO_DBON(KeyPress) KESTRO_DBON(KeyUp)
    KESTRO_DBON(MouseMove) KESTRO_DBON(Resize)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool Ruler READ Ruler WRITE setRuler)
    Q_PROPERTY(bool ToolBar1 READ ToolBar1 WRITE setToolBar1)
    Q_PROPERTY(bool ToolBar2 READ ToolBar2 WRITE setToolBar2)
    Q_PROPERTY(bool ToolBar3 READ ToolBar3 WRITE setToolBar3)
    Q_PROPERTY(QString sqlValue READ sqlValue)
    KESTRO_STORED(QString, dbTable, {})
    KESTRO_STORED(QString, dbField, {})
    KESTRO_STORED(QString, dbDefaultValue, {})

public:
    explicit TdbRichEdit(QWidget* parent = nullptr);

    TRichViewEdit* RichViewEdit() const { return editor_; }

    bool ReadOnly() const { return editor_->isReadOnly(); }
    void setReadOnly(bool v) { editor_->setReadOnly(v); }
    bool Ruler() const { return ruler_; }
    void setRuler(bool v) { ruler_ = v; }
    bool ToolBar1() const;
    void setToolBar1(bool v);
    bool ToolBar2() const;
    void setToolBar2(bool v);
    bool ToolBar3() const;
    void setToolBar3(bool v);

    // The tool bar parts by name (tbNew, ..., cmbStyles, cmbFont, cmbFontSize),
    // in reading order per tool bar; each is a child object of that name.
    static const QStringList& partNames(int toolBar);

    // The document as RTF, escaped between single quotes; NULL when empty.
    QString sqlValue() const;

private:
    TRichViewEdit* editor_;
    QToolBar* toolBars_[3];
    bool ruler_ = true;
};
