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
#include "controls/FormComponents.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"
#include "shell/FormBase.h"

#include <optional>

namespace kestro {

using namespace actions;

namespace {


// The connection the record is read from, and the dialect its statement is written in.
struct Reader {
    sql::Connection* connection = nullptr;
    const sql::Dialect* dialect = nullptr;

    QString quote(const QString& name) const { return dialect->quoteIdentifier(name); }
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
            alias.remove(r.dialect->identifierQuote());
            joinedColumns += u',' + col + QStringLiteral(" AS ") + r.dialect->quotedString(alias);
        }
        for (const QString& j : tables)
            joins += QStringLiteral(" LEFT OUTER JOIN ") + r.quote(j) + QStringLiteral(" ON ") + r.quote(T) + u'.'
                + r.quote(QStringLiteral("id_") + j) + QStringLiteral(" = ") + r.quote(j) + QStringLiteral(".id");
    }
    return QStringLiteral("SELECT ") + ExpandCalcFields(GetQuotedFieldList(T, r.dialect->identifierQuote()), true, r.dialect->identifierQuote()) + joinedColumns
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

void loadControls(TAForm* form, RecordRow row, sql::ResultSet& rs)
{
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
void pointSavesAtMissingRecord(TAForm* form, const RecordRow& record)
{
    for (QObject* o : componentsOf(form))
        if (auto* b = qobject_cast<TdbButton*>(o); b && b->dbActionType() == ctl::adbSaveRecord)
            b->loadRecord(record);
}

// Reads record `record.id` of `record.table` into the form and shows it
// modally; the form of `caller` becomes its CalledForm.
QString showRecord(TAForm* form, const RecordRow& record, QObject* caller, sql::Connection* MySQLAnotherConnect)
{
    Reader r;
    r.connection = MySQLAnotherConnect ? MySQLAnotherConnect : currentConnection();
    r.dialect = &dialectOf(r.connection);
    const QString sql = buildSelect(r, form, record.table, record.id);
    std::optional<sql::ResultSet> rs = runSelect(r, form, sql);
    if (!rs)
        return QString();
    clearControls(form);
    if (rs->onRow() || rs->next())
        loadControls(form, record, *rs);
    else if (record.id >= 0)
        pointSavesAtMissingRecord(form, record);
    rs.reset();
    // a form refilled while shown holds no edit
    RememberRecordState(form);
    form->setHint(QString());
    form->setdbAction(QStringLiteral("ShowRecord"));
    form->setCalledForm(formOf(caller));
    if (!form->isVisible())
        ShowModal(form);
    return form->Hint();
}

} // namespace

QString FillForm(int id, TdbButton* Button, const QString& GeneralTable, sql::Connection* MySQLAnotherConnect)
{
    auto* form = qobject_cast<TAForm*>(FindFormByName(Button->dbFormName()));
    if (!form)
        return QString();
    RecordRow record;
    record.table = Button->dbGeneralTable();
    record.generalTable = GeneralTable;
    record.id = id;
    record.parentTable = Button->dbParentTable();
    record.parentTableId = Button->dbParentTableId();
    return showRecord(form, record, Button->parent(), MySQLAnotherConnect);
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
    auto* form = qobject_cast<TAForm*>(Form);
    if (!form)
        return;
    // The table is the record's, the save buttons' and the parent link's;
    // the main window stands for the caller, as for no form of the project.
    RecordRow record;
    record.table = record.generalTable = record.parentTable = TableName;
    record.id = record.parentTableId = id;
    showRecord(form, record, shellServices().mainWindow(), MySQLAnotherConnect);
}

} // namespace kestro
