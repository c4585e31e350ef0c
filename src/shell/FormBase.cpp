#include "shell/FormBase.h"

#include "controls/DbControl.h"
#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "database/Lang.h"
#include "controls/Hints.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include <optional>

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

// The values the form's save buttons would write, as values: what tells
// unsaved edits.
QList<Variant> recordState(TAForm* form)
{
    QList<Variant> state;
    for (QObject* o : components(form)) {
        auto* b = qobject_cast<TdbButton*>(o);
        if (!b || b->dbActionType() != ctl::adbSaveRecord || b->dbListControls().isEmpty())
            continue;
        for (const QString& name : b->dbListControls().split(u','))
            if (DbControl* c = dbControl(formSibling(b, name.trimmed())))
                state << c->recordValue();
    }
    return state;
}

bool sameValues(const QList<Variant>& a, const QList<Variant>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].type() != b[i].type() || !(a[i] == b[i]))
            return false;
    return true;
}

TdbButton* firstSaveButton(TAForm* form)
{
    for (QObject* o : components(form))
        if (auto* b = qobject_cast<TdbButton*>(o); b && b->dbActionType() == ctl::adbSaveRecord)
            return b;
    return nullptr;
}

class FormBehaviour : public QObject {
public:
    explicit FormBehaviour(TAForm* form) : QObject(form), form_(form) {}

    // taken once the form shows its record, after each save and after a
    // refill while shown
    std::optional<QList<Variant>> shownState;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != form_)
            return false;
        switch (e->type()) {
        case QEvent::WindowStateChange:
            minimiseToTray();
            return false;
        case QEvent::Show:
            if (!e->spontaneous() && !showingAgain(form_)) {
                shownState.reset();
                // once the record is filled and the show procedure has run; a
                // posted call, so that whoever drains the posted events has it
                QMetaObject::invokeMethod(this, [this] { RememberRecordState(form_); }, Qt::QueuedConnection);
            }
            return false;
        case QEvent::Hide:
            if (!e->spontaneous() && !showingAgain(form_))
                shownState.reset();
            return false;
        case QEvent::Close:
            // the window's own close (its title bar's, Alt+F4); a close the
            // program or a script asks for closes as asked
            if (e->spontaneous() && HasUnsavedEdits(form_) && !mayDropUnsavedEdits()) {
                e->ignore();
                return true;
            }
            return false;
        case QEvent::KeyPress:
            return dialogKey(static_cast<QKeyEvent*>(e));
        default:
            return false;
        }
    }

private:
    // The window system may report the minimising once more after the
    // forms are hidden; the forms' remembered visibility must survive it.
    void minimiseToTray()
    {
        if (!form_->MinimizeToTray() || !(form_->windowState() & Qt::WindowMinimized) || trayIconOf(form_))
            return;
        IconTray(form_, 1, QApplication::windowIcon());
        for (TAForm* f : allForms()) {
            f->setProperty("FPreviousVisible", f->isVisible());
            f->hide();
        }
        form_->setWindowState(form_->windowState() & ~Qt::WindowMinimized);
    }

    // Yes saves first (a failed save keeps the form), No drops the edits.
    bool mayDropUnsavedEdits()
    {
        const MsgButton answer = Ui::message(Lang.Confirm, QStringLiteral("Save the changes to this record?"),
                                             MsgIcon::Question, MsgYes | MsgNo | MsgCancel, form_, MsgCancel);
        if (answer == MsgNo)
            return true;
        TdbButton* save = answer == MsgYes ? firstSaveButton(form_) : nullptr;
        if (!save)
            return false;
        save->click();
        return !HasUnsavedEdits(form_);
    }

    // The form's dialog keys, when the focused control left the key alone:
    // Escape clicks its Cancel button, Enter the focused button or else its
    // Default button. Escape on a Cancel button that closes the form is the
    // window's own close: unsaved edits are offered first.
    bool dialogKey(QKeyEvent* e)
    {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        const bool escape = e->key() == Qt::Key_Escape;
        if ((!enter && !escape) || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        TdbButton* target = enter ? qobject_cast<TdbButton*>(QApplication::focusWidget()) : nullptr;
        if (target && target->window() != form_)
            target = nullptr;
        for (QObject* o : components(form_)) {
            if (target)
                break;
            auto* b = qobject_cast<TdbButton*>(o);
            if (b && b->isVisible() && b->isEnabled() && (escape ? b->Cancel() : b->Default()))
                target = b;
        }
        if (!target || !target->isEnabled())
            return false;
        e->accept();
        QPointer<TdbButton> alive = target;
        if (escape && target->dbActionType() == ctl::adbCloseForm && HasUnsavedEdits(form_)
            && (!mayDropUnsavedEdits() || !form_->isVisible()))
            return true;
        if (alive)
            alive->click();
        return true;
    }

    TAForm* form_;
};

FormBehaviour* behaviourOf(TAForm* form)
{
    return static_cast<FormBehaviour*>(
        form->findChild<QObject*>(QStringLiteral("kestroFormBehaviour"), Qt::FindDirectChildrenOnly));
}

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

namespace {

// Walks the focus chain from `from` to the next control of the form that takes Tab.
void focusAfter(QWidget* form, QWidget* from)
{
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w->window() == form && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(form)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace

void SetFocusNextControl(QWidget* form)
{
    QWidget* current = form->focusWidget();
    focusAfter(form, current ? current : form);
}

void FocusFirstControl(QWidget* form) { focusAfter(form, form); }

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
    // a form reset while shown holds no edit
    RememberRecordState(form);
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
    if (behaviourOf(form))
        return;
    auto* behaviour = new FormBehaviour(form);
    behaviour->setObjectName(QStringLiteral("kestroFormBehaviour"));
    form->installEventFilter(behaviour);
}

void RememberRecordState(TAForm* form)
{
    if (FormBehaviour* b = behaviourOf(form); b && form->isVisible())
        b->shownState = recordState(form);
}

bool HasUnsavedEdits(TAForm* form)
{
    FormBehaviour* b = behaviourOf(form);
    return b && b->shownState && !sameValues(*b->shownState, recordState(form));
}

void stopAcceptingDroppedFiles()
{
    for (TAForm* form : allForms())
        if (!form->dbOnDropFiles().isEmpty())
            form->setAcceptDrops(false);
    for (QWidget* w : controlsNamingDropProcedures())
        if (DbControl* dc = dbControl(w); dc && dc->acceptsDroppedFiles() && !dc->dbOnDropFiles().isEmpty())
            w->setAcceptDrops(false);
}

} // namespace kestro
