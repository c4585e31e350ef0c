/*
 * Builds report XML from strings, with memo() nested inside band() nested inside reportXml(), for
 * tests to hand to LoadFromText. Orders creates an SQLite database of six orders in a temporary
 * folder and hands out data sets named "Orders" over queries on it. The remaining helpers read the
 * texts of prepared pages or run the pdftotext and pdfinfo tools through QProcess and return their
 * standard output.
 */
#pragma once
// Small report files and an SQLite data set for the report tests.

#include "platform/report/Report.h"
#include "platform/sql/SqliteConnection.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Lets gtest print QString values in failure messages as quoted text instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kestro::report::test {

// A report with one page holding `body` (bands), A4 portrait, 10 mm margins.
inline QByteArray reportXml(const QString& body, const QString& rootAttrs = {}, const QString& before = {})
{
    // rootAttrs lands inside the TfrxReport tag and before lands ahead of the report page, which
    // is where dialog pages go; neither is escaped.
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"6.0\" ScriptLanguage=\"PascalScript\" ")
            + rootAttrs + QStringLiteral(">") + before
            + QStringLiteral("<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
                             "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">")
            + body + QStringLiteral("</TfrxReportPage></TfrxReport>\n"))
        .toUtf8();
}

// A memo at (left, top) of its band.
inline QString memo(const QString& name, const QString& text, double left = 0, double top = 0, double width = 300,
                    double height = 18, const QString& extra = {})
{
    // Only the memo text is escaped, so brackets such as "[Who]" pass through while quotes and
    // ampersands become entities; extra is inserted as is.
    QString t = text.toHtmlEscaped();
    return QStringLiteral("<TfrxMemoView Name=\"%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"%5\" Text=\"%6\" %7/>")
        .arg(name).arg(left).arg(top).arg(width).arg(height).arg(t, extra);
}

inline QString band(const QString& cls, const QString& name, double top, double height, const QString& objects,
                    const QString& extra = {})
{
    // Every band spans 718 wide from left 0, and its objects become child elements.
    return QStringLiteral("<%1 Name=\"%2\" Left=\"0\" Top=\"%3\" Width=\"718\" Height=\"%4\" %5>%6</%1>")
        .arg(cls, name).arg(top).arg(height).arg(extra, objects);
}

struct Orders {
    // dir is declared before db, so the connection is destroyed before the folder holding its file
    // is removed.
    QTemporaryDir dir;
    sql::SqliteConnection db;
    Orders()
    {
        db.open(dir.filePath(QStringLiteral("orders.db")));
        db.execute(QStringLiteral("CREATE TABLE orders (id INTEGER, customer TEXT, amount REAL, date TEXT)"));
        // Adams has two orders, Baker one and Clark three; only ids 1 and 3 have an amount above
        // 5.
        const char* rows[][4] = {
            {"1", "Adams", "10.5", "2024-01-05"}, {"2", "Adams", "4.5", "2024-01-06"},
            {"3", "Baker", "7", "2024-02-01"},    {"4", "Clark", "1", "2024-03-01"},
            {"5", "Clark", "2", "2024-03-02"},    {"6", "Clark", "3", "2024-03-03"},
        };
        for (auto& r : rows)
            db.execute(QStringLiteral("INSERT INTO orders VALUES (%1, '%2', %3, '%4')")
                           .arg(QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2]),
                                QString::fromLatin1(r[3])));
    }
    // A data set "Orders" over a query, as the runtime aliases columns.
    std::unique_ptr<TfrxDBDataset> dataSet(const QString& sql = QStringLiteral(
                                               "SELECT id, customer, amount, date AS \"orders.date\" FROM orders ORDER BY id"))
    {
        // Tests keep the returned data set alive for as long as the report they add it to is used;
        // its user name is what DataSetName in the XML refers to.
        auto ds = std::make_unique<TfrxDBDataset>();
        ds->setUserName(QStringLiteral("Orders"));
        ds->setResultSet(db.query(sql));
        return ds;
    }
};

// The texts of the prepared pages, page by page, in printing order.
inline QStringList texts(const TfrxReport& r, int page = -1)
{
    QStringList out;
    for (int i = 0; i < r.preparedPages().size(); ++i) {
        // Any negative page collects every page; otherwise only the one with that index.
        if (page >= 0 && i != page) continue;
        // Only text items with non-empty text are collected, so empty memos and other kinds of
        // item are skipped.
        for (const auto& it : r.preparedPages()[i].items)
            if (it.kind == PreparedItem::Text && !it.text.isEmpty()) out << it.text;
    }
    return out;
}

inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Waits at most 30 seconds; a program that cannot start yields an empty string.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString pdfText(const QString& file) { return run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}); }

inline int pdfPages(const QString& file, const QStringList& extra = {})
{
    const QString info = run(QStringLiteral("pdfinfo"), extra + QStringList{file});
    for (const QString& l : info.split(u'\n'))
        if (l.startsWith(QLatin1String("Pages:"))) return l.mid(6).trimmed().toInt();
    return -1;
}

} // namespace kestro::report::test
