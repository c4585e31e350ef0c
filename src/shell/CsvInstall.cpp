#include "shell/CsvInstall.h"

#include "database/Lang.h"
#include "database/ShellServices.h"
#include "shell/ExportDialog.h"
#include "shell/ImportDialog.h"
#include "shell/RussianCaptions.h"
#include "shell/ShellPieces.h"
#include "shell/TfrmMainKestro.h"

#include <QAction>

namespace kestro {

namespace {

// The entry shows once its dialog exists and opens it modally.
void offerInMenu(MainMenuItem item, QDialog* dialog)
{
    auto* mw = qobject_cast<TfrmMainKestro*>(shellServices().mainWindow());
    if (!mw)
        return;
    QObject::connect(mw->menuItem(item), &QAction::triggered, dialog, [dialog] { dialog->exec(); });
    mw->setMenuItemVisible(item, true);
}

QWidget* createCsvWindow(FixedWindow w)
{
    QWidget* main = shellServices().mainWindow();
    switch (w) {
    case FixedWindow::frmKestroExport: {
        auto* d = new TfrmKestroExport(main);
        offerInMenu(MainMenuItem::mniExportData, d);
        return d;
    }
    case FixedWindow::frmKestroImport: {
        // Its progress window is its own, so the dialog's modality leaves it usable.
        auto* d = new TfrmKestroImport(main);
        offerInMenu(MainMenuItem::mniImportData, d);
        return d;
    }
    case FixedWindow::frmKestroImportProgress:
        // Made with the import dialog, which comes first.
        if (auto* d = qobject_cast<TfrmKestroImport*>(shellServices().fixedWindow(FixedWindow::frmKestroImport)))
            return d->progressWindow();
        return new TfrmKestroImportProgress(main);
    default:
        return nullptr;
    }
}

} // namespace

void installCsvDialogs()
{
    ShellPieces& p = shellPieces();
    std::function<QWidget*(FixedWindow)> others = p.CreateFixedWindow;
    p.CreateFixedWindow = [others](FixedWindow w) -> QWidget* {
        if (QWidget* made = createCsvWindow(w))
            return made;
        return others ? others(w) : nullptr;
    };
    setApplyRussianCaptions(&ApplyRussianCaptions);
}

} // namespace kestro
