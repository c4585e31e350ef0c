// The grid's export to a spreadsheet: an .xlsx file written with
// libxlsxwriter and handed to the desktop's default program.

#include "controls/grid/GridExport.h"

#include "controls/grid/TdbStringGridEx.h"

#include "database/Lang.h"
#include "database/Schema.h"
#include "platform/desktop/DesktopPrograms.h"
#include "platform/desktop/Desktop.h"
#include "platform/ui/Ui.h"
#include "platform/lazy/XlsxLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

using kestro::grid::ColumnKind;
using kestro::grid::GridColumn;
using kestro::grid::GridModel;

namespace {

constexpr lxw_color_t kHeaderColour = 0xC8C8C8;

// The number format of a grid mask: thousands when it has ",", as many
// decimals as follow its first ".".
QString numberFormat(const QString& mask)
{
    // Example: mask "#,##0.00" has a comma, giving "#,##0"; its dot is at 5 of 8 characters, so 2
    // decimals follow and the format is "#,##0.00". A mask ending in "." adds no decimals.
    QString f = mask.contains(u',') ? QStringLiteral("#,##0") : QStringLiteral("0");
    const int dot = mask.indexOf(u'.');
    if (dot >= 0) {
        const int decimals = int(mask.size()) - dot - 1;
        if (decimals > 0)
            f += u'.' + QString(decimals, u'0');
    }
    return f;
}

// A new, uniquely named file in the temp folder (left for the program that opens it).
QString tempXlsxName()
{
    QTemporaryFile f(QDir::temp().filePath(QStringLiteral("kestro-grid-XXXXXX.xlsx")));
    // The file stays on disk after the QTemporaryFile goes out of scope, so its name can still be
    // written and opened; an empty name means it could not be created.
    f.setAutoRemove(false);
    if (!f.open())
        return {};
    return f.fileName();
}

void openWithDefaultProgram(const QString& path, QWidget* owner) { kestro::Desktop::openDocument(path, owner); }

// The export's error text, with the reason on a line of its own when there is one.
QString withReason(const QString& text, const QString& why) { return why.isEmpty() ? text : text + u'\r' + why; }

} // namespace

namespace kestro {

bool WriteGridXlsx(const TdbStringGridEx& grid, const QString& fileName, bool headerRow, QString* why)
{
    QString missing;
    // missing receives what could not be loaded and goes into why; failures later in this function
    // return false without setting why.
    if (!openXlsxLibrary(missing)) {
        if (why) *why = QStringLiteral("The spreadsheet export needs the spreadsheet library: %1").arg(missing);
        return false;
    }
    const GridModel* m = grid.grid();
    QVector<int> cols;
    // A column is exported only when the view does not hide it and the model marks it visible;
    // sheet column i then stands for grid column cols[i].
    for (int c = 0; c < m->ColumnCount(); ++c)
        if (!grid.isColumnHidden(c) && m->column(c).visible)
            cols << c;
    // encodeName gives the path in the file system's byte form, which the C library takes.
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook* wb = libxlsx().workbook_new(path.constData());
    if (!wb)
        return false;
    lxw_worksheet* ws = libxlsx().workbook_add_worksheet(wb, nullptr);
    lxw_format* border = libxlsx().workbook_add_format(wb);
    libxlsx().format_set_border(border, LXW_BORDER_THIN);
    libxlsx().format_set_shrink(border);
    lxw_format* header = libxlsx().workbook_add_format(wb);
    libxlsx().format_set_border(header, LXW_BORDER_THIN);
    libxlsx().format_set_bg_color(header, kHeaderColour);
    libxlsx().format_set_pattern(header, LXW_PATTERN_SOLID);
    // Every column starts with the plain bordered format; only a Number column with a mask gets a
    // format of its own that carries the number format.
    QVector<lxw_format*> numberFormats(cols.size(), border);
    for (int i = 0; i < cols.size(); ++i) {
        const GridColumn& col = m->column(cols[i]);
        if (col.kind == ColumnKind::Number && !col.formatMask.isEmpty()) {
            numberFormats[i] = libxlsx().workbook_add_format(wb);
            libxlsx().format_set_border(numberFormats[i], LXW_BORDER_THIN);
            libxlsx().format_set_num_format(numberFormats[i], numberFormat(col.formatMask).toUtf8().constData());
        }
    }
    // Widths are counted in characters, starting at 4 and growing with the longest text written in
    // the column.
    QVector<int> widths(cols.size(), 4);
    lxw_row_t row = 0;
    // Every text is written as a string cell, so nothing becomes a formula.
    auto text = [&](lxw_row_t r, int i, const QString& t, lxw_format* f) {
        widths[i] = std::max(widths[i], int(t.size()));
        // Empty texts become blank cells that still carry the format, so they keep their border.
        if (t.isEmpty())
            libxlsx().worksheet_write_blank(ws, r, lxw_col_t(i), f);
        else
            libxlsx().worksheet_write_string(ws, r, lxw_col_t(i), t.toUtf8().constData(), f);
    };
    if (headerRow) {
        for (int i = 0; i < cols.size(); ++i)
            text(row, i, m->column(cols[i]).caption, header);
        ++row;
    }
    for (int r = 0; r < m->RowCount(); ++r, ++row) {
        for (int i = 0; i < cols.size(); ++i) {
            const int c = cols[i];
            const kestro::FieldType type = kestro::fieldTypeNamed(m->column(c).FieldType);
            const bool number = kestro::isNumberType(type);
            if (m->cellEmpty(c, r)) {
                text(row, i, QString(), border);
            } else if (number) {
                // Integer columns are cut to whole numbers through qint64, so 3.7 is written as 3;
                // other number types keep the double.
                const double v = type == kestro::FieldType::Integer ? double(qint64(m->cellNumber(c, r))) : m->cellNumber(c, r);
                // The width follows the cell's display text, not the digits of v.
                widths[i] = std::max(widths[i], int(m->cellText(c, r).size()));
                libxlsx().worksheet_write_number(ws, row, lxw_col_t(i), v, numberFormats[i]);
            } else {
                text(row, i, m->cellText(c, r), border);
            }
        }
    }
    for (int i = 0; i < cols.size(); ++i)
        libxlsx().worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), std::min(widths[i], 80) + 2, nullptr);
    // libxlsxwriter writes the file when the workbook is closed, so only this result tells whether
    // the file was written.
    return libxlsx().workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace kestro

