#pragma once
// The data-bound rich-text editor: the editing frame with its tool bars and
// the editor inside (RichViewEdit), whose events reach the handlers with the
// inner editor as sender.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"
#include "platform/rtf/TframeRichView.h"

#include <QTextEdit>

class TdbRichEdit;

// The editor inside the frame; its events carry it as the sender.
class TdbRichInnerEdit : public QTextEdit, public kestro::EventSource {
    Q_OBJECT
    // The style sheet (TRVStyle): its TextStyles are the frame's text styles.
    Q_PROPERTY(QObject* Style READ style)
public:
    explicit TdbRichInnerEdit(TdbRichEdit* owner);
    TdbRichEdit* owner() const { return owner_; }
    QObject* style() const;
    QObject* eventSender() override { return this; }

protected:
    void eventWired(const QString& event) override;

private:
    TdbRichEdit* owner_;
};

class TdbRichEdit : public TframeRichView, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_ROLE_INPUT
    KESTRO_DBON(Change) KESTRO_DBON(Click) KESTRO_DBON(DoubleClick) KESTRO_DBON(Enter)
    KESTRO_DBON(Exit) KESTRO_DBON(KeyDown) KESTRO_DBON(KeyPress) KESTRO_DBON(KeyUp)
    KESTRO_DBON(MouseMove) KESTRO_DBON(Resize)
    Q_PROPERTY(QString sqlValue READ sqlValue)
    KESTRO_DB_TABLE
    KESTRO_DB_FIELD
    KESTRO_DB_DEFAULT_VALUE

public:
    explicit TdbRichEdit(QWidget* parent = nullptr);

    // The record the control shows (see DbControl).
    void prepareNewRecord(const kestro::NewRecord&) override;
    void clearRecord() override;
    kestro::SqlValue sqlValueFor(kestro::SqlValueMode mode) override;
    kestro::Variant recordValue() const override;
    QString saveColumn(const kestro::RecordSave& save) const override;
    QStringList loadFields() const override;
    void loadColumn(const kestro::RecordRow& row, int i) override;

    TdbRichInnerEdit* RichViewEdit() const { return editor_; }

    // The tool bar parts by name (tbNew, ..., cmbStyles, cmbFont, cmbFontSize),
    // in reading order per tool bar; each is a child widget of that name.
    static QStringList partNames(int toolBar);

    // The document as RTF, escaped between single quotes; NULL when empty.
    QString sqlValue() const;

private:
    TdbRichInnerEdit* editor_;
};
