#pragma once
// The command line of kestro: "--project DIR" is taken out first; "/debug"
// then counts only as the first remaining argument, in exact case.

#include <QString>
#include <QStringList>

namespace kestro {

struct ProjectArgs {
    QString projectDir;   // absolute, ending in "/"
    bool debug = false;   // started by the builder to test the project
    QStringList rest;     // remaining arguments, program name excluded
    QString error;        // non-empty when the command line is unusable
    bool help = false;    // "--help" or "-h": print the usage and stop
};

// What "--help" prints.
QString usageText();

// `args` includes the program name at index 0; `exeDir` is the executable's folder.
ProjectArgs parseProjectArgs(const QStringList& args, const QString& exeDir);

} // namespace kestro
