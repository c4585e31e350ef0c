/*
 * Shows the application's dialogs (message boxes, text input, file and folder choosers, the print
 * dialog), each through one entry point. While the UI log is active, a call writes a record with
 * uilog::write and takes its result from uilog::nextAnswer instead of showing anything, so
 * scripted answers run the same code paths. Without a QApplication nothing is shown and a neutral
 * result comes back. Otherwise the matching Qt dialog runs modally over the owner or the active
 * window.
 */
#include "platform/core/Ui.h"
#include "platform/core/UiLog.h"
#include "platform/core/Printing.h"
#include "platform/core/AppTitle.h"
#include "platform/core/SaveDialog.h"
#include "platform/core/WindowStack.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>

#include <map>

namespace kestro {

namespace {

// Picks the default button. The requested one is used when the box has it. Failing that, the first
// of OK, Yes and Retry that the box has; then the first present in buttonNames order; and MsgOk
// when none matches.
MsgButton chooseDefault(MsgButtons buttons, MsgButton wanted)
{
    if (wanted != MsgNone && (buttons & wanted))
        return wanted;
    for (MsgButton b : {MsgOk, MsgYes, MsgRetry})
        if (buttons & b)
            return b;
    for (const auto& [b, name] : uilog::buttonNames())
        if (buttons & b)
            return b;
    return MsgOk;
}

QString buttonName(MsgButton b)
{
    for (const auto& [button, n] : uilog::buttonNames())
        if (button == b)
            return QLatin1String(n);
    return QString();
}

// Matches names in buttonNames without regard to case; an unknown name gives MsgNone.
MsgButton buttonNamed(const QString& name)
{
    for (const auto& [b, n] : uilog::buttonNames())
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return b;
    return MsgNone;
}

bool is(const QString& answer, const char* word)
{
    return answer.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Widgets need a QApplication; without one (a console tool) nothing is shown.
bool canShow()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    qWarning("Ui: no QApplication, dialog not shown");
    return false;
}

QWidget* parentFor(QWidget* owner)
{
    // A null owner means the active window, which may itself be null; the dialog is then
    // top-level.
    return owner ? owner : QApplication::activeWindow();
}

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

QString loggedFileDialog(const char* kind, const QString& caption, const QString& dir, const QString& filter)
{
    uilog::write(caption, QString(), MsgIcon::None, MsgOk | MsgCancel,
                 {{QStringLiteral("kind"), QLatin1String(kind)}, {QStringLiteral("dir"), dir},
                  {QStringLiteral("filter"), filter}});
    // No answer or "cancel" gives an empty name; any other answer is returned as the chosen path,
    // unchanged.
    const auto answer = uilog::nextAnswer();
    if (!answer || is(*answer, "cancel"))
        return QString();
    return *answer;
}

QString pagesText(const PrintSetup& s)
{
    if (s.fromPage <= 0 && s.toPage <= 0)
        return QStringLiteral("all");
    // With a start but no end the text reads "3-0"; with an end and no start the start shows as 1,
    // so "1-5".
    return QStringLiteral("%1-%2").arg(qMax(1, s.fromPage)).arg(s.toPage);
}

// "N", "N-M" or "all"; false when it is none of them.
bool readPages(const QString& text, PrintSetup& s)
{
    if (is(text, "all")) {
        s.fromPage = s.toPage = 0;
        return true;
    }
    // "3" gives pages 3 to 3 and "2-5" gives 2 to 5. "5-2", "0", "x" and "1-2-3" are rejected.
    const QStringList parts = text.split(u'-');
    // ok2 starts true for a single number, because then no second part is parsed.
    bool ok1 = false, ok2 = parts.size() == 1;
    const int from = parts.value(0).trimmed().toInt(&ok1);
    const int to = parts.size() == 2 ? parts[1].trimmed().toInt(&ok2) : from;
    if (!ok1 || !ok2 || parts.size() > 2 || from < 1 || to < from)
        return false;
    s.fromPage = from;
    s.toPage = to;
    return true;
}

// The answer's changes to the proposed setup; a change it cannot read is
// left out with a warning.
PrintSetup readPrintAnswer(const QString& answer, PrintSetup s)
{
    // An answer reads like "printer=Office;copies=2;pages=1-3", applied left to right. Printer and
    // file each clear the other, and a later key overrides an earlier one.
    for (const QString& change : answer.split(u';', Qt::SkipEmptyParts)) {
        const QString key = change.section(u'=', 0, 0).trimmed();
        const QString value = change.section(u'=', 1).trimmed();
        bool ok = true;
        if (is(key, "printer")) {
            s.printer = value;
            s.outputFile.clear();
        } else if (is(key, "file")) {
            s.outputFile = value;
            s.printer.clear();
        } else if (is(key, "copies")) {
            const int n = value.toInt(&ok);
            ok = ok && n > 0;
            if (ok)
                s.copies = n;
        } else if (is(key, "pages")) {
            ok = readPages(value, s);
        } else {
            ok = false;
        }
        if (!ok)
            qWarning("Ui: print dialog answer \"%s\" not understood", qPrintable(change));
    }
    return s;
}

} // namespace

void Ui::exec(QDialog& dialog)
{
    // In logged runs the dialog is shown, given one pass of events and closed, so it is built and
    // laid out without waiting for a user.
    if (isLogged()) {
        dialog.show();
        QApplication::processEvents();
        dialog.close();
        return;
    }
    dialog.exec();
}

bool Ui::isLogged()
{
    return uilog::active();
}

void Ui::setLogForTests(const QString& logFile, const QStringList& answers)
{
    uilog::configure(logFile, answers);
}

QString Ui::displayText(const QString& text)
{
    QString out = text;
    // CRLF is replaced first, so that it becomes one newline rather than two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

QString applicationTitle() { return QStringLiteral("Kestro"); }

QString Ui::dialogFilter(const QString& filter)
{
    // Converts "Label|*.a;*.b|..." pairs into Qt's "Label (*.a *.b);;..." form. Text without '|'
    // is taken to be in Qt form already. A label with no pattern after it is dropped. "PDF files
    // (*.pdf)|*.pdf" gives "PDF files (*.pdf)".
    if (!filter.contains(u'|'))
        return filter;
    // A label that shows patterns of its own ("PDF files (*.pdf)") keeps its
    // words; the dialog shows the patterns it really filters by, once.
    static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i].trimmed();
        label.remove(shownPatterns);
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        out << QStringLiteral("%1 (%2)").arg(label, patterns.simplified());
    }
    return out.join(QStringLiteral(";;"));
}

