/*
 * Fills a combo box with id/text pairs, read either from the lookup table named by dbForeignKey or
 * from free SQL in dbSQL. The chosen id is the value that is saved to and loaded from records.
 * Reading can be put off: dbUpdateWhenNeeded keeps the statement in pendingSql_ while the box is
 * hidden, and the accessors and input handlers call ensureItems to read it before use. Lists read
 * by fill are shared through ListSharing, keyed by statement, display field and empty-item flag,
 * and are kept in stored_, which searchable mode filters as the user types. A parent combo
 * restricts the statement to the parent's chosen id.
 */
#include "controls/TdbComboBox.h"

#include "controls/ListSharing.h"
#include "controls/detail/ItemList.h"
#include "controls/detail/Numbers.h"
#include "controls/detail/Query.h"
#include "database/CurrentUser.h"
#include "database/Lang.h"
#include "database/Lookup.h"
#include "database/Schema.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/sql/Error.h"
#include "platform/core/Format.h"

#include <QApplication>
#include <QKeyEvent>
#include <QHash>
#include <QLineEdit>
#include <QWheelEvent>

#include <limits>
#include <utility>

using kestro::QuoteIdentifier;

// Choosing an item is the combo box's click, followed by its change.
TdbComboBox::TdbComboBox(QWidget* parent) : TCheckComboBox(parent), DbControl(this, true)
{
    // activated is emitted only for a choice the user makes, so setting the index from code fires
    // neither event.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] {
        fire(QStringLiteral("OnClick"));
        fire(QStringLiteral("OnChange"));
    });
    connect(this, &TCheckComboBox::changed, this, [this] { fire(QStringLiteral("OnChange")); });
    // No item is chosen at start, so dbItemID reads -1 until something is selected.
    setCurrentIndex(-1);
}

QString TdbComboBox::dbGetTableName() const
{
    return kestro::LookupTableName(dbForeignKey());
}

QString TdbComboBox::dbForeignKeyShort() const { return kestro::LookupFieldName(dbForeignKey()); }

int TdbComboBox::dbItemID() const
{
    // A list that was put off is read first; an empty list or no choice gives -1.
    ensureItems();
    if (count() == 0 || currentIndex() < 0)
        return -1;
    return itemData(currentIndex()).toInt();
}

void TdbComboBox::setdbItemID(int id)
{
    ensureItems();
    // The selection is cleared first, so -1 or an id not in the list leaves nothing chosen: with
    // ids {3, 5}, setdbItemID(7) ends at index -1.
    setCurrentIndex(-1);
    if (id != -1)
        for (int i = 0; i < count(); ++i)
            if (itemData(i).toInt() == id) {
                setCurrentIndex(i);
                break;
            }
    updateCaption();
}

QString TdbComboBox::sqlValue() const
{
    const int id = dbItemID();
    // No choice becomes the unquoted literal NULL.
    return id == -1 ? QStringLiteral("NULL") : QString::number(id);
}

QString TdbComboBox::Text() const
{
    ensureItems();
    return currentText();
}

void TdbComboBox::setText(const QString& v)
{
    ensureItems();
    setEditText(v);
}

void TdbComboBox::setStyle(ctl::TComboBoxStyle v)
{
    style_ = v;
    const bool editable = v == ctl::csDropDown || v == ctl::csSimple;
    // Only csDropDown and csSimple are editable, and the edit part is watched only when
    // editability changes, so setting an editable style twice does not connect textEdited twice.
    if (editable != isEditable()) {
        setEditable(editable);
        if (editable) {
            watchEditPart();
            setAutoComplete(autoComplete_);
        }
    }
}

void TdbComboBox::watchEditPart()
{
    translator()->watch(lineEdit());
    lineEdit()->installEventFilter(this);
    // textEdited comes only from the user's typing, not from setText, so filterItems putting the
    // text back does not start another filter.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (Searchable())
            filterItems();
    });
}

// Multi-select mode gives the box an edit part, as the drop-down style does.
void TdbComboBox::editPartCreated()
{
    style_ = ctl::csDropDown;
    watchEditPart();
}

