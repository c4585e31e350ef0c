// Showing a stored record on a form: one SELECT of the record with the
// columns of the tables its lookups point to, read into the form's controls.
#include "shell/actions/ActionSupport.h"
#include "shell/actions/Actions.h"

#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/TdbComboBox.h"
#include "controls/TdbEdit.h"
#include "controls/TdbImageDataBase.h"
#include "controls/TdbStringGridEx.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "database/ShellServices.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "database/SystemUtils.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/ScriptCalls.h"
#include "platform/core/Ui.h"
#include "platform/rtf/RtfReader.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Error.h"
#include "platform/sql/ResultSet.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTextCursor>
#include <QTextEdit>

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
    for (QObject* c : componentsOf(form)) {
        const QString k = classOf(c);
        QStringList fields;
        if (k == u"TdbEdit" || k == u"TdbMemo" || k == u"TdbRichEdit" || k == u"TdbCheckBox"
            || k == u"TdbDateTimePicker" || k == u"TdbMonthCalendar")
            fields << str(c, "dbField");
        else if (k == u"TdbImageDataBase" || k == u"TdbFileToDatabase")
            fields << str(c, "dbField") << str(c, "dbField") + QStringLiteral("_filename");
        else if (k == u"TdbMap")
            fields << str(c, "dbFieldLatitude") << str(c, "dbFieldLongitude");
        else
            continue;
        const QString table = str(c, "dbTable");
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

void resetControls(TAForm* form)
{
    for (QObject* c : componentsOf(form)) {
        const QString k = classOf(c);
        if (k == u"TdbEdit" || k == u"TdbEditCount" || k == u"TdbMemo") {
            c->setProperty("Text", QString());
        } else if (k == u"TdbRichEdit") {
            if (auto* editor = c->findChild<QTextEdit*>())
                editor->clear();
        } else if (k == u"TdbComboBox" || k == u"TdbTreeView") {
            c->setProperty("dbItemID", -1);
        } else if (auto* image = qobject_cast<TdbImageDataBase*>(c)) {
            image->Clear();
            image->setdbImageIsChanged(false);
        } else if (k == u"TdbFileToDatabase") {
            c->setProperty("Text", QString());
            c->setProperty("dbFileName", QString());
            c->setProperty("dbFileIsChanged", false);
        } else if (k == u"TdbDateTimePicker") {
            c->setProperty("Checked", true);
            QMetaObject::invokeMethod(c, "Now");
            c->setProperty("Checked", false);
        } else if (k == u"TdbMonthCalendar") {
            c->setProperty("Date", QDateTimeToDateTime(QDateTime::currentDateTime()));
        }
    }
}

// MATCH: the control's table is T and its field the column, or
// table.field is the column; letter case ignored.
bool matches(QObject* c, const QString& T, const QString& field, const QString& column)
{
    const QString table = str(c, "dbTable");
    if (table.isEmpty() || field.isEmpty())
        return false;
    return (sameText(table, T) && sameText(field, column)) || sameText(table + u'.' + field, column);
}

void setDateFromColumn(QObject* c, const char* prop, const Variant& v)
{
    if (v.type() == Variant::Type::DateTime || v.type() == Variant::Type::Double)
        c->setProperty(prop, v.toDouble());
    else
        c->setProperty("dbSQLDateTime", v.toString());
}

struct Fill {
    const Reader& r;
    TAForm* form;
    TdbButton* button;
    const QString& T;
    const QString& GeneralTable;
    int id;
    sql::ResultSet& rs;
    QStringList names;

    QString text(int i) const { return rs.isNull(i) ? QString() : rs.value(i).toString(); }
    int idValue(int i) const
    {
        if (rs.isNull(i))
            return -1;
        std::int32_t n = -1;
        return TryStrToInt(rs.value(i).toString(), n) ? n : -1;
    }

    void column(QObject* c, const QString& k, int i)
    {
        const QString& name = names[i];
        if (k == u"TdbEdit") {
            if (!matches(c, T, str(c, "dbField"), name))
                return;
            auto* e = static_cast<TdbEdit*>(c);
            e->setText(text(i));
            if (e->dbCurrency()) {
                e->Refresh();
            } else if (e->NumbersOnly() && e->Text().contains(u'E')) {
                double v = 0;
                if (TryStrToFloat(e->Text(), v))
                    e->setText(FormatFloat(QStringLiteral("0.########"), v));
            }
        } else if (k == u"TdbEditCount") {
            if (sameText(str(c, "dbTable"), T) && name == u"record_count")
                c->setProperty("Text", text(i));
        } else if (k == u"TdbMemo") {
            if (matches(c, T, str(c, "dbField"), name))
                c->setProperty("Text", text(i));
        } else if (k == u"TdbRichEdit") {
            if (!matches(c, T, str(c, "dbField"), name))
                return;
            if (auto* editor = c->findChild<QTextEdit*>()) {
                editor->clear();
                const QString content = text(i);
                if (rtf::isRtf(content)) {
                    QTextCursor cursor(editor->document());
                    rtf::insertRtf(cursor, content);
                } else {
                    editor->setPlainText(content);
                }
                editor->document()->setModified(true);
                editor->moveCursor(QTextCursor::Start);
            }
        } else if (k == u"TdbCheckBox") {
            if (!matches(c, T, str(c, "dbField"), name))
                return;
            const QString t = text(i);
            if (t == u"1" || t == u"True")
                c->setProperty("State", int(ctl::cbChecked));
            else if (t == u"0" || t == u"False")
                c->setProperty("State", int(ctl::cbUnchecked));
            if (rs.isNull(i))
                c->setProperty("State", int(ctl::cbGrayed));
        } else if (k == u"TdbDateTimePicker") {
            if (!matches(c, T, str(c, "dbField"), name) || rs.isNull(i))
                return;
            c->setProperty("Checked", true);
            setDateFromColumn(c, "DateTime", rs.value(i));
            if (QObject* cal = componentNamed(form, str(c, "dbCalendarControl"))) {
                if (isClass(cal, "TdbMonthCalendar"))
                    cal->setProperty("Date", c->property("DateTime"));
                else if (isClass(cal, "TdbDateTimePicker"))
                    cal->setProperty("DateTime", c->property("DateTime"));
            }
        } else if (k == u"TdbMonthCalendar") {
            if (matches(c, T, str(c, "dbField"), name))
                setDateFromColumn(c, "Date", rs.value(i));
        } else if (k == u"TdbComboBox" || k == u"TdbTreeView") {
            if (!sameText(str(c, "dbForeignKey"), T + u'.' + name))
                return;
            const int n = idValue(i);
            if (n != -1 && k == u"TdbComboBox" && !str(c, "dbParentCombo").isEmpty())
                SetLinkedComboBoxValue(static_cast<TdbComboBox*>(c), n);
            else
                c->setProperty("dbItemID", n);
        } else if (k == u"TdbImageDataBase") {
            picture(c, i);
        } else if (k == u"TdbFileToDatabase") {
            if (!matches(c, T, str(c, "dbField") + QStringLiteral("_filename"), name) || rs.isNull(i))
                return;
            const QString fileName = text(i);
            c->setProperty("dbFileName", fileName);
            c->setProperty("Text", num(c, "dbType") == ctl::tflLinkFolder ? fileName
                                                                          : QFileInfo(QString(fileName).replace(u'\\', u'/')).fileName());
            c->setProperty("dbID", id);
        }
    }

    // A stored picture from the blob; a linked one from its file, a path
    // of the database's own folder taken there when pictures are copied in.
    void picture(QObject* c, int i)
    {
        auto* image = qobject_cast<TdbImageDataBase*>(c);
        if (!image || !matches(c, T, image->dbField(), names[i]))
            return;
        const int type = image->dbType();
        if (type == ctl::tflLinkFolder || (type == ctl::tflStore && rs.isNull(i)))
            return;
        const QString field = image->dbField() + QStringLiteral("_filename");
        for (const QString& n : {field, image->dbTable() + u'.' + field}) {
            const int at = rs.columnIndex(n);
            if (at >= 0 && !rs.isNull(at))
                image->setdbFileName(rs.value(at).toString());
        }
        if (type == ctl::tflStore) {
            const QByteArray blob = rs.value(i).toBytes();
            image->LoadPictureFromStream(&blob, image->dbFileName());
        } else {
            const QString folderOf = image->dbCopyTo().isEmpty() ? QString() : SQLiteDatabaseFile;
            image->LoadPictureFromStream(nullptr, TdbImageDataBase::LinkedPicturePath(image->dbFileName(), folderOf));
        }
    }

    void button_(TdbButton* b)
    {
        switch (b->dbActionType()) {
        case ctl::adbSaveRecord:
            if (sameText(b->dbGeneralTable(), GeneralTable))
                b->setdbGeneralTableId(id);
            break;
        case ctl::adbSQL:
        case ctl::adbReportNoSQL:
        case ctl::adbReport: b->setdbGeneralTableId(id); break;
        case ctl::adbNewRecord:
            b->setdbParentTable(button->dbParentTable());
            b->setdbParentTableId(button->dbParentTableId());
            break;
        default: break;
        }
    }

    void grid(TdbStringGridEx* g)
    {
        if (g->dbListFields().isEmpty() || g->dbGeneralTable().isEmpty())
            return;
        if (g->dbAutoExecute()) {
            g->dbFillColumnsName();
        } else {
            g->setdbParentTable(button->dbParentTable());
            g->setdbParentTableId(button->dbParentTableId());
            g->setdbListControls(QString());
        }
        g->dbExecute(-1);
        const QString general = g->dbGeneralTable();
        const QString key = general.contains(u'.') ? StripTableName(general) : QStringLiteral("id_") + general;
        for (int i = 0; i < names.size(); ++i)
            if (names[i] == key && !rs.isNull(i))
                g->setdbItemID(idValue(i));
    }

    void run()
    {
        for (int i = 0; i < rs.columnCount(); ++i)
            names << rs.columnName(i);
        for (QObject* c : componentsOf(form)) {
            const QString k = classOf(c);
            if (auto* b = qobject_cast<TdbButton*>(c)) {
                button_(b);
                continue;
            }
            if (k == u"TdbStringGridEx") {
                grid(static_cast<TdbStringGridEx*>(c));
                continue;
            }
            for (int i = 0; i < names.size(); ++i)
                column(c, k, i);
            if (k == u"TdbTreeView") {
                QMetaObject::invokeMethod(c, "CollapseAll");
                const int row = static_cast<TdbStringGridEx*>(c)->selectedRow();
                if (row >= 0)
                    QMetaObject::invokeMethod(c, "ExpandNode", Q_ARG(int, row));
            }
        }
    }
};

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
    resetControls(form);
    if (rs->onRow() || rs->next()) {
        Fill fill{r, form, Button, T, GeneralTable, id, *rs, {}};
        fill.run();
    }
    rs.reset();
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
