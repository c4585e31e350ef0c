/*
 * Builds the SQL of a list search from SearchSettings and the SearchControl values. Builder
 * collects the fields the filled controls use and asks BuildSearchJoins for LEFT OUTER JOINs over
 * them and the list fields. It then appends one WHERE or AND condition per filled control,
 * followed by the parent-id, user filter and role conditions, the order and the limit. Inputs it
 * refuses or reduces are not thrown but returned as SearchChange entries for the caller to apply
 * to the controls. BuildSearchConditions runs the same control code without joins or a select.
 */
#include "controls/grid/SearchStatement.h"

#include "database/Lang.h"
#include "database/Schema.h"
#include "database/SqlText.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"

#include <cmath>

namespace kestro {

namespace {

// Aliases and fixed column names are always wrapped in double quotes, whatever identifier quote
// the dialect uses.
const QString DQ = QStringLiteral("\"");

// A NUL, pasted into a search control, would end the statement's text.
QString searchText(QString text)
{
    text.remove(QChar(0));
    return text;
}

// Numbers written into the SQL use a dot decimal and a comma thousands separator whatever the
// user's locale. The settings are built once on first use.
const FormatSettings& dotSettings()
{
    static const FormatSettings fs = [] {
        FormatSettings s;
        s.decimalSeparator = u'.';
        s.thousandSeparator = u',';
        return s;
    }();
    return fs;
}

// Builds one statement; the quote follows the database of the settings.
class Builder {
public:
    // Keeps references to the settings and controls, so both must outlive the builder. The
    // settings must carry a dialect.
    Builder(const SearchSettings& s, const QVector<SearchControl>& controls,
            ConditionsFor caller = ConditionsFor::Grid)
        : s_(s), d_(*s.dialect), controls_(controls), for_(caller)
    {
    }

    SearchStatement build();
    SearchConditions conditionsOnly();

private:
    QString quote(const QString& name) const { return d_.quoteIdentifier(name); }
    QString quoteField(const QString& tableField) const { return d_.quoteQualified(tableField); }
    QString escaped(const QString& text) const { return d_.escapeString(text); }
    QString likeCondition(const QString& column, const QString& before, const QString& value,
                          const QString& after) const
    {
        return d_.likeCondition(column, before, value, after);
    }
    // Returns the quoted table.field, or the calculated expression when the field has one. calc is
    // also set for a CALC-typed field whose expression is empty.
    QString column(const SearchControl& c, bool* calc = nullptr) const
    {
        QString col = quote(c.dbTable) + u'.' + quote(c.dbField);
        bool isCalc = false;
        if (IsCalcField(c.dbTable + u'.' + c.dbField)) {
            const QString e = GetCalcFieldExpression(c.dbTable, c.dbField);
            if (!e.isEmpty()) {
                col = e;
                isCalc = true;
            }
        }
        if (calc)
            *calc = isCalc || GetFieldType(c.dbTable, c.dbField) == FieldType::Calc;
        return col;
    }
    void write(const QString& condition)
    {
        // The first condition opens WHERE and each later one joins with AND. w_ records that a
        // WHERE has been written.
        conditions_ += w_ ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ");
        w_ = true;
        conditions_ += condition;
    }
    // Queues both a message and the clearing of the control. The caller then writes no condition.
    void refuseNumber(const SearchControl& c, const QString& v)
    {
        out_.changes.append({SearchChange::NotANumberBox, c.name, DQ + v + DQ + u' ' + Lang.Not_a_number});
        out_.changes.append({SearchChange::ClearText, c.name, {}});
    }
    static bool isComparison(const QString& op)
    {
        return op == u"=" || op == u">" || op == u">=" || op == u"<" || op == u"<=" || op == u"<>";
    }

