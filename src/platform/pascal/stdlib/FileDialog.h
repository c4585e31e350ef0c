#pragma once
// TOpenDialog and TSaveDialog: their settings are published properties;
// Execute asks through the Ui service's file dialogs.

#include "platform/handles/HandleTable.h"

#include <QObject>

namespace kestro::pascal::lib {

class TOpenDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FileName MEMBER fileName)
    Q_PROPERTY(QString Filter MEMBER filter)
    Q_PROPERTY(QString InitialDir MEMBER initialDir)
    Q_PROPERTY(QString Title MEMBER title)
    Q_PROPERTY(QString DefaultExt MEMBER defaultExt)
    Q_PROPERTY(int FilterIndex MEMBER filterIndex)
    Q_PROPERTY(qlonglong Options MEMBER options)
public:
    explicit TOpenDialog(QObject* owner = nullptr);
    ~TOpenDialog() override;
    virtual bool execute();
    Handle files() const { return files_; }

    QString fileName, filter, initialDir, title, defaultExt;
    int filterIndex = 1;
    qlonglong options = 0;

protected:
    void setFiles(const QStringList& names);
    Handle files_ = 0;   // a TStringList owned by the dialog
};

class TSaveDialog : public TOpenDialog {
    Q_OBJECT
public:
    using TOpenDialog::TOpenDialog;
    bool execute() override;
};

} // namespace kestro::pascal::lib
