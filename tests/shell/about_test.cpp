// The About box links to the maker's page named in settings.ini, and only
// to a web address.

#include "ShellFixture.h"

#include "shell/AboutBox.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>

using namespace kestro;
using namespace kestro::test;

TEST(AboutBox, LinkComesFromTheSettingAndOnlyForWebAddresses)
{
    // Each case writes one AboutURL line, or none, under [Options]; only the http and https
    // addresses are expected to give a lblLink label.
    struct Case { QByteArray setting; bool link; };
    const Case cases[] = {
        {"AboutURL=https://maker.example/page?a=1&b=2\n", true},
        {"AboutURL=http://maker.example\n", true},
        {"AboutURL=file:///etc/passwd\n", false},
        {"AboutURL=javascript:alert(1)\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        // A fresh ProjectFolder for each case, so each start reads its own settings.ini and the
        // previous start-up is torn down.
        ProjectFolder p;
        p.write("settings.ini", "[Options]\n" + c.setting);
        Startup& s = p.start();
        AboutBox box(s.mainWindow());
        auto* link = box.findChild<QLabel*>("lblLink");
        EXPECT_EQ(link != nullptr, c.link);
        if (link) {
            EXPECT_TRUE(link->openExternalLinks());
            // The label must hold the escaped page, so for the first case the '&' between the
            // query parameters appears as "&amp;".
            EXPECT_TRUE(link->text().contains(AboutBox::makerPage().toHtmlEscaped()));
        }
    }
}

TEST(AboutBox, ShowsTheVersion)
{
    ProjectFolder p;
    Startup& s = p.start();
    AboutBox box(s.mainWindow());
    auto* version = box.findChild<QLabel*>("lblVersion");
    ASSERT_NE(version, nullptr);
    // Only the "Version major.minor" prefix is checked, so any further parts of the number still
    // match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Version \\d+\\.\\d+")).match(version->text()).hasMatch())
        << version->text().toStdString();
}
