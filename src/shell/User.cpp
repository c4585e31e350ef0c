/*
 * TUser is the shell's single current-user object, reached through current(), and it works on the
 * _user and _role tables. Role, admin flag, enabled state and login options live in the shared
 * CurrentUser() state, while id, names and dates are fields of its own. Every method builds SQL
 * text with quoted identifiers and literals, runs it through OpenSql or ExecSql, and reports a
 * failure with a message box and a false return. Login verifies a password against the stored
 * hash, loads the row and upgrades legacy hashes, and Logout clears it all again. Create_user,
 * Edit_user and Delete_user first demand an admin, and CheckAdminUser makes a first admin when the
 * table has none.
 */
#include "shell/User.h"

#include "database/CurrentUser.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Settings.h"
#include "database/ShellServices.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "database/TablesIni.h"
#include "platform/ui/AppTitle.h"
#include "platform/core/DateTime.h"
#include "platform/files/IniDocument.h"
#include "platform/ui/Ui.h"
#include "platform/sql/ResultSet.h"
#include "shell/LoginDialog.h"
#include "shell/ShellPieces.h"
#include "shell/UserPassword.h"

#include <QDir>
#include <QSet>

namespace kestro {

namespace {

// Used for both the first admin's name and password whenever settings.ini gives no value for the
// key asked for.
const QString kDefaultFirstAdmin = QStringLiteral("qorvu");

// setUsername throws this error; what() returns the UTF-8 copy held in bytes_, which lives as long
// as the object, so the pointer stays valid.
class UserError : public NamedError {
public:
    // bytes_ is built from m_ after the move, which works because m_ is declared before bytes_;
    // swapping the two declarations would encode an empty string.
    explicit UserError(QString m) : m_(std::move(m)), bytes_(m_.toUtf8()) {}
    QString className() const override { return QStringLiteral("Exception"); }
    QString message() const override { return m_; }
    const char* what() const noexcept override { return bytes_.constData(); }

private:
    QString m_;
    QByteArray bytes_;
};

// No owner window and no icon, only the application title, unlike showError, which takes an owner.
void showPlain(const QString& text) { Ui::message(applicationTitle(), text, MsgIcon::None, MsgOk); }

void showError(const QString& text, QWidget* owner)
{
    Ui::message(QStringLiteral("Error"), text, MsgIcon::Error, MsgOk, owner);
}

// Helpers for building SQL text: N turns an empty string into NULL, so empty email or names are
// stored as NULL rather than as '', and roleValue turns -1, meaning no role, into NULL.
QString Q(const QString& name) { return QuoteIdentifier(name); }
QString S(const QString& text) { return QuotedSqlString(text); }
QString N(const QString& text) { return text.isEmpty() ? QStringLiteral("NULL") : S(text); }
QString bit(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
QString roleValue(int roleId) { return roleId == -1 ? QStringLiteral("NULL") : QString::number(roleId); }

// The time expression is evaluated by the database itself, so date_joined and last_login follow
// the server's clock in the active dialect.
QString nowExpression()
{
    return currentDialect().now();
}

// "1"/"True" is True; anything else, NULL included, is False.
bool flagOf(const Variant& v)
{
    // The comparison is exact, so "true" or "TRUE" reads as False.
    if (v.isNullOrEmpty())
        return false;
    const QString t = v.toString();
    return t == QStringLiteral("1") || t == QStringLiteral("True");
}

// A NULL column reads as an empty QString, so callers cannot tell NULL from an empty text.
QString textOf(const sql::ResultSet& r, int column) { return r.isNull(column) ? QString() : r.value(column).toString(); }

// loadRow and Login read these columns by index (0 id, 1 username, 2 password, 8 id__role, 9
// date_joined), so reordering them breaks both.
const QString kLoginColumns = QStringLiteral(
    "SELECT id, username, password, email, first_name, last_name, is_admin, is_active, id__role, date_joined FROM ");

// Reads settings.ini again on each call; a missing key or an empty value gives the default.
QString settingOrDefault(const QString& key)
{
    IniDocument ini;
    ini.load(SettingsFile());
    const QString v = ini.readString(QStringLiteral("Options"), key);
    return v.isEmpty() ? kDefaultFirstAdmin : v;
}

} // namespace

// Clearing in the constructor makes the shared CurrentUser state start from its defaults before
// the first use.
TUser::TUser() { reset(); }

// A function-local static, so there is one instance, made on the first call.
TUser& TUser::current()
{
    static TUser user;
    return user;
}

// Resets the shared state (Enabled, Role, flags, input method) to the defaults of TUserState, then
// lets Logout clear the object's own fields.
void TUser::reset()
{
    CurrentUser() = TUserState{};
    _FirstAdminCreated = false;
    Logout();
}

bool TUser::Enabled() const { return CurrentUser().Enabled; }
void TUser::setEnabled(bool v) { CurrentUser().Enabled = v; }
QString TUser::Role() const { return CurrentUser().Role; }
bool TUser::is_admin() const { return CurrentUser().is_admin; }
void TUser::setis_admin(bool v) { CurrentUser().is_admin = v; }
bool TUser::AllowEmptyPassword() const { return CurrentUser().AllowEmptyPassword; }

// Any value other than miuTextField maps to miuDropDownList.
TUser::TMethodInputUsername TUser::MethodInputUsername() const
{
    return CurrentUser().MethodInputUsername == kestro::TMethodInputUsername::miuTextField ? miuTextField
                                                                                            : miuDropDownList;
}

// An empty name throws UserError instead of returning, so script callers see an exception.
void TUser::setUsername(const QString& v)
{
    if (v.isEmpty())
        throw UserError(QStringLiteral("\"Username\" can't be empty value"));
    FUsername = v;
}

// Role and FRoleId change only when the _role row is found; a failed query or an unknown id leaves
// both as they were, which is why loadRow clears them before calling this.
void TUser::setRoleId(int v)
{
    std::unique_ptr<sql::ResultSet> r;
    if (!OpenSql(QStringLiteral("SELECT ") + Q(QStringLiteral("name")) + QStringLiteral(" FROM ") +
                     Q(QStringLiteral("_role")) + QStringLiteral(" WHERE id=") + QString::number(v),
                 nullptr, nullptr, r)
        || !r || !r->onRow())
        return;
    CurrentUser().Role = textOf(*r, 0);
    FRoleId = v;
}

QString TUser::FirstAdminUsername() { return settingOrDefault(QStringLiteral("FirstAdminUsername")); }
QString TUser::FirstAdminPassword() { return settingOrDefault(QStringLiteral("FirstAdminPassword")); }

QString TUser::UsernameCondition(const QString& Username)
{
    // MySQL compares text by a collation that ignores case and trailing
    // blanks; user names must match exactly, as they do on SQLite.
    return currentDialect().exactText(QStringLiteral("username")) + u'=' + S(Username);
}

// Salted hashes do not need the user name; renaming keeps them valid.
QString TUser::HashPassword(const QString& Password, const QString&) { return SaltedPasswordHash(Password); }

// Returns true when an admin exists. Otherwise it shows the credentials and creates an active
// admin without a role, passing isDeveloper so that the admin check is skipped, because nobody is
// logged in yet. It returns false whether or not that creation succeeded.
bool TUser::CheckAdminUser()
{
    if (RecordExists(QStringLiteral("_user"), QStringLiteral("is_admin=1")))
        return true;
    const QString name = FirstAdminUsername();
    const QString password = FirstAdminPassword();
    Ui::message(Lang.Info,
                Lang.Admin_user_not_found_A_user_with_administrator_privileges_will_be_created +
                    QStringLiteral("\r\rusername: ") + name + QStringLiteral("\rpassword: ") + password,
                MsgIcon::Information, MsgOk);
    Create_user(name, password, QString(), QString(), QString(), true, true, -1, nullptr, true);
    return false;
}

// Every key of section _pxn_roles in tables.ini gets a _role row. The file is looked up in
// ProjectDir, or in the working directory when ProjectDir is empty.
void TUser::CheckGroupsExists()
{
    const TablesIni ini(QDir(ProjectDir.isEmpty() ? QStringLiteral(".") : ProjectDir)
                            .filePath(QStringLiteral("tables.ini")));
    // Role names compare ignoring letter case, in every script.
    QSet<QString> known;
    std::unique_ptr<sql::ResultSet> r;
    if (!OpenSql(QStringLiteral("SELECT ") + Q(QStringLiteral("name")) + QStringLiteral(" FROM ") +
                     Q(QStringLiteral("_role")),
                 nullptr, nullptr, r)
        || !r)
        return;
    for (bool row = r->onRow(); row; row = r->next())
        known.insert(textOf(*r, 0).toCaseFolded());
    // The result set is released before the inserts run against the same connection.
    r.reset();
    for (const QString& role : ini.keys(QStringLiteral("_pxn_roles"))) {
        // Names are case-folded, so an ini key "Sales" matches a stored "SALES". Adding each
        // inserted name to known means two keys that differ only in case insert one row.
        if (known.contains(role.toCaseFolded()))
            continue;
        QString error;
        if (ExecSql(QStringLiteral("INSERT INTO ") + Q(QStringLiteral("_role")) + QStringLiteral(" (") +
                        Q(QStringLiteral("name")) + QStringLiteral(") VALUES(") + S(role) + u')',
                    nullptr, nullptr, error))
            known.insert(role.toCaseFolded());
        else
            showPlain(QStringLiteral("Can't create a role.\r") + error);
    }
}

// Checks run in order: admin rights (or isDeveloper), then a silent false for an empty name or a
// disallowed empty password, then a duplicate name compared exactly. The password is stored only
// as a hash, and roleId -1 is stored as NULL.
bool TUser::Create_user(const QString& username, const QString& password, const QString& email,
                        const QString& first_name, const QString& last_name, bool is_admin, bool is_active,
                        int roleId, QWidget* HandleMsg, bool isDeveloper)
{
    if (!this->is_admin() && !isDeveloper) {
        showError(QStringLiteral("You must be an administrator to use function \"User.Create_user\""), HandleMsg);
        return false;
    }
    // An empty password is a password like any other where the project
    // allows empty passwords.
    if (username.isEmpty() || (password.isEmpty() && !AllowEmptyPassword()))
        return false;
    if (RecordExists(QStringLiteral("_user"), UsernameCondition(username))) {
        showError(QStringLiteral("A user with this username already exists."), HandleMsg);
        return false;
    }
    QString error;
    const QString sql = QStringLiteral("INSERT INTO ") + Q(QStringLiteral("_user")) +
                        QStringLiteral(" (username, password, email, first_name, last_name, is_admin, is_active, "
                                       "id__role, date_joined) VALUES(") +
                        QStringList{S(username), S(HashPassword(password, username)), N(email), N(first_name),
                                    N(last_name), bit(is_admin), bit(is_active), roleValue(roleId), nowExpression()}
                            .join(u',') +
                        u')';
    if (ExecSql(sql, nullptr, nullptr, error))
        return true;
    showError(QStringLiteral("Can't create a user.\r") + error, HandleMsg);
    return false;
}

// The duplicate check leaves out the edited row itself, so keeping the same name passes.
bool TUser::Edit_user(int idUser, const QString& username, const QString& password, const QString& email,
                      const QString& first_name, const QString& last_name, bool is_admin, bool is_active, int roleId,
                      bool IsPasswordChanged, QWidget* HandleMsg)
{
    if (!this->is_admin()) {
        showError(QStringLiteral("You must be an administrator to use function \"User.Edit_user\""), HandleMsg);
        return false;
    }
    if (username.isEmpty())
        return false;
    if (RecordExists(QStringLiteral("_user"),
                     UsernameCondition(username) + QStringLiteral(" AND id<>") + QString::number(idUser))) {
        showError(QStringLiteral("A user with this username already exists."), HandleMsg);
        return false;
    }
    QString passwordSet;
    // With IsPasswordChanged false the stored hash stays untouched, except for the rename case
    // below.
    if (IsPasswordChanged) {
        passwordSet = QStringLiteral(", password=") + S(HashPassword(password, username));
    } else {
        // A legacy hash was made with the old name; it keeps that name so
        // that the login still works until it is upgraded.
        std::unique_ptr<sql::ResultSet> r;
        // A failed query aborts the edit. A missing row lets the update run without any password
        // change.
        if (!OpenSql(QStringLiteral("SELECT username, password FROM ") + Q(QStringLiteral("_user")) +
                         QStringLiteral(" WHERE id=") + QString::number(idUser),
                     nullptr, nullptr, r))
            return false;
        if (r && r->onRow()) {
            const QString oldName = textOf(*r, 0), stored = textOf(*r, 1);
            const QString kept = PasswordHashForRename(stored, oldName);
            // Written only when the name actually changes and PasswordHashForRename returned
            // something other than the stored hash.
            if (oldName != username && kept != stored)
                passwordSet = QStringLiteral(", password=") + S(kept);
        }
    }
    QString error;
    const QString sql = QStringLiteral("UPDATE ") + Q(QStringLiteral("_user")) + QStringLiteral(" SET username=") +
                        S(username) + passwordSet + QStringLiteral(", email=") + N(email) +
                        QStringLiteral(", first_name=") + N(first_name) + QStringLiteral(", last_name=") +
                        N(last_name) + QStringLiteral(", is_admin=") + bit(is_admin) + QStringLiteral(", is_active=") +
                        bit(is_active) + QStringLiteral(", id__role=") + roleValue(roleId) +
                        QStringLiteral(" WHERE id=") + QString::number(idUser);
    if (ExecSql(sql, nullptr, nullptr, error))
        return true;
    showError(QStringLiteral("Can't create a user.\r") + error, HandleMsg);
    return false;
}

// Deletes by id alone, with no check that the row is the logged-in user's.
bool TUser::Delete_user(int Id, QWidget* HandleMsg)
{
    if (!is_admin()) {
        showError(QStringLiteral("You must be an administrator to use function \"User.Delete_user\""), HandleMsg);
        return false;
    }
    QString error;
    if (ExecSql(QStringLiteral("DELETE FROM ") + Q(QStringLiteral("_user")) + QStringLiteral(" WHERE id=") +
                    QString::number(Id),
                nullptr, nullptr, error))
        return true;
    showPlain(QStringLiteral("Can't delete a user.\r") + error);
    return false;
}

// Checks a name and password without touching the current user. Each row matching the name is
// tried, and the stored name is passed to VerifyPassword along with the hash.
bool TUser::Authenticate(const QString& Username, const QString& Password)
{
    std::unique_ptr<sql::ResultSet> r;
    if (!OpenSql(QStringLiteral("SELECT username, password FROM ") + Q(QStringLiteral("_user")) +
                     QStringLiteral(" WHERE ") + UsernameCondition(Username),
                 nullptr, nullptr, r)
        || !r)
        return false;
    for (bool row = r->onRow(); row; row = r->next())
        if (VerifyPassword(textOf(*r, 1), Password, textOf(*r, 0)))
            return true;
    return false;
}

// Leaves Fis_logged and FLast_login alone: Login sets them, and Reload keeps them.
void TUser::loadRow(const sql::ResultSet& r)
{
    FId = r.value(0).toInt();
    FUsername = textOf(r, 1);
    FEmail = textOf(r, 3);
    FFirst_name = textOf(r, 4);
    FLast_name = textOf(r, 5);
    // Nothing of an earlier user survives: a missing role, flag or date
    // reads as none.
    CurrentUser().Role.clear();
    FRoleId = -1;
    if (!r.isNull(8))
        setRoleId(r.value(8).toInt());
    FDate_joined = 0;
    if (!r.isNull(9)) {
        const Variant v = r.value(9);
        // Text dates (as SQLite may return them) are parsed; any other type is taken as a numeric
        // date-time value.
        FDate_joined = v.type() == Variant::Type::String ? SQLStrToDateTime(v.toString()) : v.toDouble();
    }
    setis_admin(flagOf(r.value(6)));
    Fis_active = flagOf(r.value(7));
}

// A string Username selects by exact name and an Int32 or Int64 selects by id; any other type
// returns false without a message.
bool TUser::Login(const Variant& Username, const QString& Password, QWidget* HandleMsg)
{
    QString condition;
    if (Username.isString())
        condition = UsernameCondition(Username.toString());
    else if (Username.type() == Variant::Type::Int32 || Username.type() == Variant::Type::Int64)
        condition = QStringLiteral("id=") + QString::number(Username.toInt64());
    else
        return false;
    std::unique_ptr<sql::ResultSet> r;
    if (!OpenSql(kLoginColumns + Q(QStringLiteral("_user")) + QStringLiteral(" WHERE ") + condition, nullptr,
                 nullptr, r)
        || !r)
        return false;
    // A refused login changes nothing: the refused row's rights must not
    // mix with an earlier user's login.
    struct Snapshot {
        int id, roleId;
        QString username, email, first, last, role;
        bool admin, active;
        double joined;
    } const before{FId, FRoleId, FUsername, FEmail, FFirst_name, FLast_name,
                   Role(), is_admin(), Fis_active, FDate_joined};
    bool found = false;
    QString stored;
    // Stops at the first row whose password verifies. stored keeps that row's hash for the legacy
    // upgrade below.
    for (bool row = r->onRow(); row && !found; row = r->next()) {
        stored = textOf(*r, 2);
        found = VerifyPassword(stored, Password, textOf(*r, 1));
        if (found)
            loadRow(*r);
    }
    r.reset();
    // A wrong password changes no field, because loadRow ran only for a verified row.
    if (!found) {
        Ui::message(Lang.Error, Lang.Wrong_username_password, MsgIcon::Warning, MsgOk, HandleMsg);
        return false;
    }
    // The row was already loaded, so every field is put back from the snapshot; Fis_logged was
    // never touched, so an earlier login stays in force.
    if (!Fis_active) {
        FId = before.id;
        FRoleId = before.roleId;
        FUsername = before.username;
        FEmail = before.email;
        FFirst_name = before.first;
        FLast_name = before.last;
        CurrentUser().Role = before.role;
        setis_admin(before.admin);
        Fis_active = before.active;
        FDate_joined = before.joined;
        Ui::message(Lang.Error, QStringLiteral("This user isn't active."), MsgIcon::Error, MsgOk, HandleMsg);
        return false;
    }
    // Set only after the active check, so an inactive user is never marked as logged in.
    Fis_logged = true;
    FLast_login = Now();
    const QString where = QStringLiteral(" WHERE id=") + QString::number(FId);
    QString error;
    // A failed last_login update is only reported; the login still succeeds.
    if (!ExecSql(QStringLiteral("UPDATE ") + Q(QStringLiteral("_user")) + QStringLiteral(" SET last_login=") +
                     nowExpression() + where,
                 nullptr, nullptr, error))
        showPlain(QStringLiteral("Can't update \"last_login\" field.\r") + error);
    if (IsLegacyPasswordHash(stored)) {
        // The password is known now: replace the old unsalted hash. A failure
        // keeps the old hash, which still works.
        QString ignored;
        ExecSql(QStringLiteral("UPDATE ") + Q(QStringLiteral("_user")) + QStringLiteral(" SET password=") +
                    S(HashPassword(Password, FUsername)) + where,
                nullptr, nullptr, ignored);
    }
    return true;
}

// Returns false when the fixed window is not a TfrmKestroLogin or when runModal returns false.
bool TUser::LoginShowDialog()
{
    auto* dialog = qobject_cast<TfrmKestroLogin*>(shellServices().fixedWindow(FixedWindow::frmKestroLogin));
    return dialog && dialog->runModal();
}

// Always returns true. Shared settings such as Enabled and AllowEmptyPassword are kept; only the
// user's identity, role and admin flag are cleared.
bool TUser::Logout()
{
    FId = -1;
    Fis_logged = false;
    FUsername.clear();
    FEmail.clear();
    FFirst_name.clear();
    FLast_name.clear();
    CurrentUser().Role.clear();
    FRoleId = -1;
    setis_admin(false);
    Fis_active = false;
    FLast_login = 0;
    FDate_joined = 0;
    return true;
}

// Reads the row fresh and refreshes FUsername from it, so hashes use the current name. It returns
// false when not logged in, when the query fails, when there is no row or when the name is empty.
bool TUser::readOwnRow(QString& name, QString& stored)
{
    if (!Fis_logged)
        return false;
    std::unique_ptr<sql::ResultSet> r;
    if (!OpenSql(QStringLiteral("SELECT username, password FROM ") + Q(QStringLiteral("_user")) +
                     QStringLiteral(" WHERE id=") + QString::number(FId),
                 nullptr, nullptr, r)
        || !r || !r->onRow())
        return false;
    name = textOf(*r, 0);
    stored = textOf(*r, 1);
    if (name.isEmpty())
        return false;
    FUsername = name;
    return true;
}

// Hashes with the name just read from the database rather than the cached FUsername.
bool TUser::Set_password(const QString& NewPassword)
{
    QString name, stored;
    if (!readOwnRow(name, stored))
        return false;
    QString error;
    if (ExecSql(QStringLiteral("UPDATE ") + Q(QStringLiteral("_user")) + QStringLiteral(" SET password=") +
                    S(HashPassword(NewPassword, name)) + QStringLiteral(" WHERE id=") + QString::number(FId),
                nullptr, nullptr, error))
        return true;
    showPlain(QStringLiteral("Can't set a password.\r") + error);
    return false;
}

// Verifies against the hash now stored, so a password changed elsewhere is honoured.
bool TUser::Check_password(const QString& Password)
{
    QString name, stored;
    return readOwnRow(name, stored) && VerifyPassword(stored, Password, name);
}

// Writes only email and names, with empty values stored as NULL; rights and the password are left
// to the admin methods.
bool TUser::Save()
{
    if (FUsername.isEmpty() || !Fis_logged)
        return false;
    QString error;
    if (ExecSql(QStringLiteral("UPDATE ") + Q(QStringLiteral("_user")) + QStringLiteral(" SET email=") + N(FEmail) +
                    QStringLiteral(", first_name=") + N(FFirst_name) + QStringLiteral(", last_name=") +
                    N(FLast_name) + QStringLiteral(" WHERE id=") + QString::number(FId),
                nullptr, nullptr, error))
        return true;
    showPlain(QStringLiteral("Can't save users's data to database.\r") + error);
    return false;
}

// Refreshes every field from the database, but a user made inactive since the login stays logged
// in, because Fis_logged is not changed.
bool TUser::Reload()
{
    if (!Fis_logged)
        return false;
    std::unique_ptr<sql::ResultSet> r;
    if (!OpenSql(kLoginColumns + Q(QStringLiteral("_user")) + QStringLiteral(" WHERE id=") + QString::number(FId),
                 nullptr, nullptr, r)
        || !r || !r->onRow())
        return false;
    loadRow(*r);
    return true;
}

} // namespace kestro
