#include "controls/TAForm.h"

#include "database/ShellServices.h"

#include <QCloseEvent>

TAForm::TAForm(QWidget* parent) : QWidget(parent, Qt::Window), DbControl(this) {}

void TAForm::ShowRecord(const QString& tableName, int id)
{
    kestro::shellServices().ShowRecord(this, tableName, id, nullptr);
}

void TAForm::NewRecordPrepare(const QString& parentTable, int parentTableId)
{
    kestro::shellServices().NewRecordPrepare(this, parentTable, parentTableId);
}

void TAForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous())
        fire(QStringLiteral("OnShow"));
}

// The handler may keep the form open by setting Action to caNone.
void TAForm::closeEvent(QCloseEvent* e)
{
    kestro::VariantArray args{int(ctl::caHide)};
    if (fire(QStringLiteral("OnClose"), args) && args.value(0).toInt() == ctl::caNone) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

ctl::TWindowState TAForm::WindowState() const
{
    if (windowState() & Qt::WindowMinimized)
        return ctl::wsMinimized;
    if (windowState() & Qt::WindowMaximized)
        return ctl::wsMaximized;
    return ctl::wsNormal;
}

void TAForm::setWindowStateValue(ctl::TWindowState v)
{
    setWindowState(v == ctl::wsMinimized ? Qt::WindowMinimized : v == ctl::wsMaximized ? Qt::WindowMaximized
                                                                                       : Qt::WindowNoState);
}

void TAForm::applyWindowFlags()
{
    using B = ctl::TFormBorderStyle;
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint;
    if (borderStyle_ == B::bsNone) {
        f |= Qt::FramelessWindowHint;
    } else {
        f |= Qt::WindowTitleHint;
        if (borderStyle_ == B::bsToolWindow || borderStyle_ == B::bsSizeToolWin)
            f |= Qt::Tool;
        if (borderIcons_ & ctl::biSystemMenu)
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if ((borderIcons_ & ctl::biMinimize) && borderStyle_ != B::bsDialog)
            f |= Qt::WindowMinimizeButtonHint;
        if ((borderIcons_ & ctl::biMaximize) && borderStyle_ != B::bsDialog)
            f |= Qt::WindowMaximizeButtonHint;
        if (borderIcons_ & ctl::biHelp)
            f |= Qt::WindowContextHelpButtonHint;
    }
    const bool shown = isVisible();
    setWindowFlags(f);
    if (shown)
        show();
}
