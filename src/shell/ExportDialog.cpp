/*
 * The CSV export dialog and its progress window. The dialog's widgets are made on first need
 * through makeContents and ui(). Each show lists the tables, and a click on a table lists its
 * fields. Export builds one statement from the checked fields and the where text and writes one
 * file through ExportToCSV. Export all writes every table into a chosen folder through
 * ExportAllToCSV. Both send their progress texts through progressFor to the progress window, which
 * ProgressShown keeps up for the length of one export.
 */
#include "shell/ExportDialog.h"

#include "database/Lang.h"
#include "database/Schema.h"
#include "platform/desktop/Desktop.h"
#include "platform/ui/Ui.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "shell/CsvChoices.h"
#include "ui_frmExportCsvProgress.h"
#include "ui_frmKestroExport.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

namespace kestro {

using grid::ColumnKind;
using grid::GridColumn;
using grid::GridView;

namespace {

// A column with only its caption set; everything else keeps GridColumn's defaults.
GridColumn textColumn(const QString& caption)
{
    GridColumn c;
    c.caption = caption;
    return c;
}

// Waits `ms` milliseconds in a nested event loop that a single-shot timer quits, so events go on
// being processed meanwhile; zero or less returns at once.
void pause(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// External opening is off, so a click only emits linkActivated, which lbRFCClick answers by
// opening the address itself.
void makeLink(QLabel* label)
{
    label->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(CsvRfcAddress()));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setOpenExternalLinks(false);
}

// The progress window for the length of one export, however it ends.
class ProgressShown {
public:
    // The window is shown only when `show` is true, but the destructor closes it either way, also
    // when the export throws.
    ProgressShown(QWidget* window, bool show) : window_(window)
    {
        if (show)
            window_->show();
    }
    ~ProgressShown() { window_->close(); }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

private:
    QWidget* window_;
};

} // namespace

// --- progress window -----------------------------------------------------------

TfrmExportCsvProgress::TfrmExportCsvProgress(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<::Ui::frmExportCsvProgress>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmExportCsvProgress"));
    // Pins the window at the size the form gave it.
    setFixedSize(size());
}

TfrmExportCsvProgress::~TfrmExportCsvProgress() = default;

// Shows the window on the first text; processEvents lets the new label paint while a long export
// keeps the event loop busy.
void TfrmExportCsvProgress::showText(const QString& text)
{
    if (!isVisible())
        show();
    ui_->lbProgress->setText(text);
    QCoreApplication::processEvents();
}

QString TfrmExportCsvProgress::text() const { return ui_->lbProgress->text(); }

// --- export dialog -------------------------------------------------------------

TfrmKestroExport::TfrmKestroExport(QWidget* parent)
    : DeferredWindow(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmKestroExport"));
    // The windows it owns are made now: they take their place in the
    // window lists at start, as the dialog does.
    progress_ = new TfrmExportCsvProgress(this);
    // The fields grid's context menu, with a single entry that checks every field.
    pmFields_ = new QMenu(this);
    pmFields_->setObjectName(QStringLiteral("pmFields"));
    QAction* all = pmFields_->addAction(QStringLiteral("Select all"));
    all->setObjectName(QStringLiteral("mniSelectAll"));
    connect(all, &QAction::triggered, this, &TfrmKestroExport::mniSelectAllClick);
}

void TfrmKestroExport::makeContents()
{
    // The widgets are made once; every later call, from ui() or setVisible, returns here.
    if (ui_)
        return;
    ui_ = std::make_unique<::Ui::frmKestroExport>();
    ui_->setupUi(this);
    // Pins the dialog at the size the form gave it.
    setFixedSize(size());

    GridView* tables = ui_->gridTables;
    tables->setOptions(gridpack::goGrid | gridpack::goHeader | gridpack::goSelectFullRow);
    tables->gridModel()->addColumn(textColumn(QStringLiteral("Tables")));
    tables->header()->resizeSection(0, 160);
    // rowOf turns the view's index into the model row that gridTablesCellClick works with.
    connect(tables, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { gridTablesCellClick(i.column(), ui_->gridTables->gridModel()->rowOf(i)); });

    GridView* fields = ui_->gridFields;
    // Column 0 is a check box kept as a number (0 or 1), column 1 the field's name; neither column
    // sorts, and rows can be moved.
    fields->setOptions(gridpack::goGrid | gridpack::goHeader | gridpack::goSelectFullRow | gridpack::goRowMoving);
    GridColumn check;
    check.kind = ColumnKind::CheckBox;
    check.canSort = false;
    fields->gridModel()->addColumn(check);
    GridColumn name = textColumn(QStringLiteral("Fields"));
    name.canSort = false;
    fields->gridModel()->addColumn(name);
    fields->header()->resizeSection(0, 30);
    fields->header()->resizeSection(1, 160);
    fields->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fields, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmFields_->popup(ui_->gridFields->viewport()->mapToGlobal(at)); });

    connect(ui_->cbSeparator, &QComboBox::currentIndexChanged, this, &TfrmKestroExport::cbSeparatorChange);
    connect(ui_->bExport, &QPushButton::clicked, this, &TfrmKestroExport::bExportClick);
    connect(ui_->bExportAllToCSV, &QPushButton::clicked, this, &TfrmKestroExport::bExportAllToCSVClick);
    makeLink(ui_->lbRFC);
    connect(ui_->lbRFC, &QLabel::linkActivated, this, &TfrmKestroExport::lbRFCClick);
}