int TdbStringGridEx::ExportToExcel(const QString& FileName, bool ExcelVisible, bool FirsRowColumns)
{
    using kestro::Lang;
    if (!kestro::ProgIDExists(QStringLiteral("Excel.Application"))) {
        kestro::Ui::message(Lang.Error, Lang.Your_computer_does_not_have_Excel, kestro::MsgIcon::Information,
                            kestro::MsgOk, form());
        return 0;
    }
    // With no column both unhidden and visible there is nothing to export, and it returns without
    // a message.
    bool anyVisible = false;
    for (int c = 0; c < grid()->ColumnCount(); ++c)
        anyVisible = anyVisible || (!isColumnHidden(c) && grid()->column(c).visible);
    if (!anyVisible)
        return 0;
    // Not saved and not shown: there is nothing to leave behind.
    if (FileName.isEmpty() && !ExcelVisible)
        return 0;
    // Without a file name the sheet goes to a new temp file, which is opened and not removed.
    const QString target = FileName.isEmpty() ? tempXlsxName() : FileName;
    QString why;
    // An empty target means no temp file could be made; the message shows the error text, the
    // target path and then the reason.
    if (target.isEmpty() || !kestro::WriteGridXlsx(*this, target, FirsRowColumns, &why)) {
        kestro::Ui::message(Lang.Error, withReason(Lang.An_error_occurred_during_export + QStringLiteral("\r") + target, why),
                            kestro::MsgIcon::Error, kestro::MsgOk, form());
        return 0;
    }
    // With a file name and ExcelVisible false the file is only written.
    if (ExcelVisible)
        openWithDefaultProgram(target, form());
    return 0;
}

bool TdbStringGridEx::ExportToLibreCalc(bool FirsRowColumns)
{
    using kestro::Lang;
    bool anyVisible = false;
    for (int c = 0; c < grid()->ColumnCount(); ++c)
        anyVisible = anyVisible || (!isColumnHidden(c) && grid()->column(c).visible);
    // An empty grid, or one with no shown column, returns false without a message.
    if (grid()->RowCount() == 0 || !anyVisible)
        return false;
    if (!kestro::ProgIDExists(QStringLiteral("com.sun.star.ServiceManager"))) {
        kestro::Ui::message(Lang.Error, Lang.Your_computer_does_not_have_LibreOffice, kestro::MsgIcon::Information,
                            kestro::MsgOk, form());
        return false;
    }
    // This export always writes to a temp file left for the opened program; the file is removed
    // only when writing fails.
    const QString target = tempXlsxName();
    QString why;
    if (target.isEmpty() || !kestro::WriteGridXlsx(*this, target, FirsRowColumns, &why)) {
        QFile::remove(target);
        kestro::Ui::message(Lang.Error, withReason(Lang.An_error_occurred_during_export, why), kestro::MsgIcon::Error,
                            kestro::MsgOk, form());
        return false;
    }
    openWithDefaultProgram(target, form());
    return true;
}
