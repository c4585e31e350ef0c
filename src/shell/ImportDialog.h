#pragma once
// The CSV import dialog (frmKestroImport): a file, its preview with a field
// chosen per column in the grid's input line, and the table to import into;
// and its progress window with the log (frmKestroImportProgress).

#include "shell/DeferredContents.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>

namespace Ui {
class frmKestroImport;
class frmKestroImportProgress;
}

namespace kestro {

class TCsv;
struct CsvImportTally;

// Where the progress window's frame of `size` goes: beside `dialog` within
// `area` where the screen has room (right, left, below, above), else over
// the dialog's file settings; always where it covers least of `keepClear`,
// the column mapping.
QPoint ImportProgressPlace(const QRect& area, const QRect& dialog, const QRect& keepClear, const QSize& size);

class TfrmKestroImportProgress : public DeferredWindow<QDialog> {
    Q_OBJECT
public:
    explicit TfrmKestroImportProgress(QWidget* parent = nullptr);
    ~TfrmKestroImportProgress() override;

    // The progress line and the log, made on first show, first read of a
    // member, or with the import dialog's widgets.
    void makeContents() override;

    // An import in progress stops before its next line once this is true.
    bool CancelNow = false;
    // A running import shows its progress and its new log lines at its
    // first line, then at most once a frame of this many milliseconds, and
    // at its end; the window system's events (a click on Cancel) are read
    // at each frame.
    static constexpr int FrameMs = 40;

    void FormShow();
    void bCancelClick();
    void bMoreClick();
    void AddToLog(const QString& s, bool ShowLog);
    void ShowMoreInfo(bool b);
    bool logShown() const;

    ::Ui::frmKestroImportProgress& ui() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    std::unique_ptr<::Ui::frmKestroImportProgress> ui_;
};

class TfrmKestroImport : public DeferredWindow<QDialog> {
    Q_OBJECT
public:
    // `progress`: the progress window it shows (the fixed window
    // frmKestroImportProgress); one of its own is made when none is given.
    explicit TfrmKestroImport(QWidget* parent = nullptr, TfrmKestroImportProgress* progress = nullptr);
    ~TfrmKestroImport() override;

    // The file choices and the preview grid, made on first show or first
    // read of a member.
    void makeContents() override;

    // The progress window becomes the dialog's own window.
    void setProgressWindow(TfrmKestroImportProgress* progress);
    TfrmKestroImportProgress* progressWindow() const { return progress_; }

    void FormShow();
    void bOpenClick();
    void SettingsOnChange();
    void LoadCSVFile(const QString& FileName);
    void cbTableNameChange();
    void chbColumnNamesRowClick();
    void GridDataInputSelectCell(int column);
    void bImportClick();
    // `tally`, when given, receives what was refused, failed or lost.
    int ImportCSV(CsvImportTally* tally = nullptr);
    void lbRFCClick();

    // The text of the skip entry of the pick lists.
    static QString skipEntry();
    const TCsv* csv() const { return csv_.get(); }
    ::Ui::frmKestroImport& ui() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void clearPreview();
    void placeProgressWindow();
    QStringList pickList(const QString& table) const;

    std::unique_ptr<::Ui::frmKestroImport> ui_;
    std::unique_ptr<TCsv> csv_;
    TfrmKestroImportProgress* progress_ = nullptr;
};

} // namespace kestro
