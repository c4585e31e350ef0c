/*
 * Imports a CSV file into a chosen table. The dialog loads the file with the chosen separator and
 * encoding and previews its first lines in a read-only grid, whose input line gives each column a
 * pick list of the table's fields. bImportClick hands the file, the per-column choices and the
 * date and time options to ImportCsv. The import reports through hooks to a separate progress
 * window, whose CancelNow flag the cancelled hook reads, and ProgressFrames batches its updates
 * into frames. Both windows build their widgets in makeContents, and the dialog lays its widgets
 * out by hand in resizeEvent.
 */
#include "shell/ImportDialog.h"

#include "controls/ListRefresh.h"
#include "platform/csv/Csv.h"
#include "platform/files/FileUtils.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "database/Settings.h"
#include "database/ShellServices.h"
#include "platform/desktop/Desktop.h"
#include "platform/ui/Ui.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "shell/CsvChoices.h"
#include "shell/CsvImport.h"
#include "ui_frmKestroImport.h"
#include "ui_frmKestroImportProgress.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScreen>

#include <algorithm>

namespace kestro {

using grid::GridColumn;
using grid::GridModel;

namespace {

constexpr int kPreviewLines = 25;
constexpr int kSizingLines = 20;

// The Tag property as an int; a property never set reads as 0.
int tagOf(const QObject* o) { return o->property("Tag").toInt(); }
void setTag(QObject* o, int tag) { o->setProperty("Tag", tag); }

// What a running import shows. A line takes microseconds, a paint of the
// window far longer: the bar, the count and the log lines gathered since the
// last frame are shown together.
class ProgressFrames {
public:
    // Does not own the window; it must outlive this object.
    explicit ProgressFrames(TfrmKestroImportProgress* window) : window_(window) {}
    ProgressFrames(const ProgressFrames&) = delete;
    ProgressFrames& operator=(const ProgressFrames&) = delete;
    // The lines logged after the end's count, or before an exception, are
    // shown on leaving.
    ~ProgressFrames() { showLog(); }

    void start(int rows)
    {
        rows_ = rows;
        done_ = 0;
        // An invalid timer makes the next position() show at once.
        frame_.invalidate(); // the first line shows at once
    }
    // After each line: at a new frame, shows it and reads the user's events.
    void position(int done)
    {
        done_ = done;
        // At most one repaint per FrameMs; lines in between only update done_.
        if (frame_.isValid() && !frame_.hasExpired(TfrmKestroImportProgress::FrameMs))
            return;
        frame_.start();
        show();
        // Lets the Cancel click reach CancelNow while the import runs; without it the cancel would
        // only be seen after the import.
        QCoreApplication::processEvents();
    }
    void log(const QString& line, bool show)
    {
        lines_ << line;
        // Sticky for the batch: one line asking for the log opens it for all lines gathered with
        // it.
        logShown_ = logShown_ || show;
    }
    // Everything gathered, now.
    void show()
    {
        showLog();
        auto& ui = window_->ui();
        ui.ProgressBar->setValue(done_);
        ui.lbProgress->setText(QStringLiteral("%1 of %2").arg(done_).arg(rows_));
    }

private:
    void showLog()
    {
        if (lines_.isEmpty())
            return;
        // The whole batch goes in as one append.
        window_->AddToLog(lines_.join(u'\n'), logShown_);
        lines_.clear();
        logShown_ = false;
    }

    TfrmKestroImportProgress* window_;
    int rows_ = 0, done_ = 0;
    QElapsedTimer frame_;
    QStringList lines_;
    bool logShown_ = false;
};

} // namespace

// --- progress window -----------------------------------------------------------

TfrmKestroImportProgress::TfrmKestroImportProgress(QWidget* parent)
    : DeferredWindow(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                 Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("frmKestroImportProgress"));
}

void TfrmKestroImportProgress::makeContents()
{
    // The early return makes repeated calls harmless.
    if (ui_)
        return;
    ui_ = std::make_unique<::Ui::frmKestroImportProgress>();
    ui_->setupUi(this);
    // The width is fixed here; the height is set by ShowMoreInfo.
    setFixedWidth(394);
    // A long line (an SQL error with its statement) wraps, so the whole log
    // reads by scrolling down alone.
    ui_->mmLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    ui_->mmLog->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(ui_->bCancel, &QPushButton::clicked, this, &TfrmKestroImportProgress::bCancelClick);
    connect(ui_->bMore, &QPushButton::clicked, this, &TfrmKestroImportProgress::bMoreClick);
    // The window starts with the log collapsed.
    ShowMoreInfo(false);
}

