// A script opens the report designer on the main window's report: modal,
// in the folders the designer settings name, and the script goes on after
// it is closed.

#include "../../HostFixture.h"

#include "platform/report/Export.h"
#include "platform/report/Report.h"
#include "platform/report_designer/ReportDesigner.h"
#include "shell/DesignerInstall.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// Checks that a script's DesignReport call opens the report designer as a modal window, starts it
// in the folder the script set through OpenDir, and lets the script go on once the window closes.
// A 10 ms timer runs inside the designer's modal loop. It finds the designer window, records what
// the test needs, and closes it, so the script call can return its note.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Test" Width="400" Height="300" ScriptEnabled="True"/>
</main>
)";

const char* kScript = R"(
procedure Design(const Dir: string);
begin
  frmMain.frxDesigner.OpenDir := Dir;
  frmMain.frxReport.DesignReport;
  Note('back');
end;

begin
end.
)";

class ScriptDesignReport : public ScriptApiTest {
protected:
    ScriptDesignReport() : ScriptApiTest(kForms, kScript) {}
    // Clears the designer hook that installReportDesigner sets, so the next test starts without
    // it.
    void TearDown() override { report::setDesignerHook({}); }
};

TEST_F(ScriptDesignReport, OpensTheDesignerModallyAndReturns)
{
    installReportDesigner();
    QString openDir;
    bool wasModal = false;
    QTimer poll;
    poll.setInterval(10);
    // The first tick that finds the designer stops the timer, so the window is inspected and
    // closed once only.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* w = qobject_cast<report::design::DesignerWindow*>(QApplication::activeModalWidget());
        if (!w) return;
        poll.stop();
        wasModal = w->isModal();
        openDir = w->options().openDir;
        w->close();
    });
    poll.start();
    // The call returns "back" only if the script ran past DesignReport after the timer closed the
    // window.
    EXPECT_EQ(call(QStringLiteral("Design"), {Variant(p.dir + QStringLiteral("Designs"))}), QStringLiteral("back"));
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(openDir, p.dir + QStringLiteral("Designs"));
    // No message box may have appeared, since any error would show up as one.
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

} // namespace
