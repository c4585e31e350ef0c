/*
 * Answers every message box and every file, input, print and folder dialog along one of three
 * paths, checked in this order. While the ui log is active, the dialog is written with
 * uilog::write and the next scripted answer from uilog::nextAnswer decides the result. With no
 * UiScreen given to setUiScreen, a warning is printed and the answer of a box closed at once is
 * returned; otherwise the call goes to the screen. Logged answers are words compared without case,
 * such as ok, cancel or a button's name, or, for file and print dialogs, a path or key=value
 * changes.
 */
#include "platform/ui/Ui.h"
#include "platform/ui/UiLog.h"
#include "platform/ui/UiScreen.h"
#include "platform/ui/Printing.h"
#include "platform/ui/AppTitle.h"
#include "platform/ui/SaveDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kestro {

namespace {

// Set by setUiScreen; null in a program without windows.
UiScreen* g_screen = nullptr;

// A program without the screen (a console tool) shows nothing: the box
// answers as if closed at once.
template <typename T>
T notShown(T answer)
{
    qWarning("Ui: this program shows no windows, dialog not shown");
    return answer;
}

// Keeps the wanted button only when the box has it, else takes the first of Ok, Yes and Retry
// present, else the first present in the log's name table; Ok when none match. Example: Yes|No
// with no wish gives Yes.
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

// Returns MsgNone for a word that names no button, compared without case.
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

// No answer left and cancel both give an empty name, as a cancelled dialog does; any other answer
// is the chosen path as it stands.
QString loggedFileDialog(const char* kind, const QString& caption, const QString& dir, const QString& filter)
{
    uilog::write(caption, QString(), MsgIcon::None, MsgOk | MsgCancel,
                 {{QStringLiteral("kind"), QLatin1String(kind)}, {QStringLiteral("dir"), dir},
                  {QStringLiteral("filter"), filter}});
    const auto answer = uilog::nextAnswer();
    if (!answer || is(*answer, "cancel"))
        return QString();
    return *answer;
}

QString pagesText(const PrintSetup& s)
{
    // Both bounds 0 are logged as all; otherwise a from below 1 shows as 1, so fromPage 0 and
    // toPage 5 give 1-5.
    if (s.fromPage <= 0 && s.toPage <= 0)
        return QStringLiteral("all");
    return QStringLiteral("%1-%2").arg(qMax(1, s.fromPage)).arg(s.toPage);
}

// "N", "N-M" or "all"; false when it is none of them.
bool readPages(const QString& text, PrintSetup& s)
{
    if (is(text, "all")) {
        s.fromPage = s.toPage = 0;
        return true;
    }
    const QStringList parts = text.split(u'-');
    // ok2 starts true for a single number, which then stands for both bounds: 4 gives 4-4 and 2-5
    // gives 2 to 5, while 5-2, 0 and 1-2-3 are refused and leave the setup unchanged.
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
    // Empty pieces are skipped, so a trailing ; is harmless. Example: printer=Office;copies=2 sets
    // the printer, clears any output file and sets 2 copies.
    for (const QString& change : answer.split(u';', Qt::SkipEmptyParts)) {
        const QString key = change.section(u'=', 0, 0).trimmed();
        // Everything after the first = is the value, so a path holding = stays whole.
        const QString value = change.section(u'=', 1).trimmed();
        bool ok = true;
        if (is(key, "printer")) {
            // A printer and an output file exclude each other: naming one clears the other.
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
        // A change not understood is warned about and skipped; the other changes still apply.
        if (!ok)
            qWarning("Ui: print dialog answer \"%s\" not understood", qPrintable(change));
    }
    return s;
}

} // namespace

void setUiScreen(UiScreen* screen)
{
    g_screen = screen;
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
    // CR LF pairs are replaced before lone CRs, so each pair becomes one line break, not two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

QString applicationTitle() { return QStringLiteral("Kestro"); }

QString Ui::dialogFilter(const QString& filter)
{
    if (!filter.contains(u'|'))
        return filter;
    // A label that shows patterns of its own ("PDF files (*.pdf)") keeps its
    // words; the dialog shows the patterns it really filters by, once.
    static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    // Labels and patterns alternate; a label left at the end without patterns is dropped. Example:
    // PDF files (*.pdf)|*.pdf;*.PDF becomes PDF files (*.pdf *.PDF).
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
    // Only the first entry counts: its patterns are those in the trailing parentheses, or the
    // whole entry when it has none.
    const QString entry = Ui::dialogFilter(filter).section(QStringLiteral(";;"), 0, 0);
    const QRegularExpressionMatch m = patternsPart.match(entry);
    const QStringList patterns = (m.hasMatch() ? m.captured(1) : entry).split(u' ', Qt::SkipEmptyParts);
    const QString name = QFileInfo(fileName).fileName();
    // An empty name, or a path with no file name after its last separator, is returned as it
    // stands.
    if (fileName.isEmpty() || name.isEmpty())
        return fileName;
    for (const QString& p : patterns)
        if (QDir::match(p, name))
            return fileName;
    // A plain pattern is *. followed by no wildcard, so * and *.* are skipped. Example: invoice
    // with PDF files|*.pdf gives invoice.pdf, while invoice.pdf matches and is kept.
    for (const QString& p : patterns)
        if (p.startsWith(QLatin1String("*.")) && p.size() > 2 && !p.mid(2).contains(u'*') && !p.mid(2).contains(u'?'))
            return fileName + p.mid(1);
    return fileName;
}

MsgButton Ui::message(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                      QWidget* owner, MsgButton defaultButton, int timeoutMs, bool foreground)
{
    // MsgTimedOut only reports a timeout and is not offered as a button; a box left with no button
    // gets Ok.
    buttons &= ~MsgButtons(MsgTimedOut);
    if (buttons == MsgNone)
        buttons = MsgOk;
    const MsgButton def = chooseDefault(buttons, defaultButton);
    if (uilog::active()) {
        std::vector<std::pair<QString, QString>> extra;
        // True when more than one bit is set, so the default is logged only for a box with a
        // choice.
        if (buttons & (buttons - 1))
            extra.emplace_back(QStringLiteral("default"), buttonName(def));
        if (timeoutMs > 0)
            extra.emplace_back(QStringLiteral("timeout"), QString::number(timeoutMs));
        if (foreground)
            extra.emplace_back(QStringLiteral("foreground"), QStringLiteral("true"));
        uilog::write(caption, text, icon, buttons, extra);
        if (const auto answer = uilog::nextAnswer()) {
            // timeout counts as an answer only for a box that has a timeout. An answer naming no
            // button of this box is warned about, and it gives the default, as a missing answer
            // does.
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
    if (!g_screen)
        return notShown(def);
    return g_screen->message(caption, text, icon, buttons, owner, def, timeoutMs, foreground);
}

bool Ui::inputQuery(const QString& caption, const QString& prompt, QString& value, QWidget* owner,
                    bool password)
{
    if (uilog::active()) {
        uilog::write(caption, prompt, MsgIcon::None, MsgOk | MsgCancel,
                     {{QStringLiteral("kind"), password ? QStringLiteral("password") : QStringLiteral("input")}});
        const auto answer = uilog::nextAnswer();
        // No answer left, or ok, keeps value as given; any other word but cancel becomes the new
        // value.
        if (!answer || is(*answer, "ok"))
            return true;
        if (is(*answer, "cancel"))
            return false;
        value = *answer;
        return true;
    }
    if (!g_screen)
        return notShown(false);
    return g_screen->inputQuery(caption, prompt, value, owner, password);
}

QString Ui::openFileName(const QString& caption, const QString& dir, const QString& filter, QWidget* owner)
{
    if (uilog::active())
        return loggedFileDialog("open", caption, dir, filter);
    if (!g_screen)
        return notShown(QString());
    return g_screen->openFileName(caption, dir, filter, owner);
}

QStringList Ui::openFileNames(const QString& caption, const QString& dir, const QString& filter, QWidget* owner)
{
    if (uilog::active()) {
        const QString answer = loggedFileDialog("openmany", caption, dir, filter);
        return answer.isEmpty() ? QStringList() : answer.split(u';', Qt::SkipEmptyParts);
    }
    if (!g_screen)
        return notShown(QStringList());
    return g_screen->openFileNames(caption, dir, filter, owner);
}

QString Ui::saveFileName(const QString& caption, const QString& dir, const QString& filter, QWidget* owner)
{
    if (uilog::active())
        return loggedFileDialog("save", caption, dir, filter);
    if (!g_screen)
        return notShown(QString());
    return g_screen->saveFileName(caption, dir, filter, owner);
}

QString saveFileNameWithExtension(const QString& caption, const QString& dir, const QString& filter, QWidget* owner)
{
    // The logged answer gets the filter's extension too, so a test sees the name the screen path
    // would give; a cancel stays empty.
    if (uilog::active())
        return withFilterExtension(loggedFileDialog("save", caption, dir, filter), filter);
    if (!g_screen)
        return notShown(QString());
    QString selected;
    // selected receives the filter entry the user picked, so the added extension follows that
    // entry; without one the whole filter is used.
    const QString chosen = g_screen->saveFileName(caption, dir, filter, owner, &selected);
    return withFilterExtension(chosen, selected.isEmpty() ? filter : selected);
}

bool Ui::printDialog(const QString& caption, PrintSetup& setup, int pageCount, QWidget* owner)
{
    if (uilog::active()) {
        uilog::write(caption, QString(), MsgIcon::None, MsgOk | MsgCancel,
                     {{QStringLiteral("kind"), QStringLiteral("print")},
                      {QStringLiteral("printer"), setup.printer},
                      {QStringLiteral("copies"), QString::number(setup.copies)},
                      {QStringLiteral("pages"), pagesText(setup)},
                      {QStringLiteral("file"), setup.outputFile}});
        const auto answer = uilog::nextAnswer();
        // No answer left, or ok, accepts the setup as proposed; anything else is read as key=value
        // changes.
        if (answer && is(*answer, "cancel"))
            return false;
        if (answer && !is(*answer, "ok"))
            setup = readPrintAnswer(*answer, setup);
        return true;
    }
    if (!g_screen)
        return notShown(false);
    return g_screen->printDialog(caption, setup, pageCount, owner);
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
    if (!g_screen)
        return notShown(QString());
    return g_screen->directory(caption, dir, owner, options);
}

} // namespace kestro
