/*
 * Keeps the logged mode's process-wide state: the log file path and the list of answers, read from
 * KESTRO_UI_LOG and KESTRO_UI_ANSWERS the first time any function asks for the state. write()
 * builds one JSON object per box, escaping strings itself, and appends it as a line to that file.
 * nextAnswer() hands out the answers in order by advancing a cursor that is never rewound.
 * configure() swaps in a test file and list, or with an empty file drops them and reads the
 * environment again.
 */
#include "platform/ui/UiLog.h"

#include <QFile>
#include <QtGlobal>

namespace kestro::uilog {

namespace {

// `next` indexes the first answer not yet handed out; `loaded` false means the next state() call
// reads the environment again.
struct State {
    bool loaded = false;
    QString logFile;
    QStringList answers;
    int next = 0;
};

State& state()
{
    static State s;
    // Runs on the first call and again after configure() clears `loaded`.
    if (!s.loaded) {
        s.loaded = true;
        s.logFile = qEnvironmentVariable("KESTRO_UI_LOG");
        s.answers.clear();
        const QString list = qEnvironmentVariable("KESTRO_UI_ANSWERS");
        // Splitting an empty string would give one empty answer, so an unset or empty variable
        // gives none; entries are trimmed, so "yes, no" gives "yes" and "no".
        if (!list.isEmpty())
            for (const QString& a : list.split(u','))
                s.answers << a.trimmed();
        s.next = 0;
    }
    return s;
}

QString jsonString(const QString& s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

} // namespace

bool active()
{
    return !state().logFile.isEmpty();
}

void configure(const QString& logFile, const QStringList& answers)
{
    State& s = state();
    if (logFile.isEmpty()) {
        // Clearing `loaded` and calling state() re-reads both variables, discarding the test file,
        // the answers and the cursor.
        s.loaded = false;
        state();
        return;
    }
    s.logFile = logFile;
    s.answers = answers;
    s.next = 0;
}

const std::vector<std::pair<MsgButton, const char*>>& buttonNames()
{
    // Yes comes before No and OK before Cancel, and both the log's "buttons" array and the shown
    // box follow this order.
    static const std::vector<std::pair<MsgButton, const char*>> names = {
        {MsgYes, "yes"}, {MsgNo, "no"}, {MsgOk, "ok"}, {MsgCancel, "cancel"}, {MsgAbort, "abort"},
        {MsgRetry, "retry"}, {MsgIgnore, "ignore"}, {MsgTryAgain, "tryagain"}, {MsgContinue, "continue"},
        {MsgAll, "all"}, {MsgNoToAll, "notoall"},
        {MsgYesToAll, "yestoall"}, {MsgHelp, "help"},
    };
    return names;
}

QString iconName(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QStringLiteral("information");
    case MsgIcon::Warning: return QStringLiteral("warning");
    case MsgIcon::Error: return QStringLiteral("error");
    case MsgIcon::Question: return QStringLiteral("question");
    case MsgIcon::None: break;
    }
    return QStringLiteral("none");
}

void write(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
           const std::vector<std::pair<QString, QString>>& extra)
{
    QString line = QStringLiteral("{\"caption\":%1,\"text\":%2,\"icon\":%3,\"buttons\":[")
                       .arg(jsonString(caption), jsonString(text), jsonString(iconName(icon)));
    bool first = true;
    // Only bits listed in the table are written, so MsgTimedOut or an unknown bit never appears in
    // "buttons".
    for (const auto& [button, name] : buttonNames()) {
        if (!(buttons & button))
            continue;
        if (!first)
            line += u',';
        line += jsonString(QLatin1String(name));
        first = false;
    }
    line += u']';
    // Every extra value is written as a JSON string, in the order given.
    for (const auto& [key, value] : extra)
        line += u',' + jsonString(key) + u':' + jsonString(value);
    line += QStringLiteral("}\n");

    // Opened per line so that a crash loses nothing and other processes may append too.
    QFile file(state().logFile);
    // On failure the line is lost after a warning; the caller gets no error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning("Ui log %s: %s", qPrintable(state().logFile), qPrintable(file.errorString()));
        return;
    }
    file.write(line.toUtf8());
}

std::optional<QString> nextAnswer()
{
    State& s = state();
    // Once the list is used up, every later call returns nothing.
    if (s.next >= s.answers.size())
        return std::nullopt;
    return s.answers[s.next++];
}

} // namespace kestro::uilog
