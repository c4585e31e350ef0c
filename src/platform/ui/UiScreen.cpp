/*
 * Shows the Ui service's boxes and dialogs as Qt widgets. WidgetScreen parents each dialog on the
 * given owner or else the active window, uses the application title for an empty caption, and
 * converts the dialog's result back into the service's types. Each method first checks that a
 * QApplication exists and otherwise returns what a cancelled dialog would, or the default button
 * for a message box. installUiScreen() registers one static WidgetScreen through setUiScreen().
 * Ui::exec() runs a dialog modally, or in logged mode only shows and closes it.
 */
#include "platform/ui/UiScreen.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/Printing.h"
#include "platform/ui/AppTitle.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <map>

namespace kestro {

namespace {

// Widgets need a QApplication; without one (a console tool) nothing is shown.
bool canShow()
{
    // A bare QCoreApplication or QGuiApplication fails this cast, since widgets need QApplication.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    qWarning("Ui: no QApplication, dialog not shown");
    return false;
}

// The active window may be null too; the dialog is then a top-level window.
QWidget* parentFor(QWidget* owner)
{
    return owner ? owner : QApplication::activeWindow();
}

// All, Try Again, Continue and MsgTimedOut have no standard button and fall to NoButton; message()
// adds the first three as text buttons.
QMessageBox::StandardButton standardButton(MsgButton b)
{
    switch (b) {
    case MsgOk: return QMessageBox::Ok;
    case MsgCancel: return QMessageBox::Cancel;
    case MsgYes: return QMessageBox::Yes;
    case MsgNo: return QMessageBox::No;
    case MsgAbort: return QMessageBox::Abort;
    case MsgRetry: return QMessageBox::Retry;
    case MsgIgnore: return QMessageBox::Ignore;
    case MsgNoToAll: return QMessageBox::NoToAll;
    case MsgYesToAll: return QMessageBox::YesToAll;
    case MsgHelp: return QMessageBox::Help;
    default: return QMessageBox::NoButton;
    }
}

QMessageBox::Icon boxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString titleOr(const QString& caption)
{
    return caption.isEmpty() ? applicationTitle() : caption;
}

class WidgetScreen : public UiScreen {
public:
    MsgButton message(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons, QWidget* owner,
                      MsgButton def, int timeoutMs, bool foreground) override
    {
        if (!canShow())
            return def;
        QMessageBox box(parentFor(owner));
        box.setWindowTitle(titleOr(caption));
        // Plain text keeps a "<" in the message from being read as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(Ui::displayText(text));
        box.setIcon(boxIcon(icon));
        // Maps each added button back to its MsgButton, which is the only way to identify the
        // three custom text buttons after exec().
        std::map<QAbstractButton*, MsgButton> pressed;
        for (const auto& [b, name] : uilog::buttonNames()) {
            if (!(buttons & b))
                continue;
            QPushButton* button = nullptr;
            switch (b) {
            // These three custom buttons take AcceptRole; any other button of the box is a
            // standard one.
            case MsgAll: button = box.addButton(QMessageBox::tr("All"), QMessageBox::AcceptRole); break;
            case MsgTryAgain: button = box.addButton(QMessageBox::tr("Try Again"), QMessageBox::AcceptRole); break;
            case MsgContinue: button = box.addButton(QMessageBox::tr("Continue"), QMessageBox::AcceptRole); break;
            default: button = box.addButton(standardButton(b)); break;
            }
            pressed[button] = b;
            // `def` was chosen by Ui; if it is not among `buttons`, this loop sets no default.
            if (b == def)
                box.setDefaultButton(button);
            if (b == MsgCancel)
                box.setEscapeButton(button);
        }
        bool timedOut = false;
        if (timeoutMs > 0) {
            // The timer is tied to the box, so it cannot fire after the box is gone; the flag is
            // set before done() so the result can be told apart from a cancel after exec()
            // returns.
            QTimer::singleShot(timeoutMs, &box, [&box, &timedOut] {
                timedOut = true;
                box.done(QDialog::Rejected);
            });
        }
        if (foreground) {
            // the box's modality resets its window flags: flag after it
            box.setWindowModality(Qt::ApplicationModal);
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            // A zero time-out fires only once exec() has started its loop and shown the box, so
            // raising and activating act on a visible window.
            QTimer::singleShot(0, &box, [&box] {
                box.raise();
                box.activateWindow();
            });
        }
        box.exec();
        if (timedOut)
            return MsgTimedOut;
        // clickedButton() is null when the box was closed without a button, so the lookup fails
        // and the fallback below decides.
        const auto it = pressed.find(box.clickedButton());
        if (it != pressed.end())
            return it->second;
        // For example, a Yes|No box with default Yes closed from its title bar gives Yes; a box
        // with Cancel gives Cancel.
        return (buttons & MsgCancel) ? MsgCancel : def;
    }

    bool inputQuery(const QString& caption, const QString& prompt, QString& value, QWidget* owner,
                    bool password) override
    {
        if (!canShow())
            return false;
        QInputDialog dialog(parentFor(owner));
        dialog.setWindowTitle(titleOr(caption));
        dialog.setLabelText(Ui::displayText(prompt));
        dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        // Prefilled so that accepting without typing returns the value unchanged.
        dialog.setTextValue(value);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        value = dialog.textValue();
        return true;
    }

