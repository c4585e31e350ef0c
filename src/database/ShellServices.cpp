/*
 * Keeps the one installed ShellServices pointer. A static default object answers when none is
 * installed. Also gives the base class its icon conversion and its error box.
 */
#include "database/ShellServices.h"
#include "database/CurrentUser.h"
#include "platform/ui/Ui.h"

namespace kestro {

namespace {
ShellServices nullServices;
ShellServices* installed = nullptr;
}

QList<QIcon> ShellServices::imageIcons(ImageListKind kind)
{
    QList<QIcon> icons;
    for (const QPixmap& p : imageList(kind))
        icons << QIcon(p);
    return icons;
}

void ShellServices::AppException(const QString& message)
{
    Ui::message(QStringLiteral("Exception"), message, MsgIcon::Error);
}

ShellServices& shellServices()
{
    // A null pointer selects the default object, so a caller gets a usable reference even before
    // the shell installs one.
    return installed ? *installed : nullServices;
}

void setShellServices(ShellServices* services)
{
    installed = services;
}

TUserState& CurrentUser()
{
    static TUserState user;
    return user;
}

} // namespace kestro
