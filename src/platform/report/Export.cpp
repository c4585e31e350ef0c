/*
 * Connects each export filter to the report's writers and runs an export. TfrxReport::Export
 * settles the file name, through a save dialog when ShowDialog is set, clears both error fields
 * and calls the filter's write under a wait cursor. It then hands the file to the desktop when the
 * filter's opensResult says so. The designer hook lives in one function-local static, so
 * setDesignerHook replaces it for every later DesignReport call.
 */
#include "platform/report/Export.h"
#include "platform/ui/SaveDialog.h"

#include "platform/desktop/Desktop.h"
#include "platform/ui/WaitCursor.h"
#include "platform/report/DocumentExport_p.h"
#include "platform/report/Report.h"

namespace kestro::report {

bool TfrxPDFExport::write(TfrxReport& report, const QString& file) { return report.exportPdf(file); }
bool TfrxHTMLExport::write(TfrxReport& report, const QString& file) { return report.exportHtml(file); }
bool TfrxJPEGExport::write(TfrxReport& report, const QString& file)
{
    return report.exportImages(file, "JPEG", Resolution, SeparateFiles);
}
bool TfrxTIFFExport::write(TfrxReport& report, const QString& file)
{
    return report.exportImages(file, "TIFF", Resolution, SeparateFiles);
}

bool TfrxRTFExport::write(TfrxReport& report, const QString& file) { return writeRtfDocument(report, file, error); }
bool TfrxODTExport::write(TfrxReport& report, const QString& file) { return writeOdtDocument(report, file, error); }
bool TfrxODSExport::write(TfrxReport& report, const QString& file) { return writeOdsDocument(report, file, error); }
bool TfrxXLSExport::write(TfrxReport& report, const QString& file) { return writeXlsxDocument(report, file, error); }

namespace {
DesignerHook& designer()
{
    // Built on first use and empty until setDesignerHook stores one, so DesignReport does nothing
    // before that.
    static DesignerHook hook;
    return hook;
}
} // namespace

TfrxDesigner::TfrxDesigner(QObject* parent) : QObject(parent) {}

void setDesignerHook(DesignerHook hook) { designer() = std::move(hook); }
const DesignerHook& designerHook() { return designer(); }

bool TfrxReport::Export(TfrxCustomExportFilter* filter)
{
    if (!filter) return false;
    QString file = filter->FileName;
    if (filter->ShowDialog) {
        // A cancelled dialog returns false without setting error_; a chosen name is stored back
        // into FileName so the next export starts from it.
        file = saveFileNameWithExtension(QString(), file, filter->FilterDesc());
        if (file.isEmpty()) return false;
        filter->FileName = file;
    }
    if (file.isEmpty()) {
        error_ = QStringLiteral("Export: no file name");
        return false;
    }
    {
        // The braces end the wait cursor before the desktop opens the written file.
        WaitCursor wait;
        // Both fields are cleared so a message from an earlier run is not reported again.
        error_.clear();
        filter->error.clear();
        if (!filter->write(*this, file)) {
            // A message the report set itself wins over the filter's own.
            if (error_.isEmpty()) error_ = filter->error;
            return false;
        }
    }
    if (filter->opensResult()) Desktop::openDocument(file);
    return true;
}

void TfrxReport::DesignReport(const QString& openDir, const QString& saveDir)
{
    if (designer()) designer()(*this, openDir, saveDir);
}

} // namespace kestro::report
