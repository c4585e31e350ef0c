// An index after a property that takes none goes to the default property of
// the object the property holds, for reads and writes alike, however long the
// chain in front of it.

#include "harness.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::pascal;
using namespace kestro::pascal::test;

namespace {

// Handles: 1 the form, 2 the grid on it, 3 the grid's column list, 4 its row list.
struct World : ObjectHooks {
    // Maps handle to class name for the className hook; an unknown handle, such as 0, gives an
    // empty name.
    QMap<std::uint32_t, QString> cls{{1, QStringLiteral("TForm")}, {2, QStringLiteral("TGrid")}, {3, QStringLiteral("TColumns")},
                                     {4, QStringLiteral("TRows")}};
    // Each read increments this counter: odd counts return 3 (TColumns) and even counts return 4
    // (TRows).
    int reads = 0;                    // of the grid's Current, which alternates between 3 and 4
    QMap<int, QString> columns{{0, QStringLiteral("name")}, {1, QStringLiteral("city")}};
    QMap<QString, QString> cells;     // "col,row" of the grid's own indexed property
    QString className(std::uint32_t h) override { return cls.value(h); }
};

struct DefaultPropertyChain : ::testing::Test {
    Engine e;
    World w;
    void SetUp() override
    {
        addStandardLibrary(e);
        // Lets the engine learn the class behind each handle that the properties below return.
        e.setObjectHooks(&w);
        World* world = &w;
        auto columns = e.addClass(QStringLiteral("TColumns"), {});
        // a[0] is the index and, on a write, a[1] is the value. An index missing from the map
        // throws EListError, which is what the Columns[5] cases expect.
        columns->addDefaultProperty(QStringLiteral("Item"), QStringLiteral("Integer"), QStringLiteral("string"),
                                    [world](std::uint32_t, VariantArray& a, bool write) {
                                        const int i = a[0].toInt();
                                        if (!world->columns.contains(i))
                                            throw ScriptError(QStringLiteral("EListError"), QStringLiteral("no column %1").arg(i));
                                        if (write) { world->columns[i] = a[1].toString(); return Variant(); }
                                        return Variant(world->columns[i]);
                                    });
        // 2 with the default columns, so Count - 1 addresses column 1.
        columns->addProperty(QStringLiteral("Count"), QStringLiteral("Integer"), [world](std::uint32_t) { return Variant(int(world->columns.size())); });
        auto grid = e.addClass(QStringLiteral("TGrid"), {});
        grid->addProperty(QStringLiteral("Columns"), QStringLiteral("TColumns"), [](std::uint32_t) { return Variant::object(3); });
        // Returns the grid itself; TGrid has no default property, so indexing Plain is an error.
        grid->addProperty(QStringLiteral("Plain"), QStringLiteral("TGrid"), [](std::uint32_t) { return Variant::object(2); });
        // Handle 0 is nil, so indexing it raises EAccessViolation.
        grid->addProperty(QStringLiteral("NoColumns"), QStringLiteral("TColumns"), [](std::uint32_t) { return Variant::object(0); });
        grid->addIndexProperty(QStringLiteral("Cells"), QStringLiteral("Integer, Integer"), QStringLiteral("string"),
                               [world](std::uint32_t, VariantArray& a, bool write) {
                                   // The key is "col,row". A read of a key never written returns
                                   // an empty string, so Cells[3, 2] prints nothing after "x".
                                   const QString key = a[0].toString() + u',' + a[1].toString();
                                   if (write) { world->cells[key] = a[2].toString(); return Variant(); }
                                   return Variant(world->cells.value(key));
                               });
        grid->addProperty(QStringLiteral("Current"), QStringLiteral("TObject"),
                          [world](std::uint32_t) { return Variant::object(++world->reads % 2 ? 3 : 4); });
        auto rows = e.addClass(QStringLiteral("TRows"), {});
        rows->addDefaultProperty(QStringLiteral("Row"), QStringLiteral("Integer"), QStringLiteral("string"),
                                 [](std::uint32_t, VariantArray& a, bool) { return Variant(QStringLiteral("row %1").arg(a[0].toInt())); });
        e.addClass(QStringLiteral("TForm"), {});
        // frmMain is handle 1, and its component grid is handle 2.
        e.addObject(QStringLiteral("frmMain"), QStringLiteral("TForm"), 1, {Component{QStringLiteral("grid"), QStringLiteral("TGrid"), 2}});
    }
};

TEST_F(DefaultPropertyChain, ReadsAndWritesReachTheHeldObjectsDefaultProperty)
{
    struct Case { const char* body; const char* output; const char* column0; };
    const Case cases[] = {
        {"frmMain.grid.Columns[0] := 'id'; WriteLn(frmMain.grid.Columns[0])", "id\n", "id"},
        {"g := frmMain.grid; g.Columns[0] := 'short'; WriteLn(g.Columns[0], ' ', g.Columns[1])", "short city\n", "short"},
        {"c := frmMain.grid.Columns; c[0] := 'var'; WriteLn(c[0])", "var\n", "var"},
        {"frmMain.grid.Columns[frmMain.grid.Columns.Count - 1] := 'last'; WriteLn(frmMain.grid.Columns[1])", "last\n", "name"},
        {"WriteLn(Length(frmMain.grid.Columns[1]), ' ', frmMain.grid.Columns[1][2])", "4 i\n", "name"},
        // the grid's own indexed property is untouched by the fallback
        {"frmMain.grid.Cells[2, 3] := 'x'; WriteLn(frmMain.grid.Cells[2, 3], frmMain.grid.Cells[3, 2])", "x\n", "name"},
    };
    for (const Case& c : cases) {
        // Reset because earlier cases write column 0; column0 is then checked against this case's
        // own effect.
        w.columns = {{0, QStringLiteral("name")}, {1, QStringLiteral("city")}};
        const Outcome r = runProgram(QStringLiteral("var g: TGrid; c: TColumns;\nbegin %1 end.").arg(QString::fromUtf8(c.body)), &e);
        EXPECT_EQ(r.error, QString()) << c.body;
        EXPECT_EQ(r.output, QString::fromUtf8(c.output)) << c.body;
        EXPECT_EQ(w.columns.value(0), QString::fromUtf8(c.column0)) << c.body;
    }
}

TEST_F(DefaultPropertyChain, OnePlaceInTheCodeMeetsObjectsOfDifferentClasses)
{
    // i = 1 meets TColumns and reads Item[1], "city". i = 2 meets TRows and reads Row[0], "row 0".
    // The pattern then repeats.
    const Outcome r = runProgram(QStringLiteral("var i: Integer;\nbegin for i := 1 to 4 do WriteLn(frmMain.grid.Current[i mod 2]) end."), &e);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.output, QStringLiteral("city\nrow 0\ncity\nrow 0\n"));
}

