// The tree view: its table name, the placing of records, and the tree on
// real databases (rows, columns, the empty row, selection, expanding, the
// error box).

#include "../Fixtures.h"

#include "controls/TAForm.h"
#include "controls/tree/TdbTreeView.h"
#include "controls/tree/TreeBuild.h"
#include "database/CurrentUser.h"
#include "database/Lang.h"
#include "database/ShellServices.h"
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>

namespace {

// Records written "name:parent" ("-" for no parent), in result order; ids
// are the names' positions + 1 unless the name is a number.
struct Rec {
    const char* name;
    // A parent that names no record is read as a number, so "99" or "77" points at an id no record
    // has, and that record becomes an orphan.
    const char* parent;
};

// The placed rows as "depth name" lines.
QStringList nest(const std::vector<Rec>& recs, bool emptyRow = false)
{
    // Each name gets its position plus one, so A, B, C become ids 1, 2, 3; a repeated name keeps
    // the id of its last position, because insert overwrites.
    QHash<QString, qint64> idOf;
    for (int i = 0; i < int(recs.size()); ++i)
        idOf.insert(QString::fromLatin1(recs[i].name), i + 1);
    QVector<kestro::TreeRecord> records;
    for (const Rec& r : recs) {
        kestro::TreeRecord t;
        t.id = idOf.value(QString::fromLatin1(r.name));
        const QString p = QString::fromLatin1(r.parent);
        t.parentNull = p == u"-";
        // A known name gives that record's id; otherwise the text itself is taken as the id, so an
        // unknown parent never matches a placed record.
        t.parent = t.parentNull ? 0 : idOf.value(p, p.toLongLong());
        records << t;
    }
    QStringList out;
    QVector<int> depth;
    // Depth is built as the placements arrive: a negative parent means top level at depth 0, else
    // one deeper than the placement it points to. This relies on every parent being placed before
    // its children, because depth[p.parent] must already exist.
    for (const kestro::TreePlacement& p : kestro::NestTreeRecords(records, emptyRow)) {
        depth << (p.parent < 0 ? 0 : depth[p.parent] + 1);
        out << QStringLiteral("%1 %2").arg(depth.last()).arg(
                   p.record < 0 ? QStringLiteral("None") : QString::fromLatin1(recs[p.record].name));
    }
    return out;
}

TEST(TreeNesting, PlacesRecordsInThePassOrder)
{
    // In "children after the parent come first", A is placed at the top. The first pass skips G1
    // because C is not placed yet, then places C under A and G2 under C in that same pass. The
    // next pass places G1. So G2 comes before G1.
    const struct {
        const char* what;
        std::vector<Rec> records;
        QStringList rows;
        bool emptyRow;
    } cases[] = {
        {"child before its parent in the result", {{"A", "-"}, {"B", "C"}, {"C", "A"}}, {"0 A", "1 C", "2 B"}, false},
        {"missing parent and a cycle are left out",
         {{"A", "-"}, {"D", "99"}, {"E", "F"}, {"F", "E"}, {"S", "S"}, {"A1", "A"}},
         {"0 A", "1 A1"},
         false},
        {"children after the parent come first",
         {{"G1", "C"}, {"A", "-"}, {"C", "A"}, {"G2", "C"}},
         {"0 A", "1 C", "2 G2", "2 G1"},
         false},
        {"children of a top-level record keep result order", {{"X", "A"}, {"A", "-"}, {"Y", "A"}}, {"0 A", "1 X", "1 Y"}, false},
        {"top-level rows in result order, the empty row first",
         {{"B", "-"}, {"A", "-"}, {"B1", "B"}},
         {"0 None", "0 B", "1 B1", "0 A"},
         true},
        {"the child of an orphan stays out too", {{"O", "77"}, {"O1", "O"}, {"R", "-"}}, {"0 R"}, false},
    };
    // Each case names itself in the failure message, so a failing row can be told apart from the
    // others.
    for (const auto& c : cases)
        EXPECT_EQ(nest(c.records, c.emptyRow), c.rows) << c.what;
}

TEST(TreeNesting, ARecordRepeatedByTheJoinsIsPlacedOnce)
{
    EXPECT_EQ(nest({{"A", "-"}, {"B", "A"}}), (QStringList{"0 A", "1 B"}));
    // Each id appears twice. Only the first copy of each is placed, so the placements are record
    // indexes 0 and 1 and the later copies are dropped.
    QVector<kestro::TreeRecord> recs{{1, true, 0}, {2, false, 1}, {2, false, 1}, {1, true, 0}};
    const auto placed = kestro::NestTreeRecords(recs, false);
    ASSERT_EQ(placed.size(), 2);
    EXPECT_EQ(placed[0].record, 0);
    EXPECT_EQ(placed[1].record, 1);
}

// The placing done literally, pass after pass over the result, as the
// reference for random inputs: rows as "depth record" lines.
QStringList passByPass(const QVector<kestro::TreeRecord>& recs, bool emptyRow)
{
    // record indexes recs and is -1 for the empty row; children holds row indexes in the order
    // they were placed.
    struct Row {
        int record;
        QVector<int> children;
    };
    QVector<Row> rows;
    QVector<int> tops;
    QHash<qint64, int> rowOfId;
    if (emptyRow) {
        rows.append(Row{-1, {}});
        tops << 0;
        // The empty row is keyed under id -1, so a record whose parent is -1 hangs under it.
        // Without the empty row, such a record stays an orphan.
        rowOfId.insert(-1, 0);
    }
    // Top-level records come first, in result order; a repeated id is placed only at its first
    // occurrence.
    for (int i = 0; i < recs.size(); ++i)
        if (recs[i].parentNull && !rowOfId.contains(recs[i].id)) {
            rowOfId.insert(recs[i].id, int(rows.size()));
            tops << int(rows.size());
            rows.append(Row{i, {}});
        }
    // Passes repeat until one places nothing. A record placed early in a pass can already parent
    // later records in that same pass.
    for (bool placedAny = true; placedAny;) {
        placedAny = false;
        for (int i = 0; i < recs.size(); ++i) {
            const kestro::TreeRecord& r = recs[i];
            // Orphans and records in a cycle never find a placed parent, so they are skipped in
            // every pass and the loop still ends.
            if (r.parentNull || rowOfId.contains(r.id) || !rowOfId.contains(r.parent))
                continue;
            const int row = int(rows.size());
            rows.append(Row{i, {}});
            rows[rowOfId.value(r.parent)].children << row;
            rowOfId.insert(r.id, row);
            placedAny = true;
        }
    }
    QStringList out;
    // The walk is depth first: a row comes before its children, and children follow in placement
    // order.
    std::function<void(int, int)> walk = [&](int row, int depth) {
        out << QStringLiteral("%1 %2").arg(depth).arg(rows[row].record);
        for (int c : std::as_const(rows[row].children))
            walk(c, depth + 1);
    };
    for (int t : std::as_const(tops))
        walk(t, 0);
    return out;
}

TEST(TreeNesting, AgreesWithPlacingPassByPassOnRandomResults)
{
    // A fixed seed makes every round repeat exactly, so a reported round number can be rerun.
    std::mt19937 gen(8);
    for (int round = 0; round < 3000; ++round) {
        const int n = int(gen() % 40);
        // Every third round each id once, in shuffled order; else few
        // distinct ids make repeated records. Parents outside the ids are
        // orphans; far-apart ids a sparse range.
        const bool unique = round % 3 == 1;
        // In unique rounds the ids are 0..n-1, so parents n and n+1 name no record. Other rounds
        // draw ids from a pool of at most n or at most 2n+2, which gives heavy or light
        // repetition.
        const int pool = unique ? n + 2 : 1 + int(gen() % (round % 3 == 0 ? std::max(n, 1) : 2 * n + 2));
        // Every fourth round multiplies each id and parent by the same factor. This spreads the
        // ids apart without changing who is whose parent; the largest value, about 82 times the
        // factor, fits in qint64.
        const qint64 scale = round % 4 == 0 ? 1000000007LL * 1000 : 1;
        std::vector<int> order(static_cast<std::size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), gen);
        QVector<kestro::TreeRecord> recs;
        for (int i = 0; i < n; ++i) {
            kestro::TreeRecord r;
            r.id = qint64(unique ? order[std::size_t(i)] : int(gen() % pool)) * scale;
            // p runs from 0 to pool+2. pool marks a null parent, pool+1 gives parent -1, which
            // only the empty row can match, and other values may name absent ids.
            const int p = int(gen() % (pool + 3));
            r.parentNull = p == pool;
            r.parent = p == pool + 1 ? -1 : qint64(p) * scale;
            recs << r;
        }
        // Each random result is checked both with and without the empty row, since the row changes
        // where parent -1 lands.
        for (bool emptyRow : {false, true}) {
            QStringList got;
            QVector<int> depth;
            for (const kestro::TreePlacement& p : kestro::NestTreeRecords(recs, emptyRow)) {
                depth << (p.parent < 0 ? 0 : depth[p.parent] + 1);
                got << QStringLiteral("%1 %2").arg(depth.last()).arg(p.record);
            }
            ASSERT_EQ(got, passByPass(recs, emptyRow)) << "round " << round << (emptyRow ? " with the empty row" : "");
        }
    }
}

