#pragma once
// Export filters: one object per output kind, holding where and how a
// prepared report is written. TfrxReport::Export(filter) asks for the file
// when ShowDialog is set, writes it without an overwrite prompt and hands it
// to the desktop when the filter opens its result.

#include <QObject>
#include <QString>
#include <functional>

namespace kestro::report {

class TfrxReport;

class TfrxCustomExportFilter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FileName MEMBER FileName)
    Q_PROPERTY(bool ShowDialog MEMBER ShowDialog)
    Q_PROPERTY(bool OpenAfterExport MEMBER OpenAfterExport)
    Q_PROPERTY(bool SeparateFiles MEMBER SeparateFiles)
    Q_PROPERTY(int Resolution MEMBER Resolution)
public:
    explicit TfrxCustomExportFilter(QObject* parent = nullptr) : QObject(parent) {}
    QString FileName;
    bool ShowDialog = true;
    bool OpenAfterExport = false;
    bool SeparateFiles = false;
    int Resolution = 96;

    // ".pdf"
    virtual QString DefaultExt() const = 0;
    // "PDF file (*.pdf)"
    virtual QString FilterDesc() const = 0;
    // Writes the prepared pages; false with report.errorText() or `error` set.
    virtual bool write(TfrxReport& report, const QString& file) = 0;
    QString error;
    // Whether the result goes to the desktop after writing.
    virtual bool opensResult() const { return OpenAfterExport; }
};

class TfrxPDFExport : public TfrxCustomExportFilter {
    Q_OBJECT
public:
    using TfrxCustomExportFilter::TfrxCustomExportFilter;
    QString DefaultExt() const override { return QStringLiteral(".pdf"); }
    QString FilterDesc() const override { return QStringLiteral("PDF file (*.pdf)"); }
    bool write(TfrxReport& report, const QString& file) override;
};

class TfrxHTMLExport : public TfrxCustomExportFilter {
    Q_OBJECT
public:
    using TfrxCustomExportFilter::TfrxCustomExportFilter;
    QString DefaultExt() const override { return QStringLiteral(".html"); }
    QString FilterDesc() const override { return QStringLiteral("HTML file (*.html)"); }
    bool write(TfrxReport& report, const QString& file) override;
};

class TfrxJPEGExport : public TfrxCustomExportFilter {
    Q_OBJECT
public:
    using TfrxCustomExportFilter::TfrxCustomExportFilter;
    QString DefaultExt() const override { return QStringLiteral(".jpg"); }
    QString FilterDesc() const override { return QStringLiteral("JPEG image (*.jpg)"); }
    bool write(TfrxReport& report, const QString& file) override;
};

class TfrxTIFFExport : public TfrxCustomExportFilter {
    Q_OBJECT
public:
    using TfrxCustomExportFilter::TfrxCustomExportFilter;
    QString DefaultExt() const override { return QStringLiteral(".tif"); }
    QString FilterDesc() const override { return QStringLiteral("TIFF image (*.tif)"); }
    bool write(TfrxReport& report, const QString& file) override;
};

// The document outputs: texts in reading order, pictures as PNG.
class TfrxRTFExport : public TfrxCustomExportFilter {
    Q_OBJECT
public:
    using TfrxCustomExportFilter::TfrxCustomExportFilter;
    QString DefaultExt() const override { return QStringLiteral(".rtf"); }
    QString FilterDesc() const override { return QStringLiteral("Rich Text file (*.rtf)"); }
    bool write(TfrxReport& report, const QString& file) override;
};

class TfrxODTExport : public TfrxCustomExportFilter {
    Q_OBJECT
public:
    using TfrxCustomExportFilter::TfrxCustomExportFilter;
    QString DefaultExt() const override { return QStringLiteral(".odt"); }
    QString FilterDesc() const override { return QStringLiteral("OpenDocument text (*.odt)"); }
    bool write(TfrxReport& report, const QString& file) override;
};

class TfrxODSExport : public TfrxCustomExportFilter {
    Q_OBJECT
public:
    using TfrxCustomExportFilter::TfrxCustomExportFilter;
    QString DefaultExt() const override { return QStringLiteral(".ods"); }
    QString FilterDesc() const override { return QStringLiteral("OpenDocument spreadsheet (*.ods)"); }
    bool write(TfrxReport& report, const QString& file) override;
};

// The spreadsheet output writes .xlsx; it opens its result by its own flag.
class TfrxXLSExport : public TfrxCustomExportFilter {
    Q_OBJECT
    Q_PROPERTY(bool OpenExcelAfterExport MEMBER OpenExcelAfterExport)
public:
    using TfrxCustomExportFilter::TfrxCustomExportFilter;
    bool OpenExcelAfterExport = false;
    QString DefaultExt() const override { return QStringLiteral(".xlsx"); }
    QString FilterDesc() const override { return QStringLiteral("Spreadsheet (*.xlsx)"); }
    bool write(TfrxReport& report, const QString& file) override;
    bool opensResult() const override { return OpenExcelAfterExport; }
};

// Where the designer opens and saves report files.
class TfrxDesigner : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString OpenDir MEMBER OpenDir)
    Q_PROPERTY(QString SaveDir MEMBER SaveDir)
public:
    explicit TfrxDesigner(QObject* parent = nullptr);
    QString OpenDir, SaveDir;
};

// The report designer, once one is installed; without it designing does
// nothing.
using DesignerHook = std::function<void(TfrxReport& report, const QString& openDir, const QString& saveDir)>;
void setDesignerHook(DesignerHook hook);
const DesignerHook& designerHook();

} // namespace kestro::report