QString withFilterExtension(const QString& fileName, const QString& filter)
{
    static const QRegularExpression patternsPart(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    // Only the first filter entry is used. Without parenthesised patterns, the whole entry is
    // split into patterns.
    const QString entry = Ui::dialogFilter(filter).section(QStringLiteral(";;"), 0, 0);
    const QRegularExpressionMatch m = patternsPart.match(entry);
    const QStringList patterns = (m.hasMatch() ? m.captured(1) : entry).split(u' ', Qt::SkipEmptyParts);
    const QString name = QFileInfo(fileName).fileName();
    // An empty name, or a path ending in a separator (which has no file name), is returned
    // unchanged.
    if (fileName.isEmpty() || name.isEmpty())
        return fileName;
    for (const QString& p : patterns)
        if (QDir::match(p, name))
            return fileName;
    // Appends the first plain "*.ext" pattern, skipping any with wildcards after the dot: "report"
    // under "*.pdf" becomes "report.pdf".
    for (const QString& p : patterns)
        if (p.startsWith(QLatin1String("*.")) && p.size() > 2 && !p.mid(2).contains(u'*') && !p.mid(2).contains(u'?'))
            return fileName + p.mid(1);
    return fileName;
}

MsgButton Ui::message(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                      QWidget* owner, MsgButton defaultButton, int timeoutMs, bool foreground)
{
    // MsgTimedOut is only ever a result, never a button to show. An empty button set becomes a
    // single OK.
    buttons &= ~MsgButtons(MsgTimedOut);
    if (buttons == MsgNone)
        buttons = MsgOk;
    const MsgButton def = chooseDefault(buttons, defaultButton);
    if (uilog::active()) {
        std::vector<std::pair<QString, QString>> extra;
        // buttons & (buttons - 1) is non-zero only when two or more buttons are set; only then is
        // the default worth logging.
        if (buttons & (buttons - 1))
            extra.emplace_back(QStringLiteral("default"), buttonName(def));
        if (timeoutMs > 0)
            extra.emplace_back(QStringLiteral("timeout"), QString::number(timeoutMs));
        if (foreground)
            extra.emplace_back(QStringLiteral("foreground"), QStringLiteral("true"));
        uilog::write(caption, text, icon, buttons, extra);
        if (const auto answer = uilog::nextAnswer()) {
            // "timeout" counts only for a box that has a timeout. An answer naming a button the
            // box lacks is warned about and yields the default.
            if (timeoutMs > 0 && is(*answer, "timeout"))
                return MsgTimedOut;
            const MsgButton b = buttonNamed(*answer);
            if (b != MsgNone && (buttons & b))
                return b;
            qWarning("Ui: answer \"%s\" names no button of the box \"%s\"", qPrintable(*answer),
                     qPrintable(caption));
        }
        return def;
    }
    if (!canShow())
        return def;

    QMessageBox box(parentFor(owner));
    box.setWindowTitle(titleOr(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(text));
    box.setIcon(boxIcon(icon));
    // Maps each Qt button back to our value once the box has closed.
    std::map<QAbstractButton*, MsgButton> pressed;
    for (const auto& [b, name] : uilog::buttonNames()) {
        if (!(buttons & b))
            continue;
        QPushButton* button = nullptr;
        switch (b) {
        // All, Try Again and Continue have no QMessageBox standard button, so each is added as a
        // labelled accept button.
        case MsgAll: button = box.addButton(QMessageBox::tr("All"), QMessageBox::AcceptRole); break;
        case MsgTryAgain: button = box.addButton(QMessageBox::tr("Try Again"), QMessageBox::AcceptRole); break;
        case MsgContinue: button = box.addButton(QMessageBox::tr("Continue"), QMessageBox::AcceptRole); break;
        default: button = box.addButton(standardButton(b)); break;
        }
        pressed[button] = b;
        if (b == def)
            box.setDefaultButton(button);
        // Escape presses Cancel when the box has one.
        if (b == MsgCancel)
            box.setEscapeButton(button);
    }
    bool timedOut = false;
    if (timeoutMs > 0) {
        // The timer is parented to the box, so it dies with the box. The flag tells a timeout
        // apart from an ordinary close.
        QTimer::singleShot(timeoutMs, &box, [&box, &timedOut] {
            timedOut = true;
            box.done(QDialog::Rejected);
        });
    }
    if (foreground) {
        // the box's modality resets its window flags: flag after it
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        // Raising and activating wait until the event loop runs, when the window has been shown.
        QTimer::singleShot(0, &box, [&box] {
            box.raise();
            box.activateWindow();
        });
    }
    box.exec();
    if (timedOut)
        return MsgTimedOut;
    const auto it = pressed.find(box.clickedButton());
    if (it != pressed.end())
        return it->second;
    // A box closed without any button counts as Cancel if it offered one, otherwise as the
    // default.
    return (buttons & MsgCancel) ? MsgCancel : def;
}

bool Ui::inputQuery(const QString& caption, const QString& prompt, QString& value, QWidget* owner,
                    bool password)
{
    if (uilog::active()) {
        uilog::write(caption, prompt, MsgIcon::None, MsgOk | MsgCancel,
                     {{QStringLiteral("kind"), password ? QStringLiteral("password") : QStringLiteral("input")}});
        const auto answer = uilog::nextAnswer();
        // No answer or "ok" keeps `value` as it was, and "cancel" refuses. Any other answer
        // becomes the new text, so the words "ok" and "cancel" themselves can never be entered.
        if (!answer || is(*answer, "ok"))
            return true;
        if (is(*answer, "cancel"))
            return false;
        value = *answer;
        return true;
    }
    if (!canShow())
        return false;
    QInputDialog dialog(parentFor(owner));
    dialog.setWindowTitle(titleOr(caption));
    dialog.setLabelText(displayText(prompt));
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(value);
    // `value` changes only when the dialog is accepted.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

QString Ui::openFileName(const QString& caption, const QString& dir, const QString& filter, QWidget* owner)
{
    if (uilog::active())
        return loggedFileDialog("open", caption, dir, filter);
    if (!canShow())
        return QString();
    return QFileDialog::getOpenFileName(parentFor(owner), caption, dir, dialogFilter(filter));
}

QStringList Ui::openFileNames(const QString& caption, const QString& dir, const QString& filter, QWidget* owner)
{
    if (uilog::active()) {
        const QString answer = loggedFileDialog("openmany", caption, dir, filter);
        // Several names in an answer are separated by ';'.
        return answer.isEmpty() ? QStringList() : answer.split(u';', Qt::SkipEmptyParts);
    }
    if (!canShow())
        return QStringList();
    return QFileDialog::getOpenFileNames(parentFor(owner), caption, dir, dialogFilter(filter));
}

QString Ui::saveFileName(const QString& caption, const QString& dir, const QString& filter, QWidget* owner)
{
    if (uilog::active())
        return loggedFileDialog("save", caption, dir, filter);
    if (!canShow())
        return QString();
    return QFileDialog::getSaveFileName(parentFor(owner), caption, dir, dialogFilter(filter));
}

QString saveFileNameWithExtension(const QString& caption, const QString& dir, const QString& filter, QWidget* owner)
{
    if (uilog::active())
        return withFilterExtension(loggedFileDialog("save", caption, dir, filter), filter);
    if (!canShow())
        return QString();
    QString selected;
    const QString chosen =
        QFileDialog::getSaveFileName(parentFor(owner), caption, dir, Ui::dialogFilter(filter), &selected);
    // The selected filter is already in Qt form, which dialogFilter returns unchanged. Without a
    // selection the whole filter is used.
    return withFilterExtension(chosen, selected.isEmpty() ? filter : selected);
}

void stackOverActive(QWidget* window, QWidget* opener)
{
    // Chooses the window to stack over: the opener if visible, else the active modal widget, else
    // the active window. Stacking is skipped when that is the window itself.
    QWidget* over = opener && opener->isVisible() ? opener : QApplication::activeModalWidget();
    if (!over || over->window() == window || !over->isVisible())
        over = QApplication::activeWindow();
    if (!over || over->window() == window)
        return;
    // winId() creates the native window, so windowHandle() is no longer null.
    window->winId();
    QWindow* handle = window->windowHandle();
    QWindow* parent = over->window()->windowHandle();
    if (!handle || !parent)
        return;
    // never a loop of windows each over the other
    for (QWindow* w = parent; w; w = w->transientParent())
        if (w == handle)
            return;
    handle->setTransientParent(parent);
}

bool Ui::printDialog(const QString& caption, PrintSetup& setup, int pageCount, QWidget* owner)
{
    if (uilog::active()) {
        uilog::write(caption, QString(), MsgIcon::None, MsgOk | MsgCancel,
                     {{QStringLiteral("kind"), QStringLiteral("print")},
                      {QStringLiteral("printer"), setup.printer},
                      {QStringLiteral("copies"), QString::number(setup.copies)},
                      {QStringLiteral("pages"), pagesText(setup)}});
        const auto answer = uilog::nextAnswer();
        // "cancel" refuses the setup. "ok" or no answer accepts it as proposed. Any other answer
        // is read as changes.
        if (answer && is(*answer, "cancel"))
            return false;
        if (answer && !is(*answer, "ok"))
            setup = readPrintAnswer(*answer, setup);
        return true;
    }
    if (!canShow())
        return false;
    QPrinter printer;
    if (!setup.printer.isEmpty() && setup.printer.compare(QLatin1String("Default"), Qt::CaseInsensitive) != 0)
        printer.setPrinterName(setup.printer);
    printer.setCopyCount(qMax(1, setup.copies));
    QPrintDialog dialog(&printer, parentFor(owner));
    dialog.setWindowTitle(titleOr(caption));
    // The page-range option is offered unless the document has exactly one page; a count of 0
    // still offers it.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, pageCount != 1);
    if (pageCount > 0)
        dialog.setMinMax(1, pageCount);
    if (setup.fromPage > 0) {
        // An end of 0 runs to the last page, or stays at fromPage when that lies beyond the count.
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
    // Pages are kept only when the user chose a range; otherwise both are 0, meaning all.
    const bool range = printer.printRange() == QPrinter::PageRange;
    setup.fromPage = range ? printer.fromPage() : 0;
    setup.toPage = range ? printer.toPage() : 0;
    return true;
}

QString Ui::directory(const QString& caption, const QString& dir, QWidget* owner, const DirectoryOptions& options)
{
    if (uilog::active()) {
        const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
        uilog::write(caption, QString(), MsgIcon::None, MsgOk | MsgCancel,
                     {{QStringLiteral("kind"), QStringLiteral("directory")}, {QStringLiteral("dir"), dir},
                      {QStringLiteral("root"), options.root}, {QStringLiteral("newFolder"), flag(options.newFolder)},
                      {QStringLiteral("showFiles"), flag(options.showFiles)}});
        const auto answer = uilog::nextAnswer();
        return !answer || is(*answer, "cancel") ? QString() : *answer;
    }
    if (!canShow())
        return QString();
    QFileDialog dialog(parentFor(owner), caption, dir);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, !options.showFiles);
    dialog.setOption(QFileDialog::ReadOnly, !options.newFolder);
    // The canonical path resolves links and "..". It is empty for a root that does not exist,
    // which turns the restriction off.
    const QString root = options.root.isEmpty() ? QString() : QFileInfo(options.root).canonicalFilePath();
    const auto inside = [root](const QString& path) {
        if (root.isEmpty())
            return true;
        const QString real = QFileInfo(path).canonicalFilePath();
        // Adding '/' to the prefix keeps "/data2" from counting as inside "/data".
        return real == root || real.startsWith(root.endsWith(u'/') ? root : root + u'/');
    };
    if (!root.isEmpty()) {
        // only our own dialog can be kept below a folder
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (!inside(dir))
            dialog.setDirectory(root);
        // Entering a folder outside the root sends the dialog back to the root.
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog, inside, root](const QString& path) {
            if (!inside(path))
                dialog.setDirectory(root);
        });
    }
    // The lookup finds the button only in Qt's own dialog; otherwise nothing changes.
    if (auto* button = dialog.findChild<QWidget*>(QStringLiteral("newFolderButton")))
        button->setVisible(options.newFolder);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QString chosen = dialog.selectedFiles().value(0);
    // A path that was typed in and lies outside the root is refused with an empty result.
    return inside(chosen) ? chosen : QString();
}

} // namespace kestro
