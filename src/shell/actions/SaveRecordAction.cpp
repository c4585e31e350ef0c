// The save action: an INSERT of a new record or an UPDATE of the shown one,
// from the controls the button lists.
#include "shell/actions/ActionSteps.h"
#include "shell/actions/ActionSupport.h"
#include "shell/actions/Actions.h"
#include "shell/actions/SqlValueFormatter.h"

#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/core/Ui.h"
#include "platform/sql/Params.h"
#include "shell/FormBase.h"
#include "shell/ShellGlobals.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

#include <vector>

namespace kestro {

using namespace actions;

namespace {

QString q(const QString& name) { return QuoteIdentifier(name); }

struct Statement {
    bool insert = true;
    QStringList columns;
    QStringList values;
    sql::Params params;
    // Pictures cleared once the INSERT succeeded, never before.
    std::vector<QPointer<QObject>> clearAfterInsert;

    void add(const QString& column, const QString& value)
    {
        columns << column;
        values << value;
    }
};

// The column of a lookup: quoted in the INSERT, bare in the UPDATE.
QString keyColumn(const Statement& st, const QString& name) { return st.insert ? q(name) : name; }

QByteArray pictureBytes(QObject* c)
{
    auto* label = qobject_cast<QLabel*>(c);
    QByteArray bytes;
    if (!label || label->pixmap().isNull())
        return bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    const QString suffix = QFileInfo(str(c, "dbFileName")).suffix().toLower();
    label->pixmap().save(&buf, suffix == u"png" || suffix == u"bmp" || suffix == u"gif" ? "PNG" : "JPG");
    return bytes;
}

// Copies a linked file into the control's storage folder when it has one.
void applyCopyRule(QObject* c)
{
    const QString name = str(c, "dbFileName");
    const QString copyTo = str(c, "dbCopyTo");
    if (copyTo.isEmpty() || name.isEmpty())
        return;
    const TCopyTo target = GetCopyToTarget(name, SQLiteDatabaseFile, copyTo, c->objectName());
    if (target.filenameReal.isEmpty())
        return;
    if (target.filenameReal.compare(name, Qt::CaseInsensitive) != 0) {
        QFile::remove(target.filenameReal);
        if (!QFile::copy(name, target.filenameReal))
            return;
    }
    c->setProperty("dbFileName", target.filenameDB);
}

// Pictures and files: the blob as a parameter, the name as a quoted text.
void addStored(Statement& st, QObject* c, bool picture, bool closesForm)
{
    const QString field = str(c, "dbField");
    const QString nameColumn = q(field + QStringLiteral("_filename"));
    const int type = num(c, "dbType");
    QString fileName = str(c, "dbFileName");
    const auto nulls = [&] {
        st.add(q(field), QStringLiteral("NULL"));
        st.add(nameColumn, QStringLiteral("NULL"));
    };
    const auto blob = [&](const QByteArray& bytes) {
        st.add(q(field), u':' + field);
        st.params.set(field, Variant(bytes));
        st.add(nameColumn, QuotedSqlString(fileName));
    };
    const auto readFile = [&] {
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Cannot open file \"%1\".").arg(fileName).toStdString());
        return f.readAll();
    };
    if (!st.insert && !flag(c, picture ? "dbImageIsChanged" : "dbFileIsChanged"))
        return;
    if (type == ctl::tflStore) {
        if (fileName.isEmpty()) {
            nulls();
            return;
        }
        if (picture) {
            blob(pictureBytes(c));
            if (st.insert && closesForm)
                st.clearAfterInsert.emplace_back(c);
        } else if (st.insert || QFileInfo::exists(fileName)) {
            blob(readFile());
        }
        return;
    }
    if (type == ctl::tflLinkFile)
        applyCopyRule(c);
    else if (picture)
        return; // a picture linked to a folder stores nothing
    fileName = str(c, "dbFileName");
    if (st.insert && fileName.isEmpty()) {
        nulls();
        return;
    }
    st.add(nameColumn, fileName.isEmpty() ? QStringLiteral("NULL") : QuotedSqlString(fileName));
}