void TdbComboBox::setAutoComplete(bool v)
{
    autoComplete_ = v;
    // Only false acts here, dropping the completer of an editable box; the value is kept so
    // setStyle can pass it on when the box gains an edit part.
    if (isEditable() && !v)
        setCompleter(nullptr);
}

TdbComboBox* TdbComboBox::parentCombo() const
{
    if (dbParentCombo().isEmpty())
        return nullptr;
    QWidget* form = window();
    // Searches the whole window by object name, ignoring case; the first match wins, and no match
    // gives null.
    for (auto* c : form->findChildren<TdbComboBox*>())
        if (c->objectName().compare(dbParentCombo(), Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

QStringList TdbComboBox::displayFieldNames() const
{
    QStringList names;
    const QString f = dbField();
    // dbField is either a plain field name or a template, and "{code} - {name}" gives code and
    // name. The scan stops at a '{' with no '}' after it, and a text with a '}' but no '{' gives
    // no name.
    if (!f.contains(u'{') && !f.contains(u'}')) {
        names << f;
    } else {
        int from = 0;
        while (true) {
            const int open = f.indexOf(u'{', from);
            const int close = open < 0 ? -1 : f.indexOf(u'}', open);
            if (close < 0)
                break;
            names << f.mid(open + 1, close - open - 1);
            from = close + 1;
        }
    }
    return names;
}

QVector<TdbComboBox::DisplayField> TdbComboBox::displayFields() const
{
    const QString table = dbGetTableName();
    QVector<DisplayField> out;
    for (const QString& n : displayFieldNames()) {
        DisplayField d{n, kestro::GetTableFieldType(table, n), {}, {}, {}};
        // Only CURRENCY fields read a number format, with options 1 and 2 as prefix and suffix;
        // other fields keep these empty.
        if (d.type.compare(QLatin1String("CURRENCY"), Qt::CaseInsensitive) == 0) {
            d.format = kestro::GetFieldNumberFormat(table, n);
            d.prefix = kestro::ReadFieldOption(table, n, 1);
            d.suffix = kestro::ReadFieldOption(table, n, 2);
        }
        out << d;
    }
    return out;
}

QString TdbComboBox::selectStatement() const
{
    if (dbForeignKey().isEmpty() || dbField().isEmpty())
        return {};
    QString parentCondition;
    if (!dbParentCombo().isEmpty()) {
        TdbComboBox* parent = parentCombo();
        // With a parent set but nothing chosen in it, the whole statement is empty and the list is
        // not read. A parent choice of id 12 gives the condition id_<parent table> = 12.
        if (parent && parent->dbItemID() != -1 && !parent->dbGetTableName().isEmpty())
            parentCondition = QStringLiteral("id_") + parent->dbGetTableName() + QStringLiteral(" = ") + parent->sqlValue();
        else
            return {};
    }
    const QString table = dbGetTableName();
    const QString qtable = QuoteIdentifier(table);
    // The statement needs the fields' names only, not their types.
    const QStringList names = displayFieldNames();
    if (names.isEmpty())
        return {};
    QStringList columns;
    for (const QString& name : names)
        columns << qtable + u'.' + QuoteIdentifier(name);

    QStringList conditions;
    // Calc placeholders in the filter are replaced for this table.
    if (!dbFilter().isEmpty())
        conditions << kestro::ReplaceCalcPlaceholders(table, dbFilter());
    if (!parentCondition.isEmpty())
        conditions << parentCondition;
    if (kestro::CurrentUser().rolesApply()) {
        const QString role = kestro::CurrentUser().Role;
        // Entries take the form "role=condition"; the first entry whose role matches exactly
        // counts, and an empty condition adds nothing.
        for (const QString& entry : roleDataFilter_) {
            const int eq = entry.indexOf(u'=');
            if (eq >= 0 && entry.left(eq) == role) {
                const QString condition = entry.mid(eq + 1);
                if (!condition.isEmpty())
                    conditions << condition;
                break;
            }
        }
    }
    // id is always column 0, which readItems takes as the item id.
    QString sql = QStringLiteral("SELECT id, ") + kestro::ExpandCalcFields(columns.join(u','), false)
                  + QStringLiteral(" FROM ") + qtable;
    // Each condition is bracketed, so "a OR b" and "c" give WHERE (a OR b) AND (c), and the OR
    // cannot widen the other conditions.
    for (int i = 0; i < conditions.size(); ++i)
        sql += (i == 0 ? QStringLiteral(" WHERE (") : QStringLiteral(" AND (")) + conditions.at(i) + u')';
    if (!dbSortField().isEmpty()) {
        sql += QStringLiteral(" ORDER BY ") + QuoteIdentifier(dbSortField());
        if (!dbSortAsc())
            sql += QStringLiteral(" DESC");
    }
    return sql;
}

void TdbComboBox::addItem(const QString& text, int id)
{
    QComboBox::addItem(text, id);
}

void TdbComboBox::showError(const QString& message, const QString& sql, bool fromScript)
{
    // A read the script asked for is told without an owner window and names its function.
    kestro::SqlSource source = kestro::SqlSource::ofControl(this);
    if (fromScript) {
        source.owner = nullptr;
        // The lines of the label are joined with carriage returns.
        source.label += QStringLiteral("\r\r") + kestro::FixedText::Script() + QStringLiteral("\rfunction dbSQLExecute");
    }
    kestro::ShowSqlError(source, message, sql);
}

namespace {

using kestro::detail::ItemList;

ItemList::Rows rowsOf(const QVector<TdbComboBox::Item>& items)
{
    ItemList::Rows rows;
    rows.reserve(items.size());
    for (const TdbComboBox::Item& it : items)
        rows.append({it.text, it.id, {}});
    return rows;
}

// The lists of the living sharing scope, by statement, display field and
// empty first item.
struct SharedComboLists {
    // The store comes from ListSharing::store, which gives null when no sharing scope is alive.
    QHash<QString, TdbComboBox::SharedList> byKey;
};

} // namespace

void TdbComboBox::showItems(const QVector<Item>& items)
{
    showRows(rowsOf(items));
}

// The model announces all rows at once: no signal per item.
void TdbComboBox::showRows(const kestro::detail::ItemList::Rows& rows)
{
    // Signals are blocked so that replacing the items emits no index or change signal.
    const QSignalBlocker block(this);
    // The item model is made once and reused; later fills only replace its rows.
    if (!list_) {
        list_ = new kestro::detail::ItemList(this);
        setModel(list_);
    }
    // If another model has been set on the box, the items are added to it one by one instead.
    if (model() == list_) {
        list_->setRows(rows);
        return;
    }
    clear();
    for (const auto& r : rows)
        QComboBox::addItem(r.text, r.user);
}

QVector<TdbComboBox::Item> TdbComboBox::readItems(const QString& sql) const
{
    const auto fields = displayFields();
    kestro::sql::ResultSet rs = kestro::detail::openQuery(sql);
    const auto valueAt = [&rs](int col) {
        if (col < 0 || col >= rs.columnCount())
            return kestro::Variant();
        return rs.isNull(col) ? kestro::Variant::null() : rs.value(col);
    };
    // Columns are looked up by name; a missing column gives -1, and the read helpers then return
    // an empty value.
    QVector<int> columns;
    for (const auto& d : fields)
        columns << rs.columnIndex(d.name);
    const bool isTemplate = dbField().contains(u'{');
    QVector<Item> items;
    QVector<bool> currency;
    for (const auto& d : fields)
        currency << (d.type.compare(QLatin1String("CURRENCY"), Qt::CaseInsensitive) == 0);
    // Plain text and integer cells are read without a Variant in between; a
    // text cell (the usual lookup name) in one look at the row.
    const auto textAt = [&rs, &valueAt](int col, bool asCurrency, kestro::Variant& v) {
        if (col < 0 || col >= rs.columnCount())
            return QString();
        if (!asCurrency) {
            // Text and null cells are read raw, so the usual lookup name needs no Variant.
            const kestro::sql::RawCell cell = rs.raw(col);
            if (cell.kind == kestro::sql::RawCell::Kind::Text)
                return QString::fromUtf8(cell.utf8, cell.bytes);
            if (cell.kind == kestro::sql::RawCell::Kind::Null)
                return QString();
            return rs.text(col);
        }
        if (rs.isNull(col))
            return QString();
        v = valueAt(col);
        return v.isNullOrEmpty() ? QString() : v.toString();
    };
    while (rs.next()) {
        std::int64_t number = 0;
        int id = -1;
        // An id that fits in an int comes from the integer read; anything else goes through the
        // Variant, and a null id gives -1.
        if (rs.integer(0, number) && number >= std::numeric_limits<int>::min()
            && number <= std::numeric_limits<int>::max()) {
            id = int(number);
        } else {
            const kestro::Variant idValue = valueAt(0);
            id = idValue.isNullOrEmpty() ? -1 : idValue.toInt();
        }
        // Each row starts from a fresh copy of the template and fills it one placeholder at a
        // time, ignoring case; without a template, the single field's value is the text.
        QString t = isTemplate ? dbField() : QString();
        QString text;
        for (int k = 0; k < fields.size(); ++k) {
            const auto& d = fields.at(k);
            kestro::Variant v;
            QString value = textAt(columns.at(k), currency.at(k), v);
            // The number comes from the Variant when it holds one, otherwise it is parsed from the
            // text, and a failed parse leaves 0. The text becomes prefix, formatted number and
            // suffix.
            if (!value.isEmpty() && currency.at(k)) {
                double n = 0;
                if (v.isNumeric())
                    n = v.toDouble();
                else
                    kestro::TryStrToFloat(value, n);
                value = d.prefix + kestro::detail::formatWithPattern(n, d.format) + d.suffix;
            }
            if (isTemplate) {
                t.replace(u'{' + d.name + u'}', value, Qt::CaseInsensitive);
                text = t;
            } else {
                text = value;
            }
        }
        items.append({text, id});
    }
    return items;
}

// Within a sharing scope the read list is kept by statement and display
// field, with and without the empty first item.
TdbComboBox::SharedList TdbComboBox::itemsFor(const QString& sql) const
{
    // The NUL separators keep "ab"+"c" apart from "a"+"bc". read keys the raw list and shown adds
    // the empty-item flag, so two boxes with the same statement, only one of them with an empty
    // first item, read the table once.
    const QString read = sql + QChar(0) + dbField();
    const QString shown = read + QChar(0) + QChar(FirstEmptyItem() ? u'1' : u'0');
    SharedComboLists* store = kestro::ListSharing::store<SharedComboLists>();
    QHash<QString, SharedList>* sharedLists = store ? &store->byKey : nullptr;
    if (sharedLists) {
        const auto found = sharedLists->constFind(shown);
        if (found != sharedLists->cend())
            return *found;
    }
    SharedList list;
    // The raw list is reused when another box has already read it; without a scope, every call
    // reads the database and nothing is kept.
    if (sharedLists && sharedLists->contains(read))
        list.items = sharedLists->value(read).items;
    else
        list.items = readItems(sql);
    if (sharedLists && !sharedLists->contains(read))
        sharedLists->insert(read, {list.items, {}});
    // The empty item has no text and id -1, the same id as no choice.
    if (FirstEmptyItem())
        list.items.prepend({QString(), -1});
    list.rows = rowsOf(list.items);
    if (sharedLists)
        sharedLists->insert(shown, list);
    return list;
}

void TdbComboBox::dbUpdate()
{
    // Free SQL is run again directly, and the chosen id is kept across the refresh when it is
    // still listed.
    if (!dbSQL().isEmpty()) {
        const int remembered = dbItemID();
        dbSQLExecute(dbSQL());
        if (dbSort())
            model()->sort(0);
        if (remembered != -1)
            setdbItemID(remembered);
        return;
    }
    // An empty statement, as with an unchosen parent, leaves the list as it is.
    const QString sql = selectStatement();
    if (sql.isEmpty())
        return;
    // A refresh put off reads first, as it would have read before this one.
    if (sql == pendingSql_)
        ensureItems();
    else
        fill(sql);
}

// Free SQL and a box on screen are read at once; a statement blocked by
// its parent leaves the list (and a refresh already put off) as it is.
void TdbComboBox::dbUpdateWhenNeeded()
{
    if (isVisible() || !dbSQL().isEmpty()) {
        dbUpdate();
        return;
    }
    const QString sql = selectStatement();
    // An empty statement leaves pendingSql_ as it was.
    if (!sql.isEmpty())
        pendingSql_ = sql;
}

void TdbComboBox::ensureItems() const
{
    if (pendingSql_.isEmpty())
        return;
    // The statement is cleared before fill because fill calls dbItemID, which calls ensureItems
    // again; with the statement still pending, that would recurse. The const_cast lets const
    // readers such as Text start the read.
    const QString sql = std::exchange(pendingSql_, QString());
    const_cast<TdbComboBox*>(this)->fill(sql);
}

// A box put off shows no item until its list is read, unless it shows
// its default item; every way to open, step through or type in the list
// reads it first.
void TdbComboBox::showEvent(QShowEvent* e)
{
    // A default item must show when the box appears, so its list is read now; otherwise reading
    // waits until first use.
    if (dbDefaultID() >= 1)
        ensureItems();
    TCheckComboBox::showEvent(e);
}

// Composed input reaches the edit part, and its completion, without a key press.
void TdbComboBox::inputMethodEvent(QInputMethodEvent* e)
{
    ensureItems();
    TCheckComboBox::inputMethodEvent(e);
}

void TdbComboBox::fill(const QString& sql)
{
    // The id is read before Clear and restored at the end, so a refresh keeps the choice, ahead of
    // the default, when the id is still listed.
    const int remembered = dbItemID();
    // Clear also drops any pending statement, so a different statement read here replaces a
    // refresh that was put off.
    Clear();
    try {
        const SharedList list = itemsFor(sql);
        stored_ = list.items;
        showRows(list.rows);
        const QSignalBlocker block(this);
        // Sorting comes before the default, so dbDefaultID counts positions in the sorted list.
        if (dbSort())
            model()->sort(0);
        // dbDefaultID counts the read items from 1. With an empty first item at index 0, item 2
        // sits at index 2; without it, item 2 sits at index 1.
        if (dbDefaultID() >= 1)
            setCurrentIndex(FirstEmptyItem() ? dbDefaultID() : dbDefaultID() - 1);
        else
            setCurrentIndex(-1);
    } catch (const kestro::sql::Error& e) {
        // After an error the box stays empty and the remembered id is not restored.
        showError(e.message(), sql, false);
        return;
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()), sql, false);
        return;
    }
    if (remembered != -1)
        setdbItemID(remembered);
    updateCaption();
}

void TdbComboBox::dbSQLExecute(const QString& sql)
{
    kestro::detail::Rows rows;
    try {
        // The query runs before Clear, so a failing statement leaves the old list in place.
        rows = kestro::detail::runQuery(sql);
    } catch (const kestro::sql::Error& e) {
        showError(e.message(), sql, true);
        return;
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()), sql, true);
        return;
    }
    Clear();
    if (!rows.rows.isEmpty() && !rows.columns.isEmpty()) {
        stored_.reserve(rows.rows.size() + 1);
        // A free SQL list that returns rows always starts with the empty item, whatever
        // FirstEmptyItem says; no rows gives an empty list.
        stored_.append({QString(), -1});
        // The id column is found by name; without one, every item has id -1.
        const int idCol = rows.columnIndex(QStringLiteral("id"));
        for (const kestro::VariantArray& row : rows.rows) {
            const int id = idCol < 0 || row.value(idCol).isNullOrEmpty() ? -1 : row.value(idCol).toInt();
            int textCol = 0;
            // With id as the first column, the text comes from the second column and single-column
            // rows are skipped; otherwise the text is column 0.
            if (idCol == 0) {
                if (rows.columns.size() < 2)
                    continue;
                textCol = 1;
            }
            const kestro::Variant v = row.value(textCol);
            stored_.append({v.isNullOrEmpty() ? QString() : v.toString(), id});
        }
    }
    showItems(stored_);
    {
        const QSignalBlocker block(this);
        setCurrentIndex(-1);
    }
    // The statement is kept so dbUpdate can run it again.
    setdbSQL(sql);
    updateCaption();
}

