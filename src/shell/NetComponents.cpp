/*
 * Builds the main window's HTTP client and its TLS handler as named direct children, and pushes
 * the current settings into them and into the network exchange limits. createNetComponents has to
 * run before applyNetSettings can reach the client, and mainHttpClient finds it again by its
 * object name.
 */
#include "shell/NetComponents.h"

#include "database/Settings.h"
#include "platform/net/ExchangeLimits.h"
#include "platform/net/HttpComponents.h"
#include "shell/ShellGlobals.h"
#include "shell/TfrmMainKestro.h"

#include <QDir>

namespace kestro {

void createNetComponents(QWidget* mainWindow)
{
    // The named client shows that an earlier call already ran, so a second call adds nothing.
    if (mainWindow->findChild<TIdHTTP*>(QStringLiteral("IdHTTP"), Qt::FindDirectChildrenOnly)) return;
    auto* tls = new TIdSSLIOHandlerSocketOpenSSL(mainWindow);
    tls->setObjectName(QStringLiteral("IdSSLIOHandlerSocketOpenSSL"));
    auto* http = new TIdHTTP(mainWindow);
    http->setObjectName(QStringLiteral("IdHTTP"));
    http->setIOHandler(tls);
    http->HandleRedirects = true;
    http->AllowCookies = true;
    http->request()->AcceptCharSet = QStringLiteral("UTF-8");
    applyNetSettings();
}

void applyNetSettings()
{
    const QList<qint64> limits = ReadLimits({Limit::NetTime, Limit::NetMemory, Limit::NetFile});
    // The limits come back in the order they were asked for: time, memory, file.
    net::setExchangeLimits({limits[0], limits[1], limits[2], LimitPlace(Limit::NetTime), LimitPlace(Limit::NetMemory),
                            LimitPlace(Limit::NetFile)});
    TIdHTTP* http = mainHttpClient();
    if (!http) return;
    const NetSettings s = ReadNetSettings();
    http->request()->Accept = s.accept;
    http->request()->UserAgent = s.userAgent;
    // a relative path counts from the project folder
    TIdSSLIOHandlerSocketOpenSSL::setConfiguredCaFile(
        s.caFile.isEmpty() ? QString() : QDir(ProgramSettingsDir()).absoluteFilePath(s.caFile));
}

TIdHTTP* mainHttpClient()
{
    return frmMainKestro ? frmMainKestro->findChild<TIdHTTP*>(QStringLiteral("IdHTTP"), Qt::FindDirectChildrenOnly)
                         : nullptr;
}

} // namespace kestro
