/*
 * Registers the script methods of TUser. Each wrapper resolves the call's object to a TUser, or
 * fails with the handle table's lookup message. It forwards the arguments and hands back the
 * user's result. Login is registered so that its first argument reaches the wrapper unconverted.
 */
#include "script/api/data/UserMembers.h"

#include "platform/pascal/stdlib/LibraryUtil.h"
#include "script/api/Members.h"
#include "shell/User.h"

namespace kestro::api {

namespace {

TUser* user(const ApiCall& c)
{
    // Any object other than a TUser goes to pascal::lib::fail.
    if (auto* u = qobject_cast<TUser*>(c.object)) return u;
    pascal::lib::fail(QStringLiteral("Exception"), HandleTable::instance().lookupError(c.instance, QStringLiteral("TUser")));
}

void createUser(ApiCall& c)
{
    // The eighth parameter, roleId, is optional. When the script omits it, -1 is used, matching
    // the declared default. The last two arguments are fixed at nullptr and false for every script
    // call.
    const int roleId = c.params.size() > 7 ? c.arg(7).toInt() : -1;
    c.result = Variant(user(c)->Create_user(c.arg(0).toString(), c.arg(1).toString(), c.arg(2).toString(), c.arg(3).toString(),
                                            c.arg(4).toString(), c.arg(5).toBool(), c.arg(6).toBool(), roleId, nullptr, false));
}
void deleteUser(ApiCall& c) { c.result = Variant(user(c)->Delete_user(c.arg(0).toInt())); }
void authenticate(ApiCall& c) { c.result = Variant(user(c)->Authenticate(c.arg(0).toString(), c.arg(1).toString())); }
// the name goes as the script gave it: a whole number logs in by id
void login(ApiCall& c) { c.result = Variant(user(c)->Login(c.arg(0), c.arg(1).toString(), nullptr)); }
void loginShowDialog(ApiCall& c) { c.result = Variant(user(c)->LoginShowDialog()); }
void logout(ApiCall& c) { c.result = Variant(user(c)->Logout()); }
void setPassword(ApiCall& c) { c.result = Variant(user(c)->Set_password(c.arg(0).toString())); }
void checkPassword(ApiCall& c) { c.result = Variant(user(c)->Check_password(c.arg(0).toString())); }
void reload(ApiCall& c) { c.result = Variant(user(c)->Reload()); }
void save(ApiCall& c) { c.result = Variant(user(c)->Save()); }

} // namespace

// The signature strings are the Pascal declarations scripts see. Each one is bound to the wrapper
// after it.
void userMembers(Members& c)
{
    c.method("function Create_user(username, password, email, first_name, last_name: string; is_admin, is_active: boolean; "
             "roleId: integer = -1): boolean",
             createUser);
    c.method("function Delete_user(Id: integer): boolean", deleteUser);
    c.method("function Authenticate(Username, Password: string): boolean", authenticate);
    c.method("function Login(Username, Password: string): boolean", login);
    // Index 0 is Login's Username, so login receives c.arg(0) as a raw Variant.
    c.passUnconverted("Login", 0);
    c.method("function LoginShowDialog: boolean", loginShowDialog);
    c.method("function Logout: boolean", logout);
    c.method("function Set_password(NewPassword: string): boolean", setPassword);
    c.method("function Check_password(Password: string): boolean", checkPassword);
    c.method("function Reload: boolean", reload);
    c.method("function Save: boolean", save);
}

} // namespace kestro::api