void TdbComboBox::dbAddRecord(int id, const QString& text)
{
    ensureItems();
    // The item is also added to stored_, so a later filter still finds it.
    addItem(text, id);
    stored_.append({text, id});
    filterItems();
}

void TdbComboBox::dbEditRecord(int id, const QString& text)
{
    ensureItems();
    // Only the first shown item with this id is renamed.
    for (int i = 0; i < count(); ++i)
        if (itemData(i).toInt() == id) {
            setItemText(i, text);
            return;
        }
}

void TdbComboBox::dbDeleteRecord(int id)
{
    ensureItems();
    for (int i = 0; i < count(); ++i)
        if (itemData(i).toInt() == id) {
            removeItem(i);
            return;
        }
}

int TdbComboBox::dbIndexToID(int index) const
{
    ensureItems();
    // An index out of range throws std::out_of_range.
    if (index < 0 || index >= count())
        throw std::out_of_range("List index out of bounds");
    return itemData(index).toInt();
}

kestro::Variant TdbComboBox::dbGetFieldValue(const QString& fieldName)
{
    const int id = dbItemID();
    if (id == -1)
        return {};
    // Reads one column of the chosen record by id; unlike dbGetFieldValueText, errors from the
    // query reach the caller.
    const QString sql = QStringLiteral("SELECT ") + QuoteIdentifier(fieldName) + QStringLiteral(" FROM ")
                        + QuoteIdentifier(dbGetTableName()) + QStringLiteral(" WHERE id=") + QString::number(id);
    const auto rows = kestro::detail::runQuery(sql);
    if (rows.rows.isEmpty())
        return {};
    return rows.rows.first().value(0);
}