::Ui::frmKestroImportProgress& TfrmKestroImportProgress::ui() const { return made(ui_); }

TfrmKestroImportProgress::~TfrmKestroImportProgress() = default;

void TfrmKestroImportProgress::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only a show the program asks for resets the window; a spontaneous one, from the window
    // system, keeps the log and the count.
    if (!e->spontaneous())
        FormShow();
}

void TfrmKestroImportProgress::closeEvent(QCloseEvent* e)
{
    // Closing the window also cancels a running import.
    CancelNow = true;
    QDialog::closeEvent(e);
}

void TfrmKestroImportProgress::FormShow()
{
    CancelNow = false;
    setTag(ui().bCancel, 0);
    ui().bCancel->setText(Lang.Cancel.isEmpty() ? QStringLiteral("Cancel") : Lang.Cancel);
    ui().ProgressBar->setValue(0);
    ui().lbProgress->clear();
    ui().mmLog->clear();
    ShowMoreInfo(false);
}

// Two-state button: with tag 0 it cancels and turns into Close; with tag 1, set here or by the
// finished hook, it closes the window.
void TfrmKestroImportProgress::bCancelClick()
{
    CancelNow = true;
    if (tagOf(ui().bCancel) == 1)
        close();
    setTag(ui().bCancel, 1);
    ui().bCancel->setText(Lang.Close.isEmpty() ? QStringLiteral("Close") : Lang.Close);
}

void TfrmKestroImportProgress::bMoreClick()
{
    ShowMoreInfo(!logShown());
}

// The More button's tag records whether the log is expanded.
bool TfrmKestroImportProgress::logShown() const { return tagOf(ui().bMore) == 1; }

void TfrmKestroImportProgress::ShowMoreInfo(bool b)
{
    // The window ends 8 pixels below the log, or below the buttons.
    const QRect bottom = b ? ui().mmLog->geometry() : ui().bMore->geometry();
    // A log whose bottom() is 300 gives a fixed height of 309: its last pixel row ends at 301,
    // plus the 8-pixel margin.
    setFixedHeight(bottom.bottom() + 1 + 8);
    ui().mmLog->setVisible(b);
    setTag(ui().bMore, b ? 1 : 0);
}

void TfrmKestroImportProgress::AddToLog(const QString& s, bool ShowLog)
{
    // A line that asks for the log only ever expands it, never collapses it.
    if (ShowLog && !logShown())
        ShowMoreInfo(true);
    ui().mmLog->appendPlainText(s);
}

// --- import dialog -------------------------------------------------------------

