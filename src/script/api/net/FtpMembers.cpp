// The FTP client's script members. Local names go through the script path
// rules; remote names are the server's, refused when they hold a line break.

#include "script/api/net/NetClients.h"

#include "script/api/net/FtpComponent.h"
#include "script/api/files/ScriptPath.h"
#include "script/api/net/ComponentMembers.h"

namespace kestro::api {

namespace {

using namespace component;

// Checks the instance, then throws NetError "Not connected" before Connect; called inside
// transfer, so that becomes a script network error.
net::FtpConnection& ftp(ApiCall& c) { return self<TIdFTP>(c)->connection(); }

QString local(ApiCall& c, int i)
{
    // Either no result or an empty path from localPath is refused, and the message quotes the
    // argument as the script gave it.
    const std::optional<QString> path = localPath(text(c, i));
    if (!path || path->isEmpty()) fail(QStringLiteral("Cannot open file \"%1\". The path is not valid").arg(text(c, i)));
    return *path;
}

void connect(ApiCall& c) { transfer([&] { self<TIdFTP>(c)->connectToServer(); }); }
// Disconnect only drops the connection, so it raises nothing.
void disconnect(ApiCall& c) { self<TIdFTP>(c)->disconnectFromServer(); }
void connected(ApiCall& c) { c.result = Variant(self<TIdFTP>(c)->connected()); }
void changeDir(ApiCall& c) { transfer([&] { ftp(c).changeDir(text(c, 0)); }); }
// An omitted ADestFile arrives as an empty string, because text() returns one for a missing
// argument.
void put(ApiCall& c) { transfer([&] { ftp(c).put(local(c, 0), text(c, 1)); }); }
void get(ApiCall& c)
{
    // ACanOverwrite is false when the script omits it.
    const bool overwrite = c.params.size() > 2 && c.arg(2).toBool();
    // The local path is resolved inside transfer, so a refused path and a network error both reach
    // the script as errors.
    transfer([&] { ftp(c).get(text(c, 0), local(c, 1), overwrite); });
}
void remove(ApiCall& c) { transfer([&] { ftp(c).remove(text(c, 0)); }); }
void makeDir(ApiCall& c) { transfer([&] { ftp(c).makeDir(text(c, 0)); }); }
void noop(ApiCall& c) { transfer([&] { ftp(c).noop(); }); }
void removeDir(ApiCall& c) { transfer([&] { ftp(c).removeDir(text(c, 0)); }); }
void rename(ApiCall& c) { transfer([&] { ftp(c).rename(text(c, 0), text(c, 1)); }); }
void size(ApiCall& c) { transfer([&] { c.result = Variant(ftp(c).size(text(c, 0))); }); }

} // namespace

// Each script signature is bound to its handler; the script's Delete maps to remove.
void ftpMembers(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", create<TIdFTP>);
    c.method("procedure Free", freeObject);
    c.method("procedure Connect", connect);
    c.method("procedure Disconnect", disconnect);
    c.method("procedure ChangeDir(const ADirName: string)", changeDir);
    c.method("function Connected: boolean", connected);
    c.method("procedure Put(const ASourceFile: string; const ADestFile: string = '')", put);
    c.method("procedure Get(const ASourceFile, ADestFile: string; const ACanOverwrite: Boolean = False)", get);
    c.method("procedure Delete(const AFilename: string)", remove);
    c.method("procedure MakeDir(const ADirName: string)", makeDir);
    c.method("procedure Noop", noop);
    c.method("procedure RemoveDir(const ADirName: string)", removeDir);
    c.method("procedure Rename(const ASourceFile, ADestFile: string)", rename);
    c.method("function Size(const AFileName: String): Int64", size);
}

} // namespace kestro::api