QString TdbComboBox::dbGetFieldValueText(const QString& fieldName)
{
    try {
        const kestro::Variant v = dbGetFieldValue(fieldName);
        return v.isNullOrEmpty() ? QString() : v.toString();
    } catch (const std::exception&) {
        // Any std::exception gives an empty text.
        return {};
    }
}

void TdbComboBox::Clear()
{
    // A pending statement is dropped so that a later read does not refill a list that was emptied
    // on purpose.
    pendingSql_.clear();
    const QSignalBlocker block(this);
    TCheckComboBox::Clear();
    stored_.clear();
}

void TdbComboBox::DoOnChange()
{
    fire(QStringLiteral("OnChange"));
}

const QVector<TdbComboBox::Item>& TdbComboBox::StoredItems() const
{
    ensureItems();
    return stored_;
}

void TdbComboBox::setStoredItems(const QVector<Item>& items)
{
    ensureItems();
    stored_ = items;
    filterItems();
}

// Search as you type: the shown items are the stored ones that match the
// edit text. An editable QComboBox rewrites its text when its items change,
// so the text and caret are put back.
void TdbComboBox::filterItems()
{
    if (!Searchable() || filtering_)
        return;
    // Guards against a nested filter started by the signals of showItems or by the text being put
    // back.
    filtering_ = true;
    const QString typed = lineEdit() ? lineEdit()->text() : QString();
    const int caret = lineEdit() ? lineEdit()->cursorPosition() : 0;
    {
        const QString lower = typed.toLower();
        QVector<Item> shown;
        for (const Item& it : stored_) {
            bool keep = typed.isEmpty();
            // An empty text keeps every item. Typing "an" keeps both "Hannah" and "Anna" with
            // stContain, but only "Anna" otherwise.
            if (!keep)
                keep = SearchableType() == ctl::stContain ? it.text.contains(typed, Qt::CaseInsensitive)
                                                          : it.text.toLower().startsWith(lower);
            if (keep)
                shown.append(it);
        }
        showItems(shown);
        const QSignalBlocker block(this);
        // No item is chosen, so the typed text is not replaced by an item's text.
        setCurrentIndex(-1);
    }
    if (lineEdit()) {
        lineEdit()->setText(typed);
        lineEdit()->setCursorPosition(caret);
    }
    filtering_ = false;
}