    void joinFieldText();
    void joins();
    void conditionsOfControls();
    void edit(const SearchControl& c);
    void multi(const QString& fk, const QString& suffix, const QVector<int>& ids);
    void grid(const SearchControl& c);
    void picker(const SearchControl& c);
    void calendar(const SearchControl& c);
    QString monthOrYear(const QString& col, const QString& op, double value, bool year) const;
    QString dayRange(const QString& col, const QString& op, double value) const;

    const SearchSettings& s_;
    const sql::Dialect& d_;
    const QVector<SearchControl>& controls_;
    ConditionsFor for_;
    // The main table: the foreign-key table part of dbGeneralTable in build, and the table as
    // given in conditionsOnly.
    QString m_;
    // joinFields_ holds table.field items, each followed by a comma, that tell BuildSearchJoins
    // which tables to join.
    QString joinFields_, joinText_, fkSelect_, conditions_;
    bool w_ = false;
    SearchStatement out_;
};

void Builder::joinFieldText()
{
    // With a parent id, controls add no joins, just as they add no conditions.
    if (s_.dbParentTableId != -1)
        return;
    for (const SearchControl& c : controls_) {
        switch (c.kind) {
        case SearchControl::Edit:
            if (!c.isEmpty)
                joinFields_ += c.dbTable + u'.' + c.dbField + u',';
            break;
        case SearchControl::Memo:
            if (!c.text.isEmpty() && !c.dbTable.isEmpty() && !c.dbField.isEmpty())
                joinFields_ += c.dbTable + u'.' + c.dbField + u',';
            break;
        case SearchControl::EditCount:
            // Only the table matters for a record count, so it is listed with the field name null.
            if (!c.text.isEmpty())
                joinFields_ += c.dbTable + QStringLiteral(".null,");
            break;
        case SearchControl::CheckBox:
            // State 2 adds nothing, matching the condition code, where 1 filters on =1 and any
            // other state on =0.
            if (c.state != 2)
                joinFields_ += c.dbTable + u'.' + c.dbField + u',';
            break;
        case SearchControl::ComboBox:
            if (c.itemId != -1 || (c.multiSelect && !c.selectedIds.isEmpty()))
                joinFields_ += c.tableName + u'.' + c.dbField + u',' + c.foreignKey + u',';
            break;
        case SearchControl::TreeView:
            if (c.itemId != -1)
                joinFields_ += c.tableName + u'.' + c.dbField + u',' + c.foreignKey + u',';
            break;
        case SearchControl::Grid:
            if (c.itemId != -1)
                joinFields_ += c.generalTable + QStringLiteral(".id,");
            break;
        case SearchControl::DateTimePicker:
            if (c.checked)
                joinFields_ += c.dbTable + u'.' + c.dbField + u',';
            break;
        case SearchControl::MonthCalendar:
            // A month calendar's table is always joined, since it always holds a date.
            joinFields_ += c.dbTable + u'.' + c.dbField + u',';
            break;
        }
    }
}

void Builder::joins()
{
    // The list fields follow the control fields, so a table used by either one gets joined.
    const SearchJoins j = BuildSearchJoins(m_, joinFields_ + s_.dbListFields, d_);
    joinText_ = j.text;
    fkSelect_ = j.columns.join(u',');
    // Counts the link columns appended to the select after the main id.
    out_.foreignKeyColumns = int(j.columns.size());
}

void Builder::edit(const SearchControl& c)
{
    if (c.isEmpty)
        return;
    QString v = searchText(c.hasEditMask ? c.text.trimmed() : c.text);
    bool n = false;
    const FieldType type = GetFieldType(c.dbTable, c.dbField);
    const bool numericType = isNumberType(type);
    // A number field takes the control's parsed value instead of its text. An integer field gets
    // it truncated (12.9 gives 12), and others get the dot-decimal form.
    if (numericType) {
        // A number field never takes text that is not a number.
        if (!c.valueIsNumber) {
            refuseNumber(c, v);
            return;
        }
        v = type == FieldType::Integer ? QString::number(qint64(std::trunc(c.value))) : FloatToStr(c.value, dotSettings());
        n = true;
    }
    const QString op = c.op;
    // Operators other than these four need text that parses as a dot-decimal number, so ">" with
    // "abc" is refused.
    const bool likeOrEqual = op == u"=" || op == u"%s%" || op == u"s%" || op == u"<>";
    double d = 0;
    if (!likeOrEqual && !TryStrToFloat(v, d, dotSettings())) {
        refuseNumber(c, v);
        return;
    }
    bool calc = false;
    const QString col = column(c, &calc);
    if (calc) {
        // For a calculated field, a numbers-only or currency control decides whether the value is
        // written bare.
        n = c.numbersOnly || c.currency;
        // The value of a numeric calculated field is written bare, so it must be a number.
        if (n && !TryStrToFloat(v, d, dotSettings())) {
            refuseNumber(c, v);
            return;
        }
    }
    if (op == u"=")
        write(n ? col + u'=' + v : likeCondition(col, QString(), v, QString()));
    else if (op == u"<>")
        write(n ? col + QStringLiteral("<>") + v : col + QStringLiteral(" <> '") + escaped(v) + u'\'');
    else if (op == u"%s%")
        write(likeCondition(col, QStringLiteral("%"), v, QStringLiteral("%")));
    else if (op == u"s%")
        write(likeCondition(col, QString(), v, QStringLiteral("%")));
    else if (n && (op == u">" || op == u">=" || op == u"<" || op == u"<="))
        write(col + op + v);
    // A comparison on a text field, or an unknown operator, adds nothing.
}

void Builder::multi(const QString& fk, const QString& suffix, const QVector<int>& ids)
{
    QStringList parts;
    for (int id : ids)
        parts << quoteField(fk) + suffix + u'=' + QString::number(id);
    // The alternatives are grouped in parentheses so they stay one term among the AND conditions.
    // Ids 3 and 7 give (fk.id=3 OR fk.id=7).
    write(u'(' + parts.join(QStringLiteral(" OR ")) + u')');
}

void Builder::grid(const SearchControl& c)
{
    if (c.itemId == -1)
        return;
    const QString g = c.generalTable;
    // A "table.field" general table compares that field, and the main table itself compares its
    // id. Any other table compares the main table's id_<table> link.
    auto compare = [&](int id) {
        const int dot = g.indexOf(u'.');
        if (dot >= 0)
            return quote(g.left(dot)) + u'.' + quote(g.mid(dot + 1)) + u'=' + QString::number(id);
        if (g.toLower() == m_.toLower())
            return quote(m_) + QStringLiteral(".id=") + QString::number(id);
        return quote(m_) + u'.' + quote(QStringLiteral("id_") + g) + u'=' + QString::number(id);
    };
    // With no more than one selected row, only the current id is compared.
    if (c.selectedIds.size() <= 1) {
        write(compare(c.itemId));
        return;
    }
    QStringList parts;
    for (int id : c.selectedIds)
        parts << compare(id);
    write(u'(' + parts.join(QStringLiteral(" OR ")) + u')');
}

QString Builder::monthOrYear(const QString& col, const QString& op, double value, bool year) const
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    // For a day in March, month mode spans March 1 to 31, and year mode spans January 1 to
    // December 31 of that year.
    const double first = year ? EncodeDate(y, 1, 1) : EncodeDate(y, m, 1);
    const double last = year ? EncodeDate(y, 12, 31) : EncodeDate(y, m, DaysInMonth(value));
    // SQL text: fixed separators and single quotes, whatever the locale.
    const QString a = for_ == ConditionsFor::Report ? SQLDateTimeLiteral(first) : SQLDateTimeLiteral(first).left(11) + u'\'';
    const QString b = SQLDateTimeLiteral(last).left(12) + QStringLiteral("23:59:59.999'");
    // ">" compares past the end of the period and "<" before its start, so a whole month or year
    // is either in or out.
    if (op == u"=")
        return u'(' + col + QStringLiteral(" >= ") + a + QStringLiteral(") AND (") + col + QStringLiteral(" <= ") + b +
               u')';
    if (op == u">")
        return col + QStringLiteral(" > ") + b;
    if (op == u"<")
        return col + QStringLiteral(" < ") + a;
    if (op == u">=")
        return col + QStringLiteral(" >= ") + a;
    if (op == u"<=")
        return col + QStringLiteral(" <= ") + b;
    return {};
}

QString Builder::dayRange(const QString& col, const QString& op, double value) const
{
    // Spans the whole day of value, from midnight to 23:59:59.999. ">" therefore means after that
    // day, and "<=" means up to its end.
    const QString s = SQLDateTimeLiteral(std::floor(value));
    const QString e = s.left(12) + QStringLiteral("23:59:59.999'");
    if (op == u"=")
        return u'(' + col + QStringLiteral(" >= ") + s + QStringLiteral(" AND ") + col + QStringLiteral(" <= ") + e +
               u')';
    if (op == u">")
        return col + QStringLiteral(" > ") + e;
    if (op == u">=")
        return col + QStringLiteral(" >= ") + s;
    if (op == u"<")
        return col + QStringLiteral(" < ") + s;
    if (op == u"<=")
        return col + QStringLiteral(" <= ") + e;
    return {};
}

void Builder::picker(const SearchControl& c)
{
    // A picker with an unchecked checkbox adds nothing.
    if (c.showCheckbox && !c.checked)
        return;
    bool calc = false;
    const QString col = column(c, &calc);
    const FieldType type = GetFieldType(c.dbTable, c.dbField);
    const QString& op = c.op;
    // The operator is copied into the statement, so only comparisons pass.
    if (!isComparison(op))
        return;
    const bool monthYear = c.dbKind == u"dtkMonthYear" || c.dbKind == u"dtkYear";
    auto setValue = [&](double v) { out_.changes.append({SearchChange::SetDateTime, c.name, {}, v}); };
    double v = c.dateTime;
    const double dateOnly = std::floor(v);
    const double timeOnly = v - std::floor(v);
    QString cond;
    // pickerKind 0, 1 and 2 are handled as date, time and date-time. The first three branches
    // compare through SQL functions. The later ones search a date field by month or year, or a
    // date-time field by its day or by a calendar date plus a time.
    if (c.pickerKind == 0 && !monthYear && (type == FieldType::Date || calc)) {
        // The reduced value is queued back to the control, so the control shows what was searched.
        setValue(dateOnly);
        cond = QStringLiteral("Date(") + col + QStringLiteral(") ") + op + QStringLiteral(" Date(") +
               SQLDateTimeLiteral(dateOnly) + u')';
    } else if (c.pickerKind == 1 && (type == FieldType::Time || calc)) {
        setValue(timeOnly);
        cond = QStringLiteral("Time(") + col + QStringLiteral(") ") + op + QStringLiteral(" Time(") +
               SQLDateTimeLiteral(timeOnly) + u')';
    } else if (c.pickerKind == 2 && (type == FieldType::DateTime || calc)) {
        // The dialect names the date-time function, and the picker's value is left unchanged.
        const QString fn = d_.dateTimeFunction() + u'(';
        cond = fn + col + QStringLiteral(") ") + op + u' ' + fn + SQLDateTimeLiteral(v) + u')';
    } else if (c.pickerKind == 0 && c.dbKind == u"dtkMonthYear" && type == FieldType::Date) {
        setValue(dateOnly);
        cond = monthOrYear(col, op, dateOnly, false);
    } else if (c.pickerKind == 0 && c.dbKind == u"dtkYear" && type == FieldType::Date) {
        setValue(dateOnly);
        cond = monthOrYear(col, op, dateOnly, true);
    } else if (c.pickerKind == 0 && type == FieldType::DateTime) {
        setValue(dateOnly);
        cond = dayRange(col, op, dateOnly);
    } else if (c.pickerKind == 1 && type == FieldType::DateTime && c.hasCalendarDate) {
        // The day comes from the calendar and the time from the picker. A calendar value of
        // 45000.7 with a picker time of 0.5 gives 45000.5.
        v = std::floor(c.calendarDate) + timeOnly;
        setValue(v);
        // MySQL compares the column directly, while others wrap both sides in datetime().
        cond = d_.isMySQL() ? u' ' + col + u' ' + op + u' ' + SQLDateTimeLiteral(v)
                          : QStringLiteral("datetime(") + col + QStringLiteral(") ") + op +
                                QStringLiteral(" datetime(") + SQLDateTimeLiteral(v) + u')';
    } else {
        // Any other pairing of kind and field type adds no condition.
        return;
    }
    if (!cond.isEmpty())
        write(cond);
}

void Builder::calendar(const SearchControl& c)
{
    // Reports compare the plain quoted field with the day's literal, without a Date() wrapper or a
    // calculated expression.
    if (for_ == ConditionsFor::Report) {
        if (c.dbTable.isEmpty() || c.dbField.isEmpty() || GetFieldType(c.dbTable, c.dbField) != FieldType::Date ||
            !isComparison(c.op))
            return;
        const double d = std::floor(c.dateTime);
        out_.changes.append({SearchChange::SetDateTime, c.name, {}, d});
        write(quote(c.dbTable) + u'.' + quote(c.dbField) + u' ' + c.op + u' ' + SQLDateTimeLiteral(d));
        return;
    }
    bool calc = false;
    const QString col = column(c, &calc);
    const FieldType type = GetFieldType(c.dbTable, c.dbField);
    if (!(type == FieldType::Date || calc) || !isComparison(c.op))
        return;
    const double d = std::floor(c.dateTime);
    out_.changes.append({SearchChange::SetDateTime, c.name, {}, d});
    write(QStringLiteral("Date(") + col + QStringLiteral(") ") + c.op + QStringLiteral(" Date(") +
          SQLDateTimeLiteral(d) + u')');
}

void Builder::conditionsOfControls()
{
    for (const SearchControl& c : controls_) {
        switch (c.kind) {
        case SearchControl::Edit:
            edit(c);
            break;
        case SearchControl::Memo:
            if (!c.text.isEmpty() && !c.dbTable.isEmpty() && !c.dbField.isEmpty())
                write(likeCondition(column(c), QString(), searchText(c.text), QString()));
            break;
        case SearchControl::EditCount: {
            if (c.text.isEmpty())
                break;
            // The text must read as a whole number after trimming, so " 5 " gives record_count =
            // 5.
            std::int64_t n = 0;
            if (!TryStrToInt64(c.text.trimmed(), n)) {
                refuseNumber(c, c.text);
                break;
            }
            write(quote(c.dbTable) + QStringLiteral(".record_count = ") + QString::number(n));
            break;
        }
        case SearchControl::CheckBox:
            if (c.state != 2 && !c.dbTable.isEmpty() && !c.dbField.isEmpty())
                write(column(c) + (c.state == 1 ? QStringLiteral("=1") : QStringLiteral("=0")));
            break;
        case SearchControl::ComboBox: {
            // A bare table name gets .id appended, while a qualified foreign key is used as given.
            const QString suffix = c.foreignKey.contains(u'.') ? QString() : QStringLiteral(".id");
            if (!c.multiSelect && c.itemId != -1)
                write(quoteField(c.foreignKey) + suffix + u'=' + QString::number(c.itemId));
            else if (c.multiSelect && !c.selectedIds.isEmpty())
                multi(c.foreignKey, suffix, c.selectedIds);
            break;
        }
        case SearchControl::TreeView: {
            if (c.itemId == -1)
                break;
            const QString suffix = c.foreignKey.contains(u'.') ? QString() : QStringLiteral(".id");
            // Two or more selected ids give an OR group; otherwise the current id alone is
            // compared.
            if (c.selectedIds.size() >= 2)
                multi(c.foreignKey, suffix, c.selectedIds);
            else
                write(quoteField(c.foreignKey) + suffix + u'=' + QString::number(c.itemId));
            break;
        }
        case SearchControl::Grid:
            grid(c);
            break;
        case SearchControl::DateTimePicker:
            picker(c);
            break;
        case SearchControl::MonthCalendar:
            calendar(c);
            break;
        }
    }
}

SearchConditions Builder::conditionsOnly()
{
    // No select or joins are built. The caller receives the join fields, the conditions, whether a
    // WHERE was written, and the queued changes.
    m_ = s_.dbGeneralTable;
    joinFieldText();
    conditionsOfControls();
    return {joinFields_, conditions_, w_, out_.changes};
}

SearchStatement Builder::build()
{
    // Without a table or a field list, the empty statement is returned.
    if (s_.dbGeneralTable.isEmpty() || s_.dbListFields.isEmpty())
        return out_;
    m_ = ExtractForeignKeyTable(s_.dbGeneralTable);
    out_.mainTable = m_;
    out_.items = SplitListItems(s_.dbListFields);

    // types gets one type per item, in order, which fillFromSearch reads by column index.
    const QString select = SearchSelectList(out_.items, d_, out_.types);

    joinFieldText();
    joins();

    // The main id follows the list columns, so its index equals the item count, and the join key
    // columns come after it.
    QString sql = QStringLiteral("SELECT DISTINCT ") + select + u',' + quote(m_) + QStringLiteral(".id");
    if (!fkSelect_.isEmpty())
        sql += u',' + fkSelect_;
    sql += QStringLiteral(" FROM ") + quote(m_) + joinText_;

    if (s_.dbParentTableId == -1)
        conditionsOfControls();
    // With a parent id, rows are filtered on the general table's id_<parent> link when that field
    // exists.
    if (s_.dbParentTableId >= 0 && FieldExists(s_.dbGeneralTable, QStringLiteral("id_") + s_.dbParentTable)) {
        conditions_ += QStringLiteral(" WHERE (") + quote(s_.dbGeneralTable) + u'.' +
                       quote(QStringLiteral("id_") + s_.dbParentTable) + u'=' + QString::number(s_.dbParentTableId) +
                       u')';
        w_ = true;
    }
    if (s_.dbParentTableId >= -1) {
        if (!s_.dbFilter.isEmpty()) {
            // Calculated-field placeholders in the user filter are replaced, and the filter is
            // wrapped in parentheses.
            conditions_ += (w_ ? QStringLiteral(" AND (") : QStringLiteral(" WHERE (")) +
                           ReplaceQualifiedCalcPlaceholders(s_.dbFilter) + u')';
            w_ = true;
        }
        if (s_.rolesApply) {
            QString r;
            // The first line whose text before '=' matches the role, case-insensitively, supplies
            // the filter. "sales=region=2" for role Sales gives (region=2).
            for (const QString& line : s_.roleDataFilter) {
                const int eq = line.indexOf(u'=');
                if (eq >= 0 && line.left(eq).compare(s_.role, Qt::CaseInsensitive) == 0) {
                    r = line.mid(eq + 1);
                    break;
                }
            }
            if (!r.isEmpty()) {
                conditions_ += (w_ ? QStringLiteral(" AND (") : QStringLiteral(" WHERE (")) + r + u')';
                w_ = true;
            }
        }
    }
    sql += conditions_;
    if (!s_.dbCustomOrderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + s_.dbCustomOrderBy;
    // The dialect writes the limit and offset clause.
    sql += d_.limitOffset(s_.dbLimit, s_.dbOffSet);
    out_.sql = sql;
    return out_;
}

} // namespace

QString SearchSelectList(const QStringList& items, const sql::Dialect& dialect, QStringList& types)
{
    auto quote = [&](const QString& n) { return dialect.quoteIdentifier(n); };
    QString select;
    for (const QString& item : items) {
        // "#" and "#checkbox" are selected under fixed names, and the item itself is recorded as
        // their type.
        if (item == u"#") {
            select += DQ + QStringLiteral("$autoinc") + DQ + u',';
            types << item;
        } else if (item == u"#checkbox") {
            select += DQ + QStringLiteral("$checkbox") + DQ + u',';
            types << item;
        } else {
            QString t, f;
            SplitTableField(item, t, f);
            const QString type = GetTableFieldType(t, f);
            types << type;
            // Calculated fields stay bare for ExpandCalcFields to replace. Other fields get the
            // alias "table.field".
            if (type == u"CALC")
                select += quote(t) + u'.' + quote(f) + u',';
            else
                select += quote(t) + u'.' + quote(f) + QStringLiteral(" as ") + DQ + t + u'.' + f + DQ + u',';
        }
    }
    // Drops the trailing comma.
    select.chop(1);
    return ExpandCalcFields(select, true, dialect.identifierQuote());
}

SearchJoins BuildSearchJoins(const QString& mainTable, const QString& fieldText, const sql::Dialect& dialect)
{
    auto quote = [&](const QString& n) { return dialect.quoteIdentifier(n); };
    SearchJoins out;
    const QStringList joined = GetJoinedTables(mainTable, fieldText);
    QStringList candidates{mainTable};
    candidates += joined;
    // Each joined table is joined from the first candidate linked to it either way, trying the
    // main table first and then the joined tables in order. For main "orders" with id_clients this
    // gives JOIN clients ON orders.id_clients=clients.id and selects that column as
    // "orders.id_clients".
    for (const QString& j : joined) {
        for (const QString& c : std::as_const(candidates)) {
            if (FieldExists(c, QStringLiteral("id_") + j)) {
                out.text += QStringLiteral(" LEFT OUTER JOIN ") + quote(j) + QStringLiteral(" ON ") + quote(c) +
                            u'.' + quote(QStringLiteral("id_") + j) + u'=' + quote(j) + QStringLiteral(".id");
                out.columns << quote(c) + u'.' + quote(QStringLiteral("id_") + j) + QStringLiteral(" as ") + DQ + c +
                                   QStringLiteral(".id_") + j + DQ;
                break;
            }
            // Reverse link: the joined table holds id_<candidate> pointing back at the candidate's
            // id.
            if (FieldExists(j, QStringLiteral("id_") + c)) {
                out.text += QStringLiteral(" LEFT OUTER JOIN ") + quote(j) + QStringLiteral(" ON ") + quote(c) +
                            QStringLiteral(".id=") + quote(j) + u'.' + quote(QStringLiteral("id_") + c);
                out.columns << quote(j) + u'.' + quote(QStringLiteral("id_") + c) + QStringLiteral(" as ") + DQ + j +
                                   QStringLiteral(".id_") + c + DQ;
                break;
            }
        }
    }
    return out;
}

QStringList SplitListItems(const QString& list)
{
    // Commas and line breaks both separate items.
    QString t = list;
    t.replace(u',', u'\n');
    QStringList items = t.split(u'\n');
    // A trailing separator gives no item.
    while (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    return items;
}

SearchStatement BuildSearchStatement(const SearchSettings& settings, const QVector<SearchControl>& controls)
{
    return Builder(settings, controls).build();
}

SearchConditions BuildSearchConditions(const QString& mainTable, const QVector<SearchControl>& controls,
                                       const sql::Dialect& dialect, ConditionsFor caller)
{
    // Only the table and the dialect are set, and every other setting keeps its default.
    SearchSettings s;
    s.dbGeneralTable = mainTable;
    s.dialect = &dialect;
    return Builder(s, controls, caller).conditionsOnly();
}

} // namespace kestro