TfrmKestroImport::TfrmKestroImport(QWidget* parent, TfrmKestroImportProgress* progress)
    : DeferredWindow(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      progress_(progress)
{
    setObjectName(QStringLiteral("frmKestroImport"));
    // Made now: it is a fixed window of its own and takes its place in the
    // window lists at start.
    setProgressWindow(progress_ ? progress_ : new TfrmKestroImportProgress(this));
}

void TfrmKestroImport::makeContents()
{
    if (ui_)
        return;
    ui_ = std::make_unique<::Ui::frmKestroImport>();
    ui_->setupUi(this);
    // The dialog's widgets reach into its progress window's.
    if (progress_)
        progress_->makeContents();

    // The picture is made when the button is first drawn.
    const QList<QIcon> icons = shellServices().imageIcons(ImageListKind::ImageListButtonEdit);
    // The fifth icon of the button-edit list is used only when the list holds it; otherwise the
    // button shows "...".
    if (icons.size() > 4)
        ui_->bOpen->setIcon(icons[4]);
    else
        ui_->bOpen->setText(QStringLiteral("..."));

    grid::GridView* g = ui_->GridData;
    g->setOptions(gridpack::goGrid | gridpack::goHeader | gridpack::goInput);
    g->setInactiveSelectionColor(grid::GridView::clWindow);
    g->setReadOnly(true);
    // Selecting a cell of the input line lets GridDataInputSelectCell ask for a table first.
    connect(g, &grid::GridView::inputCellSelected, this, &TfrmKestroImport::GridDataInputSelectCell);

    // Anchors: the grid grows with the window, the buttons keep to its edges.
    setMinimumSize(size());

    connect(ui_->bOpen, &QToolButton::clicked, this, &TfrmKestroImport::bOpenClick);
    // Each of these four changes reloads the file and rebuilds the preview through
    // SettingsOnChange.
    connect(ui_->edFileName, &QLineEdit::textChanged, this, &TfrmKestroImport::SettingsOnChange);
    connect(ui_->cbSeparator, &QComboBox::currentIndexChanged, this, &TfrmKestroImport::SettingsOnChange);
    connect(ui_->edSeparator, &QLineEdit::textChanged, this, &TfrmKestroImport::SettingsOnChange);
    connect(ui_->cbEncoding, &QComboBox::currentIndexChanged, this, &TfrmKestroImport::SettingsOnChange);
    connect(ui_->cbTableName, &QComboBox::currentIndexChanged, this, &TfrmKestroImport::cbTableNameChange);
    connect(ui_->chbColumnNamesRow, &QCheckBox::clicked, this, &TfrmKestroImport::chbColumnNamesRowClick);
    connect(ui_->bImport, &QPushButton::clicked, this, &TfrmKestroImport::bImportClick);
    ui_->lbRFC->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(CsvRfcAddress()));
    ui_->lbRFC->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The whole address, above the warning's empty left part.
    ui_->lbRFC->adjustSize();
    ui_->lbRFC->raise();
    connect(ui_->lbRFC, &QLabel::linkActivated, this, &TfrmKestroImport::lbRFCClick);
}

::Ui::frmKestroImport& TfrmKestroImport::ui() const { return made(ui_); }

TfrmKestroImport::~TfrmKestroImport() = default;

void TfrmKestroImport::setProgressWindow(TfrmKestroImportProgress* progress)
{
    progress_ = progress;
    // A window of the dialog's own: the dialog's modality does not block it,
    // so it can be moved, read and closed while the dialog stays open.
    if (progress_ && progress_->parentWidget() != this)
        progress_->setParent(this, progress_->windowFlags());
}

// Tries five places in order, each pulled into the work area, and keeps the one that covers the
// least of keepClear. Ties keep the earlier try, so right of the dialog wins when nothing is
// covered.
QPoint ImportProgressPlace(const QRect& area, const QRect& dialog, const QRect& keepClear, const QSize& size)
{
    const int gap = 8;
    auto clamped = [&](QPoint at) {
        // The std::max keeps the range valid for a window larger than the area, which then sits at
        // the area's left or top edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
        return at;
    };
    const QPoint tries[] = {
        {dialog.right() + 1 + gap, dialog.top()},              // right of it
        {dialog.left() - gap - size.width(), dialog.top()},    // left of it
        {dialog.right() + 1 - size.width(), dialog.bottom() + 1 + gap}, // below
        {dialog.right() + 1 - size.width(), dialog.top() - gap - size.height()}, // above
        {dialog.right() + 1 - size.width(), dialog.top()},     // over its file settings
    };
    QPoint best;
    qint64 leastCovered = -1;
    for (const QPoint& t : tries) {
        const QPoint at = clamped(t);
        const QRect covered = QRect(at, size).intersected(keepClear);
        // The area is computed in 64 bits so width times height cannot overflow int.
        const qint64 coveredArea = covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
        if (leastCovered < 0 || coveredArea < leastCovered) {
            best = at;
            leastCovered = coveredArea;
        }
    }
    return best;
}

QString TfrmKestroImport::skipEntry()
{
    // The first entry of every pick list; ImportCSV maps it to an empty field name, so that column
    // is not imported.
    return u'[' + (Lang.Skip.isEmpty() ? QStringLiteral("Skip") : Lang.Skip) + u']';
}

void TfrmKestroImport::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TfrmKestroImport::closeEvent(QCloseEvent* e)
{
    // Closing drops the loaded file; nothing can be imported again until a file is loaded.
    csv_.reset();
    QDialog::closeEvent(e);
}