void TdbComboBox::droppedDown()
{
    fire(QStringLiteral("OnDropDown"));
}

// A script's handler only: the rectangle as scripts hold one (right and
// bottom edge excluded).
bool TdbComboBox::drawItemEvent(int index, const QRect& rect, int state)
{
    if (!wantsEvent(QStringLiteral("OnDrawItem")))
        return false;
    // QRect::right() is left + width - 1, so 1 is added: a 100 by 20 item at 0,0 is passed as 0,
    // 0, 100, 20.
    kestro::VariantArray args{kestro::Variant(index),
                              kestro::Variant(kestro::VariantArray{kestro::Variant(rect.left()), kestro::Variant(rect.top()),
                                                                   kestro::Variant(rect.right() + 1), kestro::Variant(rect.bottom() + 1)}),
                              kestro::Variant(state)};
    return fire(QStringLiteral("OnDrawItem"), args);
}

void TdbComboBox::closedUp()
{
    fire(QStringLiteral("OnCloseUp"));
    // Only a searchable box has to undo its filter after the list closes.
    if (!Searchable())
        return;
    // After the list has handed over the chosen item.
    QMetaObject::invokeMethod(this, [this] {
        // Runs queued, after the list has closed. The full list is shown again and the chosen id
        // is reselected; if nothing was chosen, the typed text is put back with the caret at the
        // end. OnChange fires in both cases.
        const int remembered = dbItemID();
        const QString typed = lineEdit() ? lineEdit()->text() : QString();
        showItems(stored_);
        {
            const QSignalBlocker block(this);
            setCurrentIndex(-1);
        }
        if (remembered == -1) {
            if (lineEdit()) {
                lineEdit()->setText(typed);
                lineEdit()->end(false);
            }
        } else {
            setdbItemID(remembered);
        }
        DoOnChange();
    }, Qt::QueuedConnection);
}

