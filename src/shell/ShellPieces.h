#pragma once
// The pieces that start-up calls and that later layers supply: the script
// host (which lives above the shell), users and login, report functions,
// the picture container, the MySQL connection dialog and the fixed dialog
// windows. Each is a plain hook; an empty hook makes its step do nothing,
// except where doing nothing would be unsafe (noted at the hook).

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace kestro {

enum class FixedWindow;

// An error that knows the name of its class, as the script host's errors do
// ("EDivByZero", "Exception", ...). Other exceptions are named "Exception".
class NamedError : public std::exception {
public:
    virtual QString className() const = 0;
    virtual QString message() const = 0;
};

// How the login of the users and roles piece answers.
struct LoginPiece {
    // True when an administrator exists (one is created otherwise).
    std::function<bool()> CheckAdminUser;
    std::function<void()> CheckGroupsExists;
    // False when the login was refused or cancelled.
    std::function<bool()> LoginShowDialog;
    std::function<bool()> isAdmin;
    std::function<void()> ApplyRolesForms;

    bool available() const { return bool(LoginShowDialog); }
};

// The result of the MySQL connection dialog.
enum class ConnectResult { Connected, Closed };

struct ShellPieces {
    // The project script's main block; raises on a script error.
    std::function<void()> RunScript;
    LoginPiece login;
    std::function<void()> RegisterReportFunctions;
    // Loads the project pictures of graphics.dll (path given).
    std::function<void(const QString&)> LoadPictures;
    // Stands in for the connection dialog: Connected or Closed (no
    // connection); raises when connecting fails. Empty: the dialog.
    std::function<ConnectResult()> ConnectMySQL;
    // Creates one of the fixed windows that the shell does not make itself
    // (owned by the caller); null when the piece that provides it is missing.
    std::function<QWidget*(FixedWindow)> CreateFixedWindow;
};

// The one set of pieces; the layers that supply a piece fill it in before
// start-up.
ShellPieces& shellPieces();

} // namespace kestro
