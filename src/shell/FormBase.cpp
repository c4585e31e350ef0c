#include "shell/FormBase.h"

#include "controls/DbControl.h"
#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "database/SqlText.h"
#include "controls/Hints.h"
#include "platform/core/Ui.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QVariant>
#include <QWindowStateChangeEvent>

namespace kestro {

namespace {

QList<QObject*> components(TAForm* form) { return OwnedComponents(form); }

QSystemTrayIcon* trayIconOf(TAForm* form) { return form->findChild<QSystemTrayIcon*>(QStringLiteral("TrayIcon")); }

QList<TAForm*> allForms()
{
    QList<TAForm*> forms;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TAForm*>(w))
            forms << f;
    return forms;
}

void restoreFromTray(TAForm* form)
{
    IconTray(form, 2, QApplication::windowIcon());
    for (TAForm* f : allForms())
        f->setVisible(f->property("FPreviousVisible").toBool());
}

class FormBehaviour : public QObject {
public:
    explicit FormBehaviour(TAForm* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The window system may report the minimising once more after the
        // forms are hidden; the forms' remembered visibility must survive it.
        if (watched == form_ && e->type() == QEvent::WindowStateChange && form_->MinimizeToTray()
            && (form_->windowState() & Qt::WindowMinimized) && !trayIconOf(form_)) {
            IconTray(form_, 1, QApplication::windowIcon());
            for (TAForm* f : allForms()) {
                f->setProperty("FPreviousVisible", f->isVisible());
                f->hide();
            }
            form_->setWindowState(form_->windowState() & ~Qt::WindowMinimized);
            return false;
        }
        return false;
    }

private:
    TAForm* form_;
};

} // namespace

bool CheckNotNull(TAForm* form, const QStringList& controls)
{
    QStringList wanted;
    for (const QString& n : controls)
        wanted << n.toLower();
    for (QObject* o : components(form)) {
        if (!wanted.isEmpty() && !wanted.contains(o->objectName().toLower()))
            continue;
        DbControl* c = dbControl(o);
        if (!c)
            continue;
        switch (c->requiredValue()) {
        case RequiredValue::Given: break;
        case RequiredValue::Refused:
            Ui::message(Lang.Error,
                        Lang.Component + QStringLiteral(": ") + form->objectName() + u'.' + o->objectName()
                            + QStringLiteral("\r\r") + Lang.Not_permitted_to_use_ComboBox_for_saving_record,
                        MsgIcon::Information, MsgOk, form);
            return false;
        case RequiredValue::Missing:
            ShowHint(c->widget(), Lang.This_Field_is_required, -1, -1, 2000);
            return false;
        }
    }
    return true;
}

void SetFocusNextControl(QWidget* form)
{
    QWidget* current = form->focusWidget();
    if (!current)
        current = form;
    // Walk the focus chain to the next control of this form that takes Tab.
    for (QWidget* w = current->nextInFocusChain(); w && w != current; w = w->nextInFocusChain()) {
        if (w->window() == form && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(form)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void NewRecordPrepare(TAForm* form, const QString& parentTable, int parentTableId)
{
    NewRecord record{parentTable, parentTableId, std::nullopt};
    QList<QPointer<QObject>> all;
    for (QObject* o : components(form)) {
        all << o;
        auto* b = qobject_cast<TdbButton*>(o);
        if (!record.saveTable && b && b->dbActionType() == ctl::adbSaveRecord)
            record.saveTable = b->dbGeneralTable();
    }
    // Resetting a control may run a script that removes others.
    for (const QPointer<QObject>& guarded : all)
        if (DbControl* c = dbControl(guarded.data()))
            c->prepareNewRecord(record);
}

QString trayTip(const QString& caption) { return caption.left(127); }

void IconTray(TAForm* form, int n, const QIcon& icon)
{
    QSystemTrayIcon* tray = trayIconOf(form);
    switch (n) {
    case 1:
        if (!tray) {
            tray = new QSystemTrayIcon(form);
            tray->setObjectName(QStringLiteral("TrayIcon"));
            QObject::connect(tray, &QSystemTrayIcon::activated, form, [form](QSystemTrayIcon::ActivationReason r) {
                if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) {
                    restoreFromTray(form);
                } else if (r == QSystemTrayIcon::Context) {
                    if (auto* menu = qobject_cast<QMenu*>(form->TrayPopupMenu())) {
                        form->activateWindow();
                        menu->popup(QCursor::pos());
                    }
                }
            });
        }
        tray->setIcon(icon);
        tray->setToolTip(trayTip(form->windowTitle()));
        tray->show();
        break;
    case 2:
        // Removal may come from the icon's own click.
        if (tray) {
            tray->hide();
            tray->setObjectName(QString());
            tray->deleteLater();
        }
        break;
    case 3:
        if (tray) {
            tray->setIcon(icon);
            tray->setToolTip(trayTip(form->windowTitle()));
        }
        break;
    default:
        break;
    }
}

void installFormBehaviour(TAForm* form)
{
    static const QString name = QStringLiteral("kestroFormBehaviour");
    if (form->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* behaviour = new FormBehaviour(form);
    behaviour->setObjectName(name);
    form->installEventFilter(behaviour);
}

void stopAcceptingDroppedFiles()
{
    for (TAForm* form : allForms()) {
        if (!form->dbOnDropFiles().isEmpty())
            form->setAcceptDrops(false);
        for (QWidget* w : form->findChildren<QWidget*>())
            if (DbControl* dc = dbControl(w); dc && dc->acceptsDroppedFiles() && !dc->dbOnDropFiles().isEmpty())
                w->setAcceptDrops(false);
    }
}

} // namespace kestro
