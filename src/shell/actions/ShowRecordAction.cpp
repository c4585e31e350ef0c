// Showing a stored record on a form: one SELECT of the record with the
// columns of the tables its lookups point to, read into the form's controls.
#include "shell/actions/ActionSupport.h"
#include "shell/actions/Actions.h"

#include "controls/DbControl.h"
#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/TdbComboBox.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "platform/graphics/HeldPicture.h"
#include "database/ShellServices.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "controls/FormComponents.h"
#include "platform/core/ScriptCalls.h"
#include "platform/core/Ui.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Error.h"
#include "platform/sql/ResultSet.h"
#include "shell/FormBase.h"

#include <memory>
#include <optional>

namespace kestro {

using namespace actions;

namespace {


struct Reader {
    bool mysql = false;
    QString Q;
    sql::Connection* connection = nullptr;

    QString quote(const QString& name) const
    {
        QString n = name;
        return Q + n.replace(Q, Q + Q) + Q;
    }
};

bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The statement of step 2 and 3: T's columns plus those of the lookups' tables.
QString buildSelect(const Reader& r, TAForm* form, const QString& T, int id)
{
    QStringList tables, columns;
    const auto addUnique = [](QStringList& list, const QString& s) {
        for (const QString& e : list)
            if (sameText(e, s))
                return;
        list << s;
    };
    for (QObject* o : componentsOf(form)) {
        DbControl* c = dbControl(o);
        const QStringList fields = c ? c->loadFields() : QStringList();
        if (fields.isEmpty())
            continue;
        const QString table = c->dbTable();
        if (table.isEmpty() || sameText(table, T) || !FieldExists(T, QStringLiteral("id_") + table))
            continue;
        addUnique(tables, table);
        for (const QString& f : fields)
            addUnique(columns, r.quote(table) + u'.' + r.quote(f));
    }
    const auto byText = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    std::sort(tables.begin(), tables.end(), byText);
    std::sort(columns.begin(), columns.end(), byText);
    QString joinedColumns, joins;
    if (!tables.isEmpty() && !columns.isEmpty()) {
        for (const QString& col : columns) {
            QString alias = col;
            alias.remove(r.Q);
            joinedColumns += u',' + col + QStringLiteral(" AS '") + escape_special_characters(alias) + u'\'';
        }
        for (const QString& j : tables)
            joins += QStringLiteral(" LEFT OUTER JOIN ") + r.quote(j) + QStringLiteral(" ON ") + r.quote(T) + u'.'
                + r.quote(QStringLiteral("id_") + j) + QStringLiteral(" = ") + r.quote(j) + QStringLiteral(".id");
    }
    return QStringLiteral("SELECT ") + ExpandCalcFields(GetQuotedFieldList(T, r.Q), true, r.Q) + joinedColumns
        + QStringLiteral(" FROM ") + r.quote(T) + joins + QStringLiteral(" WHERE ") + r.quote(T)
        + QStringLiteral(".id=") + QString::number(id);
}

// Runs the SELECT through the failure path: the form is what the script
// hook gets and what the error box names.
std::optional<sql::ResultSet> runSelect(const Reader& r, TAForm* form, const QString& sql)
{
    if (!r.connection)
        return std::nullopt;
    SqlSource source;
    source.control = form;
    source.owner = form;
    source.label = SqlSource::actionLabel(FixedText::ActionShowRecord(), form);
    std::optional<sql::ResultSet> rs;
    if (!RunSql(source, sql, r.connection, [&] { rs = r.connection->query(sql); }))
        return std::nullopt;
    return rs;
}

void clearControls(TAForm* form)
{
    for (QObject* o : componentsOf(form))
        if (DbControl* c = dbControl(o))
            c->clearRecord();
}

void selectLinked(TdbComboBox* combo, int id) { SetLinkedComboBoxValue(combo, id); }

void loadControls(TAForm* form, TdbButton* button, const QString& GeneralTable, int id, sql::ResultSet& rs)
{
    RecordRow row;
    row.table = button->dbGeneralTable();
    row.generalTable = GeneralTable;
    row.id = id;
    row.parentTable = button->dbParentTable();
    row.parentTableId = button->dbParentTableId();
    row.rs = &rs;
    row.selectLinked = selectLinked;
    for (int i = 0; i < rs.columnCount(); ++i)
        row.names << rs.columnName(i);
    // A picture that does not decode is told, and the other controls still fill.
    for (QObject* o : componentsOf(form)) {
        DbControl* c = dbControl(o);
        if (!c)
            continue;
        try {
            c->loadRecord(row);
        } catch (const EPictureError& e) {
            shellServices().AppException(e.message());
        }
    }
}

// A record that is not there: the form's save buttons stand for it all the
// same, never for a record shown before, so a save says it is gone instead
// of changing another record or adding one.
void pointSavesAtMissingRecord(TAForm* form, const QString& GeneralTable, int id)
{
    for (QObject* o : componentsOf(form))
        if (auto* b = qobject_cast<TdbButton*>(o); b && b->dbActionType() == ctl::adbSaveRecord
                                                   && sameText(b->dbGeneralTable(), GeneralTable))
            b->setdbGeneralTableId(id);
}

} // namespace

QString FillForm(int id, TdbButton* Button, const QString& GeneralTable, sql::Connection* MySQLAnotherConnect)
{
    auto* form = qobject_cast<TAForm*>(FindFormByName(Button->dbFormName()));
    if (!form)
        return QString();
    Reader r;
    r.mysql = IsMySQL || MySQLAnotherConnect;
    r.Q = r.mysql ? QStringLiteral("`") : QStringLiteral("\"");
    r.connection = MySQLAnotherConnect ? MySQLAnotherConnect : r.mysql ? MySQLConnection : SQLConnection;
    const QString T = Button->dbGeneralTable();
    const QString sql = buildSelect(r, form, T, id);
    std::optional<sql::ResultSet> rs = runSelect(r, form, sql);
    if (!rs)
        return QString();
    clearControls(form);
    if (rs->onRow() || rs->next())
        loadControls(form, Button, GeneralTable, id, *rs);
    else if (id >= 0)
        pointSavesAtMissingRecord(form, GeneralTable, id);
    rs.reset();
    // a form refilled while shown holds no edit
    RememberRecordState(form);
    form->setHint(QString());
    form->setdbAction(QStringLiteral("ShowRecord"));
    form->setCalledForm(formOf(Button->parent()));
    if (!form->isVisible())
        ShowModal(form);
    return form->Hint();
}

void FillForm2(int id, TAForm* Form, const QString& Table)
{
    for (QObject* c : componentsOf(Form)) {
        auto* b = qobject_cast<TdbButton*>(c);
        if (!b)
            continue;
        switch (b->dbActionType()) {
        case ctl::adbSaveRecord: b->setdbGeneralTableId(id); break;
        case ctl::adbNewRecord:
            b->setdbParentTable(Table);
            b->setdbParentTableId(id);
            b->setdbGeneralTableId(id);
            break;
        case ctl::adbSQL:
        case ctl::adbReportNoSQL:
        case ctl::adbReport:
            b->setdbParentTable(Table);
            b->setdbParentTableId(id);
            break;
        default: break;
        }
    }
}

void ShowRecordOnForm(QWidget* Form, const QString& TableName, int id, sql::Connection* MySQLAnotherConnect)
{
    if (!Form)
        return;
    TdbButton button(shellServices().mainWindow());
    button.hide();
    button.setdbFormName(Form->objectName());
    button.setdbGeneralTable(TableName);
    button.setdbParentTable(TableName);
    button.setdbParentTableId(id);
    FillForm(id, &button, TableName, MySQLAnotherConnect);
}

} // namespace kestro
