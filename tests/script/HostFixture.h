#pragma once
// A project folder whose start-up runs its script through the script host,
// and a test fixture that starts one and calls its script procedures.

#include "shell/ShellFixture.h"

#include "script/TScript.h"
#include "shell/ShellGlobals.h"
#include "shell/actions/Actions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QWidget>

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

// A project of one form, the main window, that runs its script.
inline const char* kMainWindowOnly = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Main" Width="400" Height="300" ScriptEnabled="True"/>
</main>
)";

// Comes before the script of every ScriptApiTest: procedures note their findings,
// Report hands them over as one text and forgets them.
inline const char* kNotes = R"(
var L: TStringList;

procedure Note(const S: string);
begin
  if L = nil then L := TStringList.Create;
  L.Add(S);
end;

function Report: string;
begin
  Result := '';
  if L = nil then Exit;
  Result := Trim(L.Text);
  L.Clear;
end;
)";

// A project started with the test class's forms and script, without a box,
// its main window shown; call() runs a procedure and returns what it noted.
// Files the project needs besides go into `p` in the test class's
// constructor; what needs the running project goes into started().
class ScriptApiTest : public ::testing::Test {
protected:
    ScriptApiTest(const char* forms, const char* script) : forms_(forms), script_(script) {}

    void SetUp() override
    {
        p.write("forms.xml", forms_);
        p.script(QString::fromUtf8(kNotes) + QString::fromUtf8(script_));
        installActions();
        Startup& s = p.start();
        ASSERT_EQ(s.end(), InitEnd::Completed) << p.boxDump();
        ASSERT_TRUE(p.boxes().isEmpty()) << p.boxDump();
        main = s.mainWindow();
        main->show();
        host = scriptHost();
        ASSERT_NE(host, nullptr);
        started();
    }
    virtual void started() {}

    Variant run(const QString& name, const VariantArray& args = {}) { return host->CallFunction(name, args); }
    // Runs a procedure and returns what it noted, a line a note.
    QString call(const QString& name, const VariantArray& args = {})
    {
        run(name, args);
        return run(QStringLiteral("Report")).toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    template <class T> T* child(const char* name) { return main->findChild<T*>(QString::fromLatin1(name)); }

    ScriptProject p;
    QWidget* main = nullptr;
    TScript* host = nullptr;

private:
    const char* forms_;
    const char* script_;
};

} // namespace kestro::test