void TfrmKestroImport::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // The grid keeps its margins; the bottom row keeps its distance from the edges.
    const int dw = width() - 984, dh = height() - 682;
    ui().gbFileAndSettings->setGeometry(16, 15, 952 + dw, 154);
    ui().gbData->setGeometry(16, 190, 952 + dw, 427 + dh);
    ui().GridData->setGeometry(24, 82, 904 + dw, 319 + dh);
    ui().lbRFC->move(16, 647 + dh);
    ui().lbSqliteWarning->move(202 + dw, 632 + dh);
    ui().bImport->move(839 + dw, 637 + dh);
}

void TfrmKestroImport::FormShow()
{
    // Every program-made show starts afresh: no file, no preview, and the table list read again.
    csv_.reset();
    {
        // Blocked so that clearing the list and setting index -1 do not run cbTableNameChange.
        const QSignalBlocker block(ui().cbTableName);
        ui().cbTableName->clear();
        QStringList tables = CsvTables();
        tables.sort(Qt::CaseInsensitive);
        ui().cbTableName->addItems(tables);
        ui().cbTableName->setCurrentIndex(-1);
    }
    ui().cbDateFormat->setCurrentIndex(0);
    ui().cbTimeFormat->setCurrentIndex(0);
    ui().edFileName->clear();
    clearPreview();
    ui().chbColumnNamesRow->setChecked(false);
    // The warning label is visible only for an SQLite database.
    ui().lbSqliteWarning->setVisible(currentDialect().kind() == sql::Kind::SQLite);
}

void TfrmKestroImport::clearPreview()
{
    GridModel* m = ui().GridData->gridModel();
    m->clearRows();
    m->clearColumns();
}

void TfrmKestroImport::bOpenClick()
{
    const QString file = Ui::openFileName(QString(), QString(), QStringLiteral("CSV|*.csv|All files|*.*"), this);
    // A cancelled file dialog gives an empty name.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    {
        const QSignalBlocker block(ui().cbTableName);
        // Cleared first, with signals blocked, so that the reload started by setText finds no
        // table and leaves the pick lists of a previous table off the new columns.
        ui().cbTableName->setCurrentIndex(-1);
    }
    ui().edFileName->setText(file);
    QString name = QFileInfo(file).fileName();
    const QString ext = QFileInfo(file).suffix();
    if (!ext.isEmpty()) {
        // Strips the extension from the name: "orders.csv" gives the table name "orders".
        const int at = name.indexOf(u'.' + ext);
        if (at >= 0)
            name.remove(at, ext.size() + 1);
    }
    // MatchCaseSensitive makes the name match exactly; MatchFixedString alone would ignore case.
    const int i = ui().cbTableName->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i >= 0) {
        const QSignalBlocker block(ui().cbTableName);
        ui().cbTableName->setCurrentIndex(i);
    }
    // Run even without a match; at index -1 it returns at once.
    cbTableNameChange();
}

void TfrmKestroImport::SettingsOnChange()
{
    // Only the fourth separator choice enables the custom separator field.
    const bool custom = ui().cbSeparator->currentIndex() == 3;
    ui().edSeparator->setEnabled(custom);
    ui().edSeparator->setBackgroundRole(custom ? QPalette::Base : QPalette::Button);
    const QString file = ui().edFileName->text();
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        clearPreview();
        return;
    }
    QString fault;
    try {
        // After a good load the pick lists of the chosen table are put on the new columns.
        LoadCSVFile(file);
        cbTableNameChange();
        return;
    } catch (const ECsvError& e) {
        // A fault with a line number names its line and column; otherwise its message alone is
        // shown.
        fault = e.line() > 0 ? QStringLiteral("Line %1, column %2: %3").arg(e.line()).arg(e.column()).arg(e.reason())
                             : e.message();
    } catch (const EFileError& e) {
        fault = e.message();
    }
    // Nothing of a file that cannot be read is offered for import.
    csv_.reset();
    clearPreview();
    Ui::message(Lang.Import, QStringLiteral("The file \"%1\" cannot be read.\r%2").arg(QDir::toNativeSeparators(file), fault),
                MsgIcon::Error, MsgOk, this);
}