    QString openFileName(const QString& caption, const QString& dir, const QString& filter, QWidget* owner) override
    {
        if (!canShow())
            return QString();
        return QFileDialog::getOpenFileName(parentFor(owner), caption, dir, Ui::dialogFilter(filter));
    }

    QStringList openFileNames(const QString& caption, const QString& dir, const QString& filter,
                              QWidget* owner) override
    {
        if (!canShow())
            return QStringList();
        return QFileDialog::getOpenFileNames(parentFor(owner), caption, dir, Ui::dialogFilter(filter));
    }

    QString saveFileName(const QString& caption, const QString& dir, const QString& filter, QWidget* owner,
                         QString* selectedFilter) override
    {
        if (!canShow())
            return QString();
        return QFileDialog::getSaveFileName(parentFor(owner), caption, dir, Ui::dialogFilter(filter), selectedFilter);
    }

    bool printDialog(const QString& caption, PrintSetup& setup, int pageCount, QWidget* owner) override
    {
        if (!canShow())
            return false;
        QPrinter printer;
        // An empty name or "Default" in any letter case leaves QPrinter on its default printer.
        if (!setup.printer.isEmpty() && setup.printer.compare(QLatin1String("Default"), Qt::CaseInsensitive) != 0)
            printer.setPrinterName(setup.printer);
        // A copy count of zero or below is raised to 1.
        printer.setCopyCount(qMax(1, setup.copies));
        if (!setup.outputFile.isEmpty())
            printer.setOutputFileName(setup.outputFile);
        QPrintDialog dialog(&printer, parentFor(owner));
        dialog.setWindowTitle(titleOr(caption));
        // The page range choice is offered unless the document has exactly one page; an unknown
        // count (0) still offers it.
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, pageCount != 1);
        if (pageCount > 0)
            dialog.setMinMax(1, pageCount);
        if (setup.fromPage > 0) {
            // With no end page the range runs to the last page: fromPage 3 with pageCount 10 gives
            // 3 to 10, and with pageCount 0 gives 3 to 3.
            printer.setFromTo(setup.fromPage, setup.toPage > 0 ? setup.toPage : qMax(setup.fromPage, pageCount));
            printer.setPrintRange(QPrinter::PageRange);
        }
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // "Print to file" names no printer: the pages go to that PDF file.
        const bool toFile = !printer.outputFileName().isEmpty();
        setup.outputFile = toFile ? printer.outputFileName() : QString();
        setup.printer = toFile ? QString() : printer.printerName();
        setup.copies = printer.copyCount();
        // Any other range (all pages, a selection) is stored as 0 to 0.
        const bool range = printer.printRange() == QPrinter::PageRange;
        setup.fromPage = range ? printer.fromPage() : 0;
        setup.toPage = range ? printer.toPage() : 0;
        return true;
    }

    QString directory(const QString& caption, const QString& dir, QWidget* owner,
                      const DirectoryOptions& options) override
    {
        if (!canShow())
            return QString();
        QFileDialog dialog(parentFor(owner), caption, dir);
        dialog.setFileMode(QFileDialog::Directory);
        // Files are listed only when showFiles asks; only folders can be selected either way.
        dialog.setOption(QFileDialog::ShowDirsOnly, !options.showFiles);
        dialog.setOption(QFileDialog::ReadOnly, !options.newFolder);
        // canonicalFilePath() resolves links and dots and is empty for a path that does not exist,
        // so such a root leaves the dialog unbounded.
        const QString root = options.root.isEmpty() ? QString() : QFileInfo(options.root).canonicalFilePath();
        const auto inside = [root](const QString& path) {
            if (root.isEmpty())
                return true;
            const QString real = QFileInfo(path).canonicalFilePath();
            // Comparing with a trailing slash keeps a sibling out: with root /data, /data/x is
            // inside but /database is not; a root of "/" already ends in one.
            return real == root || real.startsWith(root.endsWith(u'/') ? root : root + u'/');
        };
        if (!root.isEmpty()) {
            // only our own dialog can be kept below a folder
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            // A start folder outside the root is replaced by the root itself.
            if (!inside(dir))
                dialog.setDirectory(root);
            // Whenever browsing leaves the root, the dialog jumps back to it.
            QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, inside, root](const QString& path) {
                if (!inside(path))
                    dialog.setDirectory(root);
            });
        }
        // The button is looked up by object name; a native dialog has no such child, and then
        // nothing is changed.
        if (auto* button = dialog.findChild<QWidget*>(QStringLiteral("newFolderButton")))
            button->setVisible(options.newFolder);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        const QString chosen = dialog.selectedFiles().value(0);
        // A path outside the root, for example one typed in, is returned as if cancelled.
        return inside(chosen) ? chosen : QString();
    }
};

} // namespace

void installUiScreen()
{
    // One instance for the whole process, however often this is called.
    static WidgetScreen screen;
    setUiScreen(&screen);
}

void Ui::exec(QDialog& dialog)
{
    // Processing events once lets the dialog appear before it is closed, so nothing waits for a
    // person.
    if (isLogged()) {
        dialog.show();
        QApplication::processEvents();
        dialog.close();
        return;
    }
    dialog.exec();
}

} // namespace kestro
