#pragma once
// The CSV export dialog (frmKestroExport) and its small progress window.
// Its two operations are also what the script functions ExportToCSV and
// ExportAllToCSV run, shown or not.

#include "shell/CsvExport.h"
#include "shell/DeferredContents.h"

#include <QDialog>
#include <functional>
#include <memory>

class QMenu;

namespace Ui {
class frmKestroExport;
class frmExportCsvProgress;
}

namespace kestro {


class TfrmExportCsvProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExportCsvProgress(QWidget* parent = nullptr);
    ~TfrmExportCsvProgress() override;
    // Shows the window with the text and lets the application repaint it.
    void showText(const QString& text);
    QString text() const;

private:
    std::unique_ptr<::Ui::frmExportCsvProgress> ui_;
};

class TfrmKestroExport : public DeferredWindow<QDialog> {
    Q_OBJECT
public:
    explicit TfrmKestroExport(QWidget* parent = nullptr);
    ~TfrmKestroExport() override;

    // The grids and choices, made on first show or first read of a member.
    void makeContents() override;

    int ExportToCSV(const QString& FileName, const QString& SQL, bool ShowProgress, bool FirstRowFieldsName,
                    QChar Separator, bool Enclosing, TCsvEndOfLine EndOfLine);
    bool ExportAllToCSV(const QString& Path, bool OverwriteIfExists, bool ShowProgress, bool FirstRowFieldsName,
                        QChar Separator, bool Enclosing, TCsvEndOfLine EndOfLine);

    void FormShow();
    void gridTablesCellClick(int column, int row);
    void mniSelectAllClick();
    void cbSeparatorChange();
    void bExportClick();
    void bExportAllToCSVClick();
    void lbRFCClick();

    ::Ui::frmKestroExport& ui() const;
    TfrmExportCsvProgress* progressWindow() const { return progress_; }
    QMenu* pmFields() const { return pmFields_; }
    // How long the last progress text stays; tests shorten it.
    int progressPauseMs = 500;
    // Every progress text shown, for tests that follow an export.
    std::function<void(const QString&)> onProgressText;

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::function<void(const QString&, bool)> progressFor(bool show);
    CsvExportFormat currentFormat() const;

    std::unique_ptr<::Ui::frmKestroExport> ui_;
    TfrmExportCsvProgress* progress_ = nullptr;
    QMenu* pmFields_ = nullptr;
};

} // namespace kestro