// Choosing the empty item selects nothing again (the change handler does
// that), so stepping onto it from no selection would never get further.
void TdbComboBox::stepFromTheEmptyItem()
{
    // Applies only when nothing is chosen, there is more than one item, and the first item is
    // empty with id -1. That item is chosen silently, so the step lands on index 1.
    if (currentIndex() == -1 && count() > 1 && itemData(0).toInt() == -1 && itemText(0).isEmpty()) {
        const QSignalBlocker block(this);
        setCurrentIndex(0);
    }
}

void TdbComboBox::keyPressEvent(QKeyEvent* e)
{
    ensureItems();
    // Alt or Ctrl with Down opens the list instead of stepping, so only PageDown and a plain Down
    // count.
    const bool down = e->key() == Qt::Key_PageDown
                      || (e->key() == Qt::Key_Down && !(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier)));
    if (down)
        stepFromTheEmptyItem();
    TCheckComboBox::keyPressEvent(e);
}

void TdbComboBox::wheelEvent(QWheelEvent* e)
{
    ensureItems();
    // A negative y delta is a step down.
    if (e->angleDelta().y() < 0)
        stepFromTheEmptyItem();
    TCheckComboBox::wheelEvent(e);
}

bool TdbComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // While the filtered list is open, typing still goes to the edit part.
    if (Searchable() && watched == watchedList() && event->type() == QEvent::KeyPress && lineEdit()) {
        // Printable keys and Backspace are sent on as copies and consumed, so the open list does
        // not use them to jump between items.
        auto* e = static_cast<QKeyEvent*>(event);
        if (!e->text().isEmpty() && (e->text().at(0).isPrint() || e->key() == Qt::Key_Backspace)) {
            QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text());
            QApplication::sendEvent(lineEdit(), &copy);
            return true;
        }
    }
    if (Searchable() && lineEdit() && watched == lineEdit() && event->type() == QEvent::KeyPress) {
        // Opening the list on a change happens after the edit took the key.
        QMetaObject::invokeMethod(this, [this] {
            // Runs queued, after the edit part has taken the key. showPopup can change the edit
            // text, so the text and caret are put back.
            if (!view()->isVisible() && !lineEdit()->text().isEmpty()) {
                const QString t = lineEdit()->text();
                const int caret = lineEdit()->cursorPosition();
                showPopup();
                lineEdit()->setText(t);
                lineEdit()->setCursorPosition(caret);
            }
        }, Qt::QueuedConnection);
    }
    return TCheckComboBox::eventFilter(watched, event);
}

