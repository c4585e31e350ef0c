#include "database/ShellServices.h"
#include "database/CurrentUser.h"

namespace kestro {

namespace {
ShellServices nullServices;
ShellServices* installed = nullptr;
}

ShellServices& shellServices()
{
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
