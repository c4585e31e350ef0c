#include "shell/FormBase.h"

#include "controls/TAForm.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "database/SqlText.h"
#include "database/SystemUtils.h"
#include "platform/core/Ui.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QVariant>
#include <QWindowStateChangeEvent>

namespace kestro {

namespace {

QString classOf(const QObject* o) { return QString::fromLatin1(o->metaObject()->className()); }

QString text(const QObject* o, const char* name) { return o->property(name).toString(); }
int integer(const QObject* o, const char* name) { return o->property(name).toInt(); }
bool flag(const QObject* o, const char* name) { return o->property(name).toBool(); }

// Calls a no-argument operation that the control's class may not have.
void invoke(QObject* o, const char* method)
{
    if (o->metaObject()->indexOfMethod(QByteArray(method) + "()") >= 0)
        QMetaObject::invokeMethod(o, method);
}

QList<QObject*> components(TAForm* form) { return OwnedComponents(form); }

QString beforeDot(const QString& s) { return s.section(u'.', 0, 0); }

// The table and field a control takes part in the required-field check
// with, and whether it has no value; empty table: not checked.
struct Required {
    QString table;
    QString field;
    bool missing = false;
};

Required requiredOf(QObject* c)
{
    const QString cls = classOf(c);
    const QString table = text(c, "dbTable");
    const QString field = text(c, "dbField");
    if (cls == u"TdbEdit")
        return {table, field, flag(c, "IsEmpty")};
    if (cls == u"TdbMemo")
        return {table, field, text(c, "Text").isEmpty()};
    if (cls == u"TdbCheckBox")
        return {table, field, c->property("State").toInt() == 2};
    if (cls == u"TdbComboBox" || cls == u"TdbTreeView") {
        const QString fk = text(c, "dbForeignKey");
        if (!fk.contains(u'.'))
            return {};
        return {beforeDot(fk), text(c, "dbForeignKeyShort"), integer(c, "dbItemID") == -1};
    }
    if (cls == u"TdbStringGridEx")
        return {text(c, "dbGetFKTable"), text(c, "dbGetFKName"), integer(c, "dbItemID") == -1};
    if (cls == u"TdbDateTimePicker")
        return {table, field, !flag(c, "Checked")};
    if (cls == u"TdbImageDataBase" || cls == u"TdbFileToDatabase")
        return {table, field, text(c, "dbFileName").isEmpty()};
    return {};
}

bool mapFails(QObject* map)
{
    if (flag(map, "ManyMarkers") || integer(map, "MarkerCount") > 0)
        return false;
    const QString table = text(map, "dbTable");
    return IsFieldNotNull(table, text(map, "dbFieldLatitude")) || IsFieldNotNull(table, text(map, "dbFieldLongitude"));
}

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
    for (QObject* c : components(form)) {
        if (!wanted.isEmpty() && !wanted.contains(c->objectName().toLower()))
            continue;
        const QString cls = classOf(c);
        if (cls == u"TdbComboBox" && flag(c, "MultiSelect")) {
            Ui::message(Lang.Error,
                        Lang.Component + QStringLiteral(": ") + form->objectName() + u'.' + c->objectName()
                            + QStringLiteral("\r\r") + Lang.Not_permitted_to_use_ComboBox_for_saving_record,
                        MsgIcon::Information, MsgOk, form);
            return false;
        }
        bool fails = false;
        if (cls == u"TdbMap") {
            fails = mapFails(c);
        } else {
            const Required r = requiredOf(c);
            fails = !r.table.isEmpty() && r.missing && IsFieldNotNull(r.table, r.field);
        }
        if (fails) {
            ShowHint(qobject_cast<QWidget*>(c), Lang.This_Field_is_required, -1, -1, 2000);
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
    QObject* firstSave = nullptr;
    QList<QPointer<QObject>> all;
    for (QObject* o : components(form))
        all << o;
    for (const QPointer<QObject>& guarded : all) {
        QObject* c = guarded.data();
        if (!c)
            continue;
        const QString cls = classOf(c);
        const QString action = c->property("dbActionType").toString();
        if (cls == u"TdbEdit") {
            const QString def = text(c, "dbDefaultValue");
            if (flag(c, "dbCurrency")) {
                bool ok = false;
                const double v = def.toDouble(&ok);
                c->setProperty("Value", ok ? v : 0.0);
                invoke(c, "Refresh");
            } else {
                c->setProperty("Text", def);
            }
        } else if (cls == u"TdbMemo") {
            c->setProperty("Text", text(c, "dbDefaultValue"));
        } else if (cls == u"TdbRichEdit") {
            invoke(c, "Clear");
            c->setProperty("Text", text(c, "dbDefaultValue"));
        } else if (cls == u"TdbComboBox") {
            const int def = integer(c, "dbDefaultID");
            if (!text(c, "dbParentCombo").isEmpty())
                invoke(c, "Clear");
            else if (def >= 1)
                c->setProperty("ItemIndex", flag(c, "FirstEmptyItem") ? def : def - 1);
            else
                c->setProperty("ItemIndex", -1);
        } else if (cls == u"TdbStringGridEx") {
            invoke(c, "dbFillColumnsName");
            if (flag(c, "dbAutoExecute") && c->metaObject()->indexOfMethod("dbExecute(int)") >= 0)
                QMetaObject::invokeMethod(c, "dbExecute", Q_ARG(int, -1));
        } else if (cls == u"TdbTreeView") {
            c->setProperty("dbItemID", -1);
            invoke(c, "FullExpand");
        } else if (cls == u"TdbButton") {
            if (action == u"adbNewRecord") {
                c->setProperty("dbParentTable", QString());
            } else if (action == u"adbReport" || action == u"adbReportNoSQL") {
                c->setProperty("dbGeneralTableId", -1);
            } else if (action == u"adbSaveRecord") {
                c->setProperty("dbGeneralTableId", -1);
                c->setProperty("dbParentTable", parentTable);
                c->setProperty("dbParentTableId", parentTableId);
                if (!firstSave)
                    firstSave = c;
            }
        } else if (cls == u"TdbCheckBox") {
            c->setProperty("State", c->property("dbDefaultState"));
        } else if (cls == u"TdbDateTimePicker") {
            invoke(c, "Now");
            c->setProperty("Checked", flag(c, "dbDefaultChecked"));
        } else if (cls == u"TdbMonthCalendar") {
            invoke(c, "Now");
        } else if (cls == u"TdbImageDataBase") {
            invoke(c, "Clear");
        } else if (cls == u"TdbFileToDatabase") {
            invoke(c, "ClearEx");
        } else if (cls == u"TdbEditCount" && !text(c, "dbTable").isEmpty()) {
            const int next = GetNextCounterValue(text(c, "dbTable"), integer(c, "dbBeginValue"), c);
            c->setProperty("Text", QString::number(next));
        }
    }
    for (QObject* c : components(form)) {
        if (classOf(c) != u"TdbMap" || !firstSave)
            continue;
        c->setProperty("ManyMarkers",
                       FieldExists(text(c, "dbTable"), QStringLiteral("id_") + text(firstSave, "dbGeneralTable")));
    }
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
    static const QStringList kinds = {
        QStringLiteral("TdbButton"),        QStringLiteral("TdbEdit"),          QStringLiteral("TdbEditCount"),
        QStringLiteral("TdbMemo"),          QStringLiteral("TdbStringGridEx"),  QStringLiteral("TdbTreeView"),
        QStringLiteral("TdbComboBox"),      QStringLiteral("TdbFileToDatabase"), QStringLiteral("TdbGroupBox"),
        QStringLiteral("TdbPageControl"),   QStringLiteral("TdbTabSheet"),      QStringLiteral("TdbPanel"),
    };
    for (TAForm* form : allForms()) {
        if (!form->dbOnDropFiles().isEmpty())
            form->setAcceptDrops(false);
        for (QWidget* w : form->findChildren<QWidget*>())
            if (kinds.contains(classOf(w)) && !text(w, "dbOnDropFiles").isEmpty())
                w->setAcceptDrops(false);
    }
}

} // namespace kestro