// --- the record ------------------------------------------------------------

void TdbComboBox::prepareNewRecord(const kestro::NewRecord&)
{
    const int def = dbDefaultID();
    // A box with a parent is emptied, since its list depends on the parent's choice.
    if (!dbParentCombo().isEmpty()) {
        Clear();
        return;
    }
    ensureItems();
    if (def >= 1)
        setCurrentIndex(FirstEmptyItem() ? def : def - 1);
    else
        setCurrentIndex(-1);
}

void TdbComboBox::clearRecord() { setdbItemID(-1); }

// A multi-select box can name no single record to save.
kestro::RequiredValue TdbComboBox::requiredValue() const
{
    if (MultiSelect())
        return kestro::RequiredValue::Refused;
    const QString fk = dbForeignKey();
    // A key without a table part counts as given.
    if (!fk.contains(u'.'))
        return kestro::RequiredValue::Given;
    return kestro::requiredOf(fk.section(u'.', 0, 0), dbForeignKeyShort(), dbItemID() == -1);
}

QString TdbComboBox::saveColumn(const kestro::RecordSave& save) const
{
    return dbForeignKeyShort().isEmpty() ? QString() : save.keyColumn(dbForeignKeyShort());
}

kestro::SqlValue TdbComboBox::sqlValueFor(kestro::SqlValueMode mode)
{
    const int id = dbItemID();
    // With nothing chosen, Save writes NULL while other modes get "-1".
    if (mode == kestro::SqlValueMode::Save && id == -1)
        return {QStringLiteral("NULL")};
    return {QString::number(id)};
}