// False when a value cannot be formed (the box is shown).
bool collect(Statement& st, TdbButton* b, TAForm* form)
{
    const bool closesForm = b->dbCloseFormAfterSave() && b->dbDoCloseForm();
    const QStringList names = b->dbListControls().isEmpty() ? QStringList() : b->dbListControls().split(u',');
    for (const QString& name : names) {
        QObject* c = componentNamed(form, name);
        if (!c)
            continue;
        const QString k = classOf(c);
        const bool bound = !str(c, "dbTable").isEmpty() && !str(c, "dbField").isEmpty();
        if (k == u"TdbImageDataBase" || k == u"TdbFileToDatabase") {
            if (bound)
                addStored(st, c, k == u"TdbImageDataBase", closesForm);
            continue;
        }
        QString column;
        if (k == u"TdbEdit" || k == u"TdbMemo" || k == u"TdbRichEdit" || k == u"TdbCheckBox"
            || k == u"TdbDateTimePicker" || k == u"TdbMonthCalendar") {
            if (!bound)
                continue;
            column = q(str(c, "dbField"));
        } else if (k == u"TdbEditCount") {
            const QString table = str(c, "dbTable");
            if (table.isEmpty())
                continue;
            if (st.insert && flag(c, "ReadOnly"))
                c->setProperty("Text", QString::number(GetNextCounterValue(table, num(c, "dbBeginValue"), c)));
            column = QStringLiteral("record_count");
        } else if (k == u"TdbComboBox") {
            if (str(c, "dbForeignKeyShort").isEmpty())
                continue;
            column = keyColumn(st, str(c, "dbForeignKeyShort"));
        } else if (k == u"TdbStringGridEx") {
            const QString general = str(c, "dbGeneralTable");
            if (general.isEmpty())
                continue;
            column = keyColumn(st, general.contains(u'.') ? general.section(u'.', 1)
                                                          : QStringLiteral("id_") + general);
        } else if (k == u"TdbTreeView") {
            const QString fk = str(c, "dbForeignKey");
            if (fk.isEmpty() || (st.insert && !fk.contains(u'.')))
                continue;
            column = keyColumn(st, str(c, "dbForeignKeyShort"));
        } else {
            continue;
        }
        const SqlValue v = sqlValueOf(c, SqlValueMode::Save);
        if (v.error == SqlValueError::NotANumber) {
            Ui::message(Lang.Error, Lang.Not_a_number + QStringLiteral("\r") + str(c, "Text"), MsgIcon::Information,
                        MsgOk, form);
            return false;
        }
        if (v.text)
            st.add(column, *v.text);
    }
    return true;
}

void closeAfterSave(TdbButton* b, TAForm* form)
{
    if (b->dbDoCloseForm() && b->dbCloseFormAfterSave()) {
        form->setdbAction(QStringLiteral("SaveRecord"));
        form->close();
    }
}

bool insert(Statement& st, TdbButton* b, TAForm* form)
{
    if (form->IsTreeViewForm() && !form->ParentIDFieldTreeView().isEmpty())
        st.add(q(form->ParentIDFieldTreeView()),
               form->ParentIDTreeView() == -1 ? QStringLiteral("NULL") : QString::number(form->ParentIDTreeView()));
    if (st.columns.isEmpty()) {
        Ui::message(Lang.Error, Lang.No_data_to_add, MsgIcon::Information, MsgOk, form);
        return false;
    }
    const QString table = b->dbGeneralTable();
    const QString parentColumn = QStringLiteral("id_") + b->dbParentTable();
    if (b->dbParentTableId() >= 0 && FieldExists(table, parentColumn))
        st.add(parentColumn, QString::number(b->dbParentTableId()));
    const QString sql = QStringLiteral("INSERT INTO ") + q(table) + QStringLiteral(" (") + st.columns.join(u',')
        + QStringLiteral(") VALUES (") + st.values.join(u',') + QStringLiteral(");");
    QString error;
    if (!ExecSql(sql, form, b, error, &st.params))
        return false;
    const int id = int(Last_Insert_id());
    for (const auto& picture : st.clearAfterInsert) {
        if (!picture)
            continue;
        if (auto* label = qobject_cast<QLabel*>(picture.data()))
            label->setPixmap(QPixmap());
        picture->setProperty("dbFileName", QString());
    }
    b->setdbGeneralTableId(id);
    form->setdbIdAfterNewRecord(id);
    b->setdbGetSqlStatement(sql);
    LastInsertId = id;
    LastInsertTable = table;
    FillDictionaries(table, id);
    form->setHint(table);
    if (b->dbDoCloseForm()) {
        b->setdbParentTable(QString());
        b->setdbParentTableId(-1);
        closeAfterSave(b, form);
    }
    return true;
}

bool update(Statement& st, TdbButton* b, TAForm* form)
{
    if (!st.columns.isEmpty()) {
        QStringList assignments;
        for (int i = 0; i < st.columns.size(); ++i)
            assignments << st.columns[i] + u'=' + st.values[i];
        const QString sql = QStringLiteral("UPDATE ") + q(b->dbGeneralTable()) + QStringLiteral(" SET ")
            + assignments.join(u',') + QStringLiteral(" WHERE id = ") + QString::number(b->dbGeneralTableId());
        QString error;
        if (!ExecSql(sql, form, b, error, &st.params))
            return false;
    }
    form->setHint(b->dbGeneralTable());
    FillDictionaries(b->dbGeneralTable(), -1);
    closeAfterSave(b, form);
    return true;
}

} // namespace

bool SaveRecordAction(TdbButton* b, TAForm* form)
{
    const QStringList names = b->dbListControls().isEmpty() ? QStringList() : b->dbListControls().split(u',');
    if (b->dbCheckNotNull() && !CheckNotNull(form, names))
        return false;
    if (form->IsMarkerForm()) {
        form->setIsMarkerForm(false);
        form->setProperty("ModalResult", 1);
        form->close();
        return false;
    }
    QPointer<TdbButton> button = b;
    Statement st;
    st.insert = b->dbGeneralTableId() == -1;
    if (!collect(st, b, form))
        return false;
    if (!(st.insert ? insert(st, b, form) : update(st, b, form)) || !button)
        return false;
    b->setdbDoCloseForm(true);
    return true;
}

} // namespace kestro
