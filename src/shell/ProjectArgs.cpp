/*
 * Turns the program's arguments into a project folder, a debug flag and the remaining arguments,
 * or into a help request or an error message. usageText gives the matching help text.
 */
#include "shell/ProjectArgs.h"

#include <QDir>
#include <QFileInfo>

namespace kestro {

ProjectArgs parseProjectArgs(const QStringList& args, const QString& exeDir)
{
    ProjectArgs out;
    QString dir = exeDir;
    // Index 0 is the program name. A later --project replaces an earlier one.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Help ends parsing at once, before the folder is checked, so it works even with a bad
        // folder.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out.help = true;
            return out;
        }
        if (a == QLatin1String("--project")) {
            if (i + 1 >= args.size()) {
                out.error = QStringLiteral("--project needs a folder");
                return out;
            }
            dir = args[++i];
        } else if (a.startsWith(QLatin1String("--project="))) {
            // Skips the 10 characters of "--project=", so "--project=/data/app" gives "/data/app".
            dir = a.mid(10);
        } else {
            out.rest << a;
        }
    }
    const QFileInfo fi(dir);
    if (!fi.isDir()) {
        out.error = QStringLiteral("The project folder does not exist: %1").arg(dir);
        return out;
    }
    out.projectDir = QDir::cleanPath(fi.absoluteFilePath()) + QLatin1Char('/');
    // Only the first remaining argument counts: {"kestro", "--project", "p", "/debug"} leaves rest
    // {"/debug"} and sets debug.
    out.debug = !out.rest.isEmpty() && out.rest.first() == QLatin1String("/debug");
    return out;
}

QString usageText()
{
    return QStringLiteral(
        "Usage: kestro [--project DIR] [/debug]\n"
        "Runs the database application whose project files (forms.xml, tables.ini,\n"
        "settings.ini, Script/, Report/) lie in DIR, or in the folder of kestro itself.\n"
        "\n"
        "  --project DIR   the project folder\n"
        "  /debug          started by the builder to test the project (first argument)\n"
        "  -h, --help      print this text and stop\n");
}

} // namespace kestro
