#pragma once
// A project folder whose start-up runs its script through the script host.

#include "shell/ShellFixture.h"

#include "script/TScript.h"
#include "shell/ShellGlobals.h"

#include <QFile>

namespace kestro::test {

class ScriptProject : public ProjectFolder {
public:
    ScriptProject() { installScriptHost(); }

    // RunScript once more as in a test run started by the builder: the
    // builder channel itself (one per machine) is the shell's to test.
    void rerunAsTestRun()
    {
        struct Restore { ~Restore() { DebugRun = false; } } restore;
        DebugRun = true;
        scriptHost()->RunScript();
    }

    void script(const QString& text) { write("Script/script.pas", text.toUtf8()); }
    // A file the script writes, read back; empty when missing.
    QString output(const QString& name = QStringLiteral("out.txt")) const
    {
        QFile f(dir + name);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    // Every box as one line, for failure messages.
    std::string boxDump() const
    {
        std::string out;
        for (const Box& b : boxes()) out += (b.caption + " | " + b.text + "\n").toStdString();
        return out;
    }
    // The path the script saves its findings to, as a Pascal literal.
    QString outPath(const QString& name = QStringLiteral("out.txt")) const { return u'\'' + dir + name + u'\''; }
};

} // namespace kestro::test