TEST_F(DefaultPropertyChain, WhatCannotTakeAnIndexIsAScriptError)
{
    struct Case { const char* body; const char* error; };
    const Case cases[] = {
        {"frmMain.grid.Columns[5] := 'x'", "EListError: no column 5 @2:7"},
        {"WriteLn(frmMain.grid.Columns[5])", "EListError: no column 5 @2:7"},
        {"frmMain.grid.Plain[0] := 'x'", "Exception: Class 'TGrid' has no default property @2:7"},
        {"WriteLn(frmMain.grid.Plain[0])", "Exception: Class 'TGrid' has no default property @2:7"},
        {"frmMain.grid.NoColumns[0] := 'x'", "EAccessViolation: Access to '[]' of a nil object @2:7"},
        {"WriteLn(frmMain.grid.NoColumns[0])", "EAccessViolation: Access to '[]' of a nil object @2:7"},
        {"frmMain.grid.Nothing[0] := 'x'", "Exception: Unknown member 'Nothing' of class 'TGrid' @2:7"},
    };
    for (const Case& c : cases) {
        const Outcome r = runProgram(QStringLiteral("var g: TGrid;\nbegin %1 end.").arg(QString::fromUtf8(c.body)), &e);
        EXPECT_TRUE(r.compiled) << c.body;
        EXPECT_EQ(r.error, QString::fromUtf8(c.error)) << c.body;
    }
    // None of the failing writes changed the columns.
    EXPECT_EQ(w.columns.value(0), QStringLiteral("name"));
}

} // namespace