void TfrmKestroImport::LoadCSVFile(const QString& FileName)
{
    clearPreview();
    // The separator given here is replaced at once by the user's choice.
    csv_ = std::make_unique<TCsv>(u',', true, u'"');
    csv_->SetFieldSeparator(CsvSeparatorChoice(ui().cbSeparator->currentIndex(), ui().edSeparator->text()));
    // Encoding choice 1 reads the file in the ANSI code page; every other choice reads UTF-8.
    if (ui().cbEncoding->currentIndex() == 1)
        csv_->LoadAnsiFile(FileName, AnsiCodePage());
    else
        csv_->LoadUtf8File(FileName);

    int columns = 0;
    // The grid gets as many columns as the widest of the first 20 lines.
    for (int k = 0; k < std::min(kSizingLines, csv_->LineCount()); ++k)
        columns = std::max(columns, csv_->GetFieldCount(k));
    grid::GridView* g = ui().GridData;
    GridModel* m = g->gridModel();
    for (int c = 0; c < columns; ++c) {
        // Text cells show the file's fields; the pick list of the input line
        // comes with the table.
        GridColumn col;
        col.caption = QString::number(c + 1);
        col.canSort = false;
        m->addColumn(col);
    }
    // At most 25 lines are shown; lines shorter than the column count leave their last cells
    // empty.
    const int rows = std::min(kPreviewLines, csv_->LineCount());
    m->beginFill(rows);
    for (int k = 0; k < rows; ++k) {
        const int r = m->appendRow();
        const int fields = std::min(columns, csv_->GetFieldCount(k));
        for (int c = 0; c < fields; ++c)
            m->setText(c, r, csv_->GetField(k, c));
    }
    m->endFill();
    // Reapplies the hidden header row to the rows just filled.
    chbColumnNamesRowClick();
    g->bestFitColumns(20);
    for (int c = 0; c < columns; ++c) {
        // Each column is at least 100 pixels wide, so its pick list stays readable.
        if (g->columnWidth(c) < 100)
            g->setColumnWidth(c, 100);
    }
}

void TfrmKestroImport::chbColumnNamesRowClick()
{
    // With the box checked, the file's first row is hidden as column names; an empty grid has no
    // row to hide.
    if (ui().GridData->gridModel()->RowCount() > 0)
        ui().GridData->setRowHidden(0, QModelIndex(), ui().chbColumnNamesRow->isChecked());
}