kestro::Variant TdbComboBox::recordValue() const { return kestro::Variant(dbItemID()); }

void TdbComboBox::loadColumn(const kestro::RecordRow& row, int i)
{
    // Matches "table.column", ignoring case.
    if (dbForeignKey().compare(row.table + u'.' + row.names[i], Qt::CaseInsensitive) != 0)
        return;
    const int n = row.idValue(i);
    // In a box with a parent, a chosen id goes to row.selectLinked, when it is set, instead of
    // being selected here.
    if (n != -1 && !dbParentCombo().isEmpty() && row.selectLinked)
        row.selectLinked(this, n);
    else
        setdbItemID(n);
}

// --- the marker form --------------------------------------------------------

QString TdbComboBox::markerField(const QString& mapTable, bool fieldList) const
{
    const QString table = dbForeignKey().section(u'.', 0, 0);
    if (table.compare(mapTable, Qt::CaseInsensitive) != 0) return {};
    // A field list always gets the key column; otherwise only a box with a display field gives it.
    return fieldList || !dbField().isEmpty() ? dbForeignKeyShort() : QString();
}

void TdbComboBox::showMarkerValue(const kestro::Variant& value)
{
    if (value.isNullOrEmpty())
        return;
    // a value that is no whole number leaves the choice as it is
    bool whole = false;
    // " 12 " gives 12; "12.5" is not whole and changes nothing.
    const int id = value.toString().trimmed().toInt(&whole);
    if (whole)
        setdbItemID(id);
}

kestro::Variant TdbComboBox::markerValue()
{
    const int id = dbItemID();
    // No choice gives null rather than -1.
    return id == -1 ? kestro::Variant::null() : kestro::Variant(id);
}
