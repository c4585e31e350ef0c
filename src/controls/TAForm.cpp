#include "controls/TAForm.h"

#include <QCloseEvent>

namespace {
FormActions* g_actions = nullptr;
}

void setFormActions(FormActions* actions) { g_actions = actions; }
FormActions* formActions() { return g_actions; }

TAForm::TAForm(QWidget* parent) : QWidget(parent, Qt::Window), DbControl(this) {}

void TAForm::ShowRecord(const QString& tableName, int id)
{
    if (g_actions)
        g_actions->ShowRecord(this, tableName, id);
}

void TAForm::NewRecordPrepare(const QString& parentTable, int parentTableId)
{
    if (g_actions)
        g_actions->NewRecordPrepare(this, parentTable, parentTableId);
}

bool TAForm::CheckNotNull(const QStringList& controls)
{
    return g_actions ? g_actions->CheckNotNull(this, controls) : true;
}

void TAForm::SetFocusNextControl()
{
    if (g_actions)
        g_actions->SetFocusNextControl(this);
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