TEST(TreeStatement, ReusesTheGridSelectListAndJoins)
{
    kestro::LoadLanguage(false);
    TestProject project(TestProject::Db::SQLite, QStringLiteral("[kinds]\n-title=TEXT\n\n[nodes]\n-name=TEXT\n"
                                                                 "_parent_id=INTEGER\n_id_kinds=kinds\n"));
    kestro::TreeSettings s;
    s.dbForeignKey = QStringLiteral("nodes.id");
    s.dbFieldParentID = QStringLiteral("parent_id");
    s.dbListFields = QStringLiteral("nodes.name,kinds.title,#");
    s.dbFilter = QStringLiteral("nodes.id > 0");
    s.dbCustomOrderBy = QStringLiteral("nodes.id");
    s.dbLimit = 50;
    // The statement starts with the key and the parent column, uses DISTINCT, and renames each
    // listed field as "table.field". "#" becomes "$autoinc". The kinds field brings in a LEFT
    // OUTER JOIN and adds its foreign key column at the end. The filter is wrapped in parentheses.
    EXPECT_EQ(kestro::BuildTreeStatement(s).sql,
              QStringLiteral("SELECT DISTINCT \"nodes\".id,\"nodes\".\"parent_id\",\"nodes\".\"name\" as "
                             "\"nodes.name\",\"kinds\".\"title\" as \"kinds.title\",\"$autoinc\","
                             "\"nodes\".\"id_kinds\" as \"nodes.id_kinds\" FROM \"nodes\" LEFT OUTER JOIN \"kinds\" "
                             "ON \"nodes\".\"id_kinds\"=\"kinds\".id WHERE (nodes.id > 0) ORDER BY nodes.id LIMIT 50"));
    // With no list fields, no statement is built.
    s.dbListFields.clear();
    EXPECT_TRUE(kestro::BuildTreeStatement(s).sql.isEmpty());
}

} // namespace
