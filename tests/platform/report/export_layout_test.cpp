// A cell's text read as a number, and the number written back, as the
// spreadsheet outputs use them: the value must be the one Qt reads and the
// text the one Qt writes, or cells and column widths change.

#include "platform/report/ExportLayout_p.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestro::report;

namespace {

TEST(CellNumber, ReadsWhatANumberCellHolds)
{
    struct Case {
        const char* text;
        bool number;
        double value;
    };
    const Case cases[] = {
        {"10.5", true, 10.5},   {"10,5", true, 10.5},   {"  -3 ", true, -3},  {"007", true, 7},
        {"0.1", true, 0.1},     {"-0", true, -0.0},     {"1.", false, 0},     {".5", false, 0},
        {"1e5", false, 0},      {"+1", false, 0},       {"1 000", false, 0},  {"", false, 0},
        {"-", false, 0},        {"12a", false, 0},      {"\xd9\xa3", false, 0}, // an Arabic-Indic three
    };
    for (const Case& c : cases) {
        double v = 99;
        EXPECT_EQ(cellNumber(QString::fromUtf8(c.text), v), c.number) << c.text;
        if (c.number) EXPECT_EQ(v, c.value) << c.text;
    }
}

// Longer than any buffer a fast path might use: still read, and too large
// a number is none.
TEST(CellNumber, LongTextsReadAsQtReadsThem)
{
    const QString digits = QString(70, u'1') + QStringLiteral(",25");
    double v = 0;
    ASSERT_TRUE(cellNumber(digits, v));
    EXPECT_EQ(v, QString(digits).replace(u',', u'.').toDouble());
    EXPECT_FALSE(cellNumber(QString(400, u'9'), v));
}

TEST(CellNumberText, WritesWhatQtWrites)
{
    // halves in the 16th digit round as Qt rounds them, not as printf does
    const double values[] = {0,       -0.0,  10.5,     -3,       1e15,   1e16,  123456789012345678.0, 0.1 + 0.2,
                             1.0 / 3, 1e-5,  0.0001,   33110032036284.25, -292412377032120.5,
                             5e-324,  1.7976931348623157e308, 10502.625};
    for (double v : values) {
        char text[32];
        const int n = cellNumberText(v, text);
        EXPECT_EQ(QString::fromLatin1(text, n), QString::number(v, 'g', 15)) << v;
    }
}

// The spreadsheet output sizes a column from the texts of its numbers and
// skips writing those whose text is short: a number read from at most 15
// characters must come back no longer than the text it was read from.
TEST(CellNumberText, ShortTextsComeBackNoLonger)
{
    const char* texts[] = {"0",           "-0",          "-0.000",      "007",          "10.50",
                           "0.00001",     "0.000012345", "-0.00000001", "0,1",          "999999999999999",
                           "-99999999999999", "12345678901234.5", "0.0001",  "100000000000000", "1.00000000000001"};
    for (const char* t : texts) {
        const QString text = QString::fromLatin1(t);
        double v = 0;
        ASSERT_TRUE(cellNumber(text, v)) << t;
        char out[32];
        EXPECT_LE(cellNumberText(v, out), text.size()) << t;
    }
}

} // namespace
