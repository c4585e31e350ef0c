/*
 * Builds a dialog with the program's name, its compiled-in version, an optional link read from the
 * settings file when the box is constructed, and an OK button that accepts it.
 */
#include "shell/AboutBox.h"

#include "database/Settings.h"
#include "platform/files/IniDocument.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace kestro {

QString AboutBox::makerPage()
{
    IniDocument ini;
    ini.load(SettingsFile());
    return ini.readString(QStringLiteral("Options"), QStringLiteral("AboutURL"));
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QStringLiteral("<b>Kestro</b>"), this);
    name->setObjectName(QStringLiteral("lblName"));
    layout->addWidget(name);
    auto* version = new QLabel(QStringLiteral("Version " KESTRO_VERSION), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    layout->addWidget(version);
    const QString page = makerPage();
    // Only web addresses become a link; anything else is shown as text.
    const QUrl url(page);
    // An empty or missing setting gives an invalid URL and so no link, and a valid address with
    // any other scheme is refused too.
    if (url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https")) {
        // The href takes the fully encoded form, so a quote in the setting cannot end the
        // attribute, while the visible text is the setting itself, HTML-escaped.
        auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString(QUrl::FullyEncoded),
                                                                            page.toHtmlEscaped()),
                                this);
        link->setObjectName(QStringLiteral("lblLink"));
        link->setOpenExternalLinks(true);
        layout->addWidget(link);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace kestro