QStringList TfrmKestroImport::pickList(const QString& table) const
{
    // The fields come as CRLF-separated names, sorted ignoring case, then "id" and the skip entry
    // are put in front: "Name\r\nage" gives [Skip], id, age, Name.
    QStringList fields = GetTableFieldNames(table, true).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    std::sort(fields.begin(), fields.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    fields.prepend(QStringLiteral("id"));
    fields.prepend(skipEntry());
    return fields;
}

void TfrmKestroImport::cbTableNameChange()
{
    const QString table = ui().cbTableName->currentText();
    // With no table chosen, the columns keep whatever lists they had.
    if (ui().cbTableName->currentIndex() < 0 || table.isEmpty())
        return;
    GridModel* m = ui().GridData->gridModel();
    const QStringList list = pickList(table);
    for (int c = 0; c < m->ColumnCount(); ++c) {
        m->column(c).items = list;
        // Each column starts on the skip entry, so nothing is imported until a field is chosen.
        m->column(c).InputValue = list.first();
    }
    ui().GridData->resetInputLine();
}

void TfrmKestroImport::GridDataInputSelectCell(int)
{
    // Picking a column's field before any table is chosen opens the table list instead.
    if (ui().cbTableName->currentIndex() < 0)
        ui().cbTableName->showPopup();
}

void TfrmKestroImport::bImportClick()
{
    ui().bImport->setEnabled(false);
    setEnabled(false);
    // Its own window stays usable: Cancel and the log.
    progress_->setEnabled(true);
    // Its destructor re-enables the dialog and the button on every return, and when ImportCSV
    // throws.
    struct Enable {
        TfrmKestroImport* d;
        ~Enable()
        {
            d->setEnabled(true);
            d->ui().bImport->setEnabled(true);
        }
    } enable{this};
    if (!csv_) {
        Ui::message(Lang.Import, Lang.Import_is_not_configured_correctly, MsgIcon::Warning, MsgOk, this);
        return;
    }
    CsvImportTally tally;
    const int n = ImportCSV(&tally);
    // -1 means no file is loaded or the preview has no columns.
    if (n == -1) {
        Ui::message(Lang.Import, Lang.Import_is_not_configured_correctly, MsgIcon::Warning, MsgOk, this);
        return;
    }
    // An import that stopped at a line or lost records is reported with a warning icon.
    const bool stopped = tally.stoppedAtLine > 0 || tally.lostRecords > 0;
    Ui::message(Lang.Import,
                Lang.Records_imported + QStringLiteral(": ") + QString::number(n) + u'\r' + CsvImportSummaryDetails(tally),
                stopped ? MsgIcon::Warning : MsgIcon::Information, MsgOk, progress_);
    if (shellServices().mayAct())
        FillDictionaries(ui().cbTableName->currentText(), -1);
}

int TfrmKestroImport::ImportCSV(CsvImportTally* tally)
{
    GridModel* m = ui().GridData->gridModel();
    CsvImportSettings settings;
    if (ui().cbTableName->currentIndex() >= 0)
        settings.table = ui().cbTableName->currentText();
    for (int c = 0; c < m->ColumnCount(); ++c) {
        const QString chosen = m->column(c).InputValue;
        // The skip entry becomes an empty field name.
        settings.columnFields << (chosen == skipEntry() ? QString() : chosen);
    }
    settings.firstRowFieldsName = ui().chbColumnNamesRow->isChecked();
    settings.dateRegional = ui().cbDateFormat->currentIndex() == 1;
    settings.timeRegional = ui().cbTimeFormat->currentIndex() == 1;
    // The settings are built before this check, but nothing is imported without a file and
    // columns.
    if (!csv_ || m->ColumnCount() == 0)
        return -1;

    TfrmKestroImportProgress* p = progress_;
    auto& pu = p->ui();
    // The hooks capture frames and pu by reference, so they must not outlive this call.
    ProgressFrames frames(p);
    CsvImportHooks hooks;
    hooks.start = [this, p, &pu, &frames](int rows) {
        // The window stays open after an import; a new one starts it afresh
        // where the user left it.
        if (p->isVisible()) {
            p->FormShow();
        } else {
            placeProgressWindow();
            p->show();
        }
        // At least 1, because a bar with a maximum of 0 shows a busy indicator instead of a count.
        pu.ProgressBar->setMaximum(std::max(rows, 1));
        frames.start(rows);
    };
    hooks.position = [&frames](int done) { frames.position(done); };
    hooks.log = [&frames](const QString& line, bool show) { frames.log(line, show); };
    hooks.cancelled = [p] { return p->CancelNow; };
    hooks.finished = [&pu, &frames] {
        frames.show();
        // After the import, Cancel becomes Close and the next click closes the window.
        setTag(pu.bCancel, 1);
        pu.bCancel->setText(Lang.Close.isEmpty() ? QStringLiteral("Close") : Lang.Close);
    };
    return ImportCsv(*csv_, settings, hooks, tally);
}

void TfrmKestroImport::placeProgressWindow()
{
    TfrmKestroImportProgress* p = progress_;
    // Before its first showing the window manager has not framed it yet:
    // its frame is taken to be as wide as the dialog's.
    const QWidget* framed = p->frameGeometry() != p->geometry() ? static_cast<QWidget*>(p) : this;
    const QPoint clientOffset = framed->geometry().topLeft() - framed->frameGeometry().topLeft();
    const QSize frameExtra = framed->frameGeometry().size() - framed->geometry().size();
    // Its tallest, with the log shown, so that showing the log covers nothing more.
    const QSize size = QSize(p->width(), p->ui().mmLog->geometry().bottom() + 1 + 8) + frameExtra;
    const QScreen* screen = this->screen();
    // Without a screen the area is a 65536-pixel square at the origin, so clamping never moves the
    // window.
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(1 << 16, 1 << 16));
    // The grid in screen coordinates is what the progress window should cover least.
    const QRect grid(ui().GridData->mapToGlobal(QPoint(0, 0)), ui().GridData->size());
    // The client area's place: a move() of a window never shown would put
    // the client where the frame belongs, its title bar above the screen.
    p->setGeometry(QRect(ImportProgressPlace(area, frameGeometry(), grid, size) + clientOffset, p->size()));
}

void TfrmKestroImport::lbRFCClick()
{
    // Opens the CSV specification's address with the desktop's handler.
    Desktop::open(CsvRfcAddress());
}

} // namespace kestro
