#pragma once
// Prepared pages read as rows and columns, for the outputs that are not
// pictures of the page (word processor and spreadsheet files): texts in
// reading order, each in the column its left edge falls in, and pictures
// (pictures, drawings, objects that draw themselves) rendered to images.

#include "platform/report/Report.h"

#include <QImage>
#include <QString>
#include <QVector>

namespace kestro::report {

struct LayoutCell {
    int column = 0;
    QString text;  // empty for a picture
    QImage image;  // null for a text
    QRectF rect;   // on the page, 96-dpi pixels
};

struct LayoutRow {
    QVector<LayoutCell> cells; // left to right
};

struct LayoutPage {
    QSizeF size;
    QVector<LayoutRow> rows; // top to bottom
};

struct ExportLayout {
    QVector<double> columnLefts; // every column's left edge, ascending
    QVector<LayoutPage> pages;
};

ExportLayout layoutOf(const TfrxReport& report);

// The text as a number when it reads as one ("." or "," as the separator,
// nothing else around it).
bool cellNumber(const QString& text, double& value);
// The number as QString::number(value, 'g', 15) writes it, without a
// string: its length in `out`.
int cellNumberText(double value, char (&out)[32]);

} // namespace kestro::report