::Ui::frmKestroExport& TfrmKestroExport::ui() const { return made(ui_); }

TfrmKestroExport::~TfrmKestroExport() = default;

void TfrmKestroExport::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // FormShow runs on every show, so the tables list is refilled each time the dialog opens.
    FormShow();
}

void TfrmKestroExport::FormShow()
{
    grid::GridModel* m = ui().gridTables->gridModel();
    // The rows are cleared first, then CsvTables() is listed one table per row and sorted on
    // column 0.
    m->clearRows();
    for (const QString& t : CsvTables())
        m->setText(0, m->appendRow(), t);
    m->sortBy(0, true);
}

void TfrmKestroExport::gridTablesCellClick(int column, int row)
{
    grid::GridModel* tables = ui().gridTables->gridModel();
    // Clicks outside column 0 or outside the rows are ignored.
    if (column != 0 || row < 0 || row >= tables->RowCount())
        return;
    grid::GridModel* m = ui().gridFields->gridModel();
    m->clearRows();
    // The names come as one text separated by CRLF, with empty parts dropped; "A\r\nB" gives the
    // rows id, A and B, all unchecked.
    QStringList names = GetTableFieldNames(tables->cellText(0, row), false).split(QStringLiteral("\r\n"),
                                                                                 Qt::SkipEmptyParts);
    names.prepend(QStringLiteral("id"));
    for (const QString& n : std::as_const(names)) {
        const int r = m->appendRow();
        m->setNumber(0, r, 0);
        m->setText(1, r, n);
    }
}

void TfrmKestroExport::mniSelectAllClick()
{
    grid::GridModel* m = ui().gridFields->gridModel();
    for (int r = 0; r < m->RowCount(); ++r)
        m->setCell(0, r, 1.0);
    ui().gridFields->viewport()->update();
}

void TfrmKestroExport::cbSeparatorChange()
{
    // Index 3 is the custom separator: only then is the edit field enabled, with the base
    // background; otherwise it gets the button background.
    const bool custom = ui().cbSeparator->currentIndex() == 3;
    ui().edSeparator->setEnabled(custom);
    ui().edSeparator->setBackgroundRole(custom ? QPalette::Base : QPalette::Button);
}

CsvExportFormat TfrmKestroExport::currentFormat() const
{
    // The format is read from the widgets at the moment of the call.
    CsvExportFormat f;
    f.separator = CsvSeparatorChoice(ui().cbSeparator->currentIndex(), ui().edSeparator->text());
    f.enclosing = ui().chbEnclosing->isChecked();
    f.endOfLine = CsvEndOfLineChoice(ui().cbEndOfLine->currentIndex());
    f.firstRowFieldsName = ui().chbColumnNamesRow->isChecked();
    return f;
}

std::function<void(const QString&, bool)> TfrmKestroExport::progressFor(bool show)
{
    // Without progress an empty function is returned.
    if (!show)
        return {};
    // Each text goes to the progress window and to onProgressText when set; the last one is held
    // on screen for progressPauseMs before returning.
    return [this](const QString& text, bool last) {
        progress_->showText(text);
        if (onProgressText)
            onProgressText(text);
        if (last)
            pause(progressPauseMs);
    };
}

