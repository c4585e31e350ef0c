/*
 * Builds the SQL query and the report variables for a report button that has no SQL of its own.
 * One ReportBuilder is made per call. It turns the button's list fields into a formatted SELECT
 * DISTINCT with the search joins, adds the search conditions, the record id and the filter as
 * WHERE terms, and appends the sort order. It also turns each search control's current value into
 * display text for a report variable. The search-condition step's control changes are passed back
 * for the caller to apply.
 */
#include "shell/actions/ReportQueryBuilder.h"

#include "database/Lang.h"
#include "database/Schema.h"
#include "database/SqlText.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"

namespace kestro {

namespace {

// Holds references only: the settings, the dialect they point to, and the controls must outlive
// the builder. A null dialect cannot be used.
class ReportBuilder {
public:
    ReportBuilder(const ReportQuerySettings& s, const QVector<SearchControl>& controls)
        : s_(s), d_(*s.dialect), controls_(controls)
    {
    }

    // The joins cover the condition fields plus the list fields. The id term is added only when
    // the general table is the parent table and the id is not -1. For example, with no search
    // terms and id 5 on table T, the query gets " WHERE T.id = 5" with quoted names.
    ReportQuery build()
    {
        ReportQuery out;
        out.variables = variables();
        const SearchConditions cond =
            BuildSearchConditions(s_.dbGeneralTable, controls_, d_, ConditionsFor::Report);
        out.changes = cond.changes;
        QString sql = QStringLiteral("SELECT DISTINCT ") + selectList() + QStringLiteral(" FROM ") +
                      quote(s_.dbGeneralTable) +
                      BuildSearchJoins(s_.dbGeneralTable, cond.joinFields + s_.dbListFields, d_).text;
        QString where = cond.text;
        bool any = cond.any;
        if (s_.dbGeneralTableId != -1 && s_.dbGeneralTable == s_.dbParentTable) {
            where += (any ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + quote(s_.dbParentTable) +
                     QStringLiteral(".id = ") + QString::number(s_.dbGeneralTableId);
            any = true;
        }
        if (!s_.dbFilter.isEmpty())
            where += (any ? QStringLiteral(" AND (") : QStringLiteral(" WHERE (")) + s_.dbFilter + u')';
        out.sql = sql + where + orderBy();
        return out;
    }

private:
    QString quote(const QString& name) const { return d_.quoteIdentifier(name); }

    // Each "table.field" item is aliased by its whole quoted name. DATE, TIME and DATETIME values
    // are formatted with the global short-date and long-time patterns. BOOLEAN values become the
    // language's Yes or No, and any other value gives NULL. An item with no dot gets an empty
    // field part.
    QString selectList() const
    {
        const FormatSettings& fs = FormatSettings::global();
        auto pattern = [&](const QString& format, const char* type) {
            return GetSQLDateFormat(d_, format, QLatin1String(type));
        };
        const QString datePattern = pattern(fs.shortDateFormat, "DATE");
        const QString timePattern = pattern(fs.longTimeFormat, "TIME");
        QString list;
        for (const QString& item : SplitListItems(s_.dbListFields)) {
            const int dot = item.indexOf(u'.');
            const QString t = dot < 0 ? item : item.left(dot);
            const QString f = dot < 0 ? QString() : item.mid(dot + 1);
            const QString type = GetTableFieldType(t, f);
            const QString c = quote(t) + u'.' + quote(f);
            const QString a = quote(t + u'.' + f);
            QString p;
            if (type == u"DATE")
                p = datePattern;
            else if (type == u"TIME")
                p = timePattern;
            else if (type == u"DATETIME")
                p = datePattern + u' ' + timePattern;
            if (!p.isEmpty())
                list += d_.formatDate(c, p) + QStringLiteral(" AS ") + a;
            else if (type == u"BOOLEAN")
                list += QStringLiteral("(CASE WHEN ") + c + QStringLiteral(" = 1 THEN '") +
                        d_.escapeString(Lang.Yes) + QStringLiteral("' WHEN ") + c +
                        QStringLiteral(" = 0 THEN '") + d_.escapeString(Lang.No) +
                        QStringLiteral("' END) AS ") + a;
            else
                list += c + QStringLiteral(" AS ") + a;
            list += u',';
        }
        // Drops the comma left after the last item. Calculated fields are expanded only once the
        // list is complete.
        if (list.endsWith(u','))
            list.chop(1);
        return ExpandCalcFields(list, true, d_.identifierQuote());
    }

    QString orderBy() const
    {
        // A custom order wins and is used as written, without the direction. A sort name that
        // cannot be split into table and field is quoted whole.
        const QString dir = s_.dbSortAsc ? QStringLiteral("ASC") : QStringLiteral("DESC");
        if (!s_.dbCustomOrderBy.isEmpty())
            return QStringLiteral(" ORDER BY ") + s_.dbCustomOrderBy;
        if (s_.dbSortField.isEmpty())
            return {};
        // A calculated field is ordered by the alias the select list gave it.
        if (IsCalcField(s_.dbSortField))
            return QStringLiteral(" ORDER BY ") + quote(s_.dbSortField) + u' ' + dir;
        QString table, field;
        SplitTableField(s_.dbSortField, table, field);
        const QString name = table.isEmpty() || field.isEmpty() ? quote(s_.dbSortField)
                                                                 : quote(table) + u'.' + quote(field);
        return QStringLiteral(" ORDER BY ") + name + u' ' + dir;
    }

    static QString pickerText(const SearchControl& c)
    {
        // A picker whose checkbox is shown but unticked gives empty text. Kind 0 is a date, with
        // month-year and year-only forms; kind 1 is a time; any other kind shows date and time.
        if (c.showCheckbox && !c.checked)
            return {};
        const FormatSettings& fs = FormatSettings::global();
        switch (c.pickerKind) {
        case 0:
            if (c.dbKind == u"dtkMonthYear")
                return FormatDateTime(QStringLiteral("mmmm, yyyy"), c.dateTime, fs);
            if (c.dbKind == u"dtkYear")
                return FormatDateTime(QStringLiteral("yyyy"), c.dateTime, fs);
            return FormatDateTime(fs.shortDateFormat, c.dateTime, fs);
        case 1: return FormatDateTime(fs.longTimeFormat, c.dateTime, fs);
        default: return FormatDateTime(fs.shortDateFormat + u' ' + fs.longTimeFormat, c.dateTime, fs);
        }
    }

    // Gives one variable per control in control order, except grids, which are skipped. A checkbox
    // whose state is neither 0 nor 1 gives empty text. Memo "a\r\nb" becomes "a b" because "\r\n"
    // is replaced before lone breaks.
    QList<ReportVariable> variables() const
    {
        QList<ReportVariable> out;
        for (const SearchControl& c : controls_) {
            QString text;
            switch (c.kind) {
            case SearchControl::Edit: text = c.text; break;
            case SearchControl::Memo:
                // a line break becomes one blank
                text = c.text;
                text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
                text.replace(u'\r', u' ');
                text.replace(u'\n', u' ');
                break;
            case SearchControl::EditCount: text = escape_special_characters(c.text); break;
            case SearchControl::CheckBox: text = c.state == 1 ? Lang.Yes : c.state == 0 ? Lang.No : QString(); break;
            case SearchControl::ComboBox:
            case SearchControl::TreeView: text = c.displayText; break;
            case SearchControl::Grid: continue;
            case SearchControl::DateTimePicker: text = pickerText(c); break;
            case SearchControl::MonthCalendar:
                text = FormatDateTime(FormatSettings::global().shortDateFormat, c.dateTime);
                break;
            }
            out.append({c.name, text});
        }
        return out;
    }

    const ReportQuerySettings& s_;
    const sql::Dialect& d_;
    const QVector<SearchControl>& controls_;
};

} // namespace

ReportQuery BuildReportQuery(const ReportQuerySettings& settings, const QVector<SearchControl>& controls)
{
    return ReportBuilder(settings, controls).build();
}

} // namespace kestro
