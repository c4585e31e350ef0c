// Stored values into typed grid cells: a column of numbers takes integers
// and check states as numbers, a text column shows them as they were read.

#include "controls/grid/GridCellValues.h"

#include <gtest/gtest.h>

using namespace kestro;
using kestro::grid::ColumnKind;
using kestro::grid::GridColumn;
using kestro::grid::GridModel;

TEST(CellValues, IntegersAndCheckStatesIntoNumberAndTextColumns)
{
    struct Case {
        CellRule rule;
        Variant value;
        const char* number;  // the number column's cell, "" when empty
        const char* text;    // the text column's cell
    };
    const Case cases[] = {
        {CellRule::Integer, Variant(qint64(42)), "42", "42"},
        {CellRule::Integer, Variant(qint64(9007199254740993)), "9007199254740992", "9007199254740993"},
        {CellRule::Integer, Variant(QStringLiteral(" 17 ")), "17", "17"},
        {CellRule::Integer, Variant(QStringLiteral("x")), "", ""},
        {CellRule::CalcInteger, Variant(-2.7), "-2", "-2"},
        {CellRule::Boolean, Variant(qint64(1)), "1", "1"},
        {CellRule::Boolean, Variant(qint64(0)), "2", "2"},
        {CellRule::Boolean, Variant(qint64(2)), "", ""},
        {CellRule::Boolean, Variant(true), "1", "1"},
        {CellRule::Boolean, Variant(QStringLiteral("False")), "2", "2"},
        {CellRule::Boolean, Variant(QStringLiteral("yes")), "", ""},
    };
    for (const Case& c : cases) {
        // A fresh model for every case means no case can see another's cells.
        GridModel m;
        GridColumn number, text;
        number.kind = ColumnKind::Number;
        text.kind = ColumnKind::Text;
        m.addColumn(number);
        m.addColumn(text);
        m.appendRow(1);
        // Column 0 is the number column and column 1 the text column, both in row 0.
        storeFieldCell(m, 0, 0, c.rule, c.value);
        storeFieldCell(m, 1, 0, c.rule, c.value);
        const QString shown = m.cellEmpty(0, 0) ? QString() : QString::number(m.cell(0, 0).toDouble(), 'f', 0);
        EXPECT_EQ(shown, QString::fromUtf8(c.number)) << c.value.toString().toStdString();
        EXPECT_EQ(m.cellEmpty(1, 0) ? QString() : m.cell(1, 0).toString(), QString::fromUtf8(c.text))
            << c.value.toString().toStdString();
    }
}
