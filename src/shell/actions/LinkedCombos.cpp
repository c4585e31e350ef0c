// Lookup combo boxes that depend on another combo box of their form (a
// city list filtered by the chosen country), kept consistent both ways.
#include "shell/actions/ActionSupport.h"
#include "shell/actions/Actions.h"

#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/TdbComboBox.h"
#include "database/Globals.h"
#include "database/Schema.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/core/Format.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"

#include <QSet>

namespace kestro {

using namespace actions;

namespace {

QList<TdbComboBox*> CollectLinkedComboBoxes(TdbComboBox* combo)
{
    QList<TdbComboBox*> out;
    for (QObject* c : componentsOf(formOf(combo)))
        if (auto* d = qobject_cast<TdbComboBox*>(c); d && d->dbParentCombo() == combo->objectName())
            out << d;
    return out;
}

QStringList shownFields(const QString& F)
{
    if (!F.contains(u'{') && !F.contains(u'}'))
        return {F};
    QStringList names;
    QString work = F;
    for (;;) {
        const int open = work.indexOf(u'{');
        const int close = work.indexOf(u'}');
        if (open < 0 || close < 0 || close < open)
            break;
        names << work.mid(open + 1, close - open - 1);
        work.remove(open, close - open + 1);
    }
    return names;
}

sql::ResultSet runQuery(const QString& sql)
{
    return ReadyConnection(currentConnection()).query(sql);
}

// Refills B with the records whose column K holds the parent's id P.
void refill(TdbComboBox* B, const QString& K, int P)
{
    B->Clear();
    const QString Tb = B->dbGetTableName();
    const QStringList names = shownFields(B->dbField());
    // Without a table, a filter column or a complete field name nothing can
    // be listed: the box stays empty.
    if (Tb.isEmpty() || K.isEmpty() || names.isEmpty() || names.contains(QString()))
        return;
    QStringList select, order;
    for (const QString& n : names) {
        const QString item = QuoteIdentifier(Tb) + u'.' + QuoteIdentifier(n);
        select << item;
        if (!IsCalcField(Tb + u'.' + n))
            order << item;
    }
    QString sql = QStringLiteral("SELECT id, ") + ExpandCalcFields(select.join(u','), false)
        + QStringLiteral(" FROM ") + QuoteIdentifier(Tb) + QStringLiteral(" WHERE ") + QuoteIdentifier(K) + u'='
        + QString::number(P);
    if (!B->dbFilter().isEmpty())
        sql += QStringLiteral(" AND ") + B->dbFilter();
    if (B->dbSort() && !order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(u',');
    sql::ResultSet rs = runQuery(sql);
    while (rs.next()) {
        QString text = B->dbField();
        for (const QString& n : names) {
            const int at = rs.columnIndex(n);
            const QString value = at >= 0 && !rs.isNull(at) ? rs.value(at).toString() : QString();
            if (!text.contains(u'{')) {
                const int whole = rs.columnIndex(text);
                text = whole >= 0 && !rs.isNull(whole) ? rs.value(whole).toString() : QString();
            } else {
                text.replace(u'{' + n + u'}', value, Qt::CaseInsensitive);
            }
        }
        B->dbAddRecord(rs.value(0).toInt(), text);
    }
    // A refilled list starts with nothing chosen (the widget would pick
    // its first item by itself).
    B->setCurrentIndex(-1);
}

// Every box below `parent`, each after its own parent: a refilled box shows
// nothing chosen, so the boxes below it are emptied too, the second city
// list as well as the first. A box met again (a cycle) is left alone.
void refillDependents(TdbComboBox* parent, QSet<TdbComboBox*>& seen)
{
    for (TdbComboBox* B : CollectLinkedComboBoxes(parent)) {
        if (seen.contains(B))
            continue;
        seen.insert(B);
        QString K = parent->dbForeignKeyShort();
        if (!K.startsWith(QStringLiteral("id_")))
            K = QStringLiteral("id_") + K;
        refill(B, K, parent->dbItemID());
        refillDependents(B, seen);
    }
}

} // namespace

void OnComboChange(QObject* Sender)
{
    auto* combo = qobject_cast<TdbComboBox*>(Sender);
    if (!combo)
        return;
    if (!combo->dbOnChange().isEmpty()) {
        VariantArray args{scriptObject(combo)};
        callScript(combo->dbOnChange(), args, false);
    }
    if (combo->dbItemID() == -1)
        combo->setCurrentIndex(-1);
    QSet<TdbComboBox*> seen{combo};
    refillDependents(combo, seen);
    if (!combo->dbIncremSearch().isEmpty() && !combo->Searchable() && !combo->property("MultiSelect").toBool()) {
        auto* b = qobject_cast<TdbButton*>(componentNamed(formOf(combo), combo->dbIncremSearch()));
        if (b && (b->dbActionType() == ctl::adbSearch || b->dbActionType() == ctl::adbSQL))
            ClickButton(b);
    }
}

void SetLinkedComboBoxValue(TdbComboBox* ChildComboBox, int ItemID)
{
    TAForm* form = formOf(ChildComboBox);
    const auto named = [form](const QString& name) {
        return qobject_cast<TdbComboBox*>(componentNamed(form, name));
    };
    TdbComboBox* B = ChildComboBox;
    TdbComboBox* parent = named(B->dbParentCombo());
    int current = ItemID;
    QSet<TdbComboBox*> seen{B};
    // A chain of parents that returns to a box already seen stops there.
    while (parent && !seen.contains(parent)) {
        seen.insert(parent);
        int parentId = -1;
        const QString column = parent->dbForeignKeyShort();
        if (!column.isEmpty() && !B->dbGetTableName().isEmpty()) {
            sql::ResultSet rs = runQuery(QStringLiteral("SELECT ") + QuoteIdentifier(column) + QStringLiteral(" FROM ")
                                         + QuoteIdentifier(B->dbGetTableName()) + QStringLiteral(" WHERE id=")
                                         + QString::number(current));
            if (rs.next() && !rs.isNull(0)) {
                std::int32_t n = -1;
                parentId = TryStrToInt(rs.value(0).toString(), n) ? n : -1;
            }
        }
        refill(B, column, parentId);
        B->setdbItemID(current);
        current = parentId;
        B = parent;
        parent = named(B->dbParentCombo());
    }
    B->setdbItemID(current);
}

} // namespace kestro