int TfrmKestroExport::ExportToCSV(const QString& FileName, const QString& SQL, bool ShowProgress,
                                  bool FirstRowFieldsName, QChar Separator, bool Enclosing, TCsvEndOfLine EndOfLine)
{
    // The progress window lives for this one export; the count is whatever ExportQueryToCsv
    // returns.
    const ProgressShown shown(progress_, ShowProgress);
    return ExportQueryToCsv(FileName, SQL, {Separator, Enclosing, EndOfLine, FirstRowFieldsName},
                            progressFor(ShowProgress), this);
}

bool TfrmKestroExport::ExportAllToCSV(const QString& Path, bool OverwriteIfExists, bool ShowProgress,
                                      bool FirstRowFieldsName, QChar Separator, bool Enclosing,
                                      TCsvEndOfLine EndOfLine)
{
    const ProgressShown shown(progress_, ShowProgress);
    // The overwrite question handed to ExportTablesToCsv: the prompt and the path joined by a
    // carriage return, true only for Yes.
    auto ask = [this](const QString& path) {
        return Ui::message(Lang.Confirm, Lang.File_already_exists_Overwrite + u'\r' + path, MsgIcon::Question,
                           MsgYes | MsgNo, this) == MsgYes;
    };
    return ExportTablesToCsv(Path, OverwriteIfExists, {Separator, Enclosing, EndOfLine, FirstRowFieldsName},
                             progressFor(ShowProgress), ask, this);
}

void TfrmKestroExport::bExportClick()
{
    // The button stays disabled for the length of the click; Enable's destructor turns it back on
    // at every return, the early ones and an exception included.
    ui().bExport->setEnabled(false);
    struct Enable {
        QPushButton* b;
        ~Enable() { b->setEnabled(true); }
    } enable{ui().bExport};

    grid::GridModel* tables = ui().gridTables->gridModel();
    grid::GridModel* fields = ui().gridFields->gridModel();
    const int tableRow = ui().gridTables->selectedRow();
    QStringList checked;
    for (int r = 0; r < fields->RowCount(); ++r) {
        // A field counts as checked when its column 0 number is not zero.
        if (fields->cellNumber(0, r) != 0)
            checked << fields->cellText(1, r);
    }
    const QString where = ui().edWhere->text();
    // Nothing is exported without a selected table and at least one checked field, or when
    // CsvTextNamesDeniedTable is true for the where text.
    if (tableRow < 0 || checked.isEmpty() || CsvTextNamesDeniedTable(where)) {
        Ui::message(Lang._Export, Lang.Export_is_not_configured_correctly, MsgIcon::Warning, MsgOk, this);
        return;
    }
    const QString table = tables->cellText(0, tableRow);
    QString file = Ui::saveFileName(QString(), table + QStringLiteral(".csv"),
                                    QStringLiteral("CSV|*.csv|All files|*.*"), this);
    // The proposed name is the table's name with .csv; an empty answer means the user cancelled.
    if (file.isEmpty())
        return;
    // A name without a suffix gets .csv: "data" becomes "data.csv", while "data.txt" stays as it
    // is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".csv");
    const QString sql = CsvExportStatement(table, checked, where);
    const CsvExportFormat f = currentFormat();
    // Here the progress window is always shown, and the returned count goes into the closing
    // message.
    const int n = ExportToCSV(file, sql, true, f.firstRowFieldsName, f.separator, f.enclosing, f.endOfLine);
    Ui::message(Lang._Export, Lang.Records_exported + QStringLiteral(": ") + QString::number(n),
                MsgIcon::Information, MsgOk, this);
}

void TfrmKestroExport::bExportAllToCSVClick()
{
    QString folder = Ui::directory(QStringLiteral("Select Folder"), QString(), this);
    // An empty folder means the user cancelled; a trailing slash is added, and a folder that does
    // not exist ends the click silently.
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (!QDir(folder).exists())
        return;
    const CsvExportFormat f = currentFormat();
    // Overwriting is off, so existing files go through the question in ExportAllToCSV; on success
    // the folder is opened on the desktop.
    if (ExportAllToCSV(folder, false, true, f.firstRowFieldsName, f.separator, f.enclosing, f.endOfLine)) {
        Ui::message(Lang._Export, Lang.Export_completed_successfully, MsgIcon::Information, MsgOk, this);
        Desktop::open(folder);
    } else {
        Ui::message(Lang._Export, Lang.An_error_occurred_during_export, MsgIcon::Error, MsgOk, this);
    }
}

void TfrmKestroExport::lbRFCClick()
{
    // Opens the RFC address with the desktop's handler for it.
    Desktop::open(CsvRfcAddress());
}

} // namespace kestro
