#pragma once
// The logged-in user (TUser) and the role rules of the forms. One object
// lives in the process (TUser::current()); the small view the lower layers
// read (database/CurrentUser.h) holds Enabled, is_admin, Role and the two
// roles settings, and this object reads and writes them there, so both
// always agree.
//
// Users live in _user, roles in _role. Passwords are stored as described in
// UserPassword.h; user names compare exactly (binary on MySQL), role names
// ignoring letter case.

#include "platform/core/Variant.h"

#include <QObject>
#include <QString>

class QWidget;

namespace kestro::sql {
class ResultSet;
}

namespace kestro {

class TUser : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(int Id READ Id WRITE setId)
    Q_PROPERTY(QString Username READ Username WRITE setUsername)
    Q_PROPERTY(QString Email READ Email WRITE setEmail)
    Q_PROPERTY(QString First_name READ First_name WRITE setFirst_name)
    Q_PROPERTY(QString Last_name READ Last_name WRITE setLast_name)
    Q_PROPERTY(QString Role READ Role)
    Q_PROPERTY(int RoleId READ RoleId WRITE setRoleId)
    Q_PROPERTY(bool is_admin READ is_admin WRITE setis_admin)
    Q_PROPERTY(bool is_active READ is_active WRITE setis_active)
    Q_PROPERTY(bool is_logged READ is_logged WRITE setis_logged)
    Q_PROPERTY(double Last_login READ Last_login WRITE setLast_login)
    Q_PROPERTY(double Date_joined READ Date_joined WRITE setDate_joined)
    Q_PROPERTY(bool AllowEmptyPassword READ AllowEmptyPassword)
    Q_PROPERTY(TMethodInputUsername MethodInputUsername READ MethodInputUsername)

public:
    enum TMethodInputUsername { miuDropDownList, miuTextField };
    Q_ENUM(TMethodInputUsername)

    TUser();
    // The one user of the process.
    static TUser& current();
    // The state of a new object: roles off, users chosen from a list, no
    // first administrator created, logged out.
    void reset();

    bool Enabled() const;
    void setEnabled(bool v);
    int Id() const { return FId; }
    void setId(int v) { FId = v; }
    QString Username() const { return FUsername; }
    // An empty name raises (NamedError "Exception") and keeps the old one.
    void setUsername(const QString& v);
    QString Email() const { return FEmail; }
    void setEmail(const QString& v) { FEmail = v; }
    QString First_name() const { return FFirst_name; }
    void setFirst_name(const QString& v) { FFirst_name = v; }
    QString Last_name() const { return FLast_name; }
    void setLast_name(const QString& v) { FLast_name = v; }
    QString Role() const;
    int RoleId() const { return FRoleId; }
    // Looks the role up; an unknown id keeps both role values.
    void setRoleId(int v);
    bool is_admin() const;
    void setis_admin(bool v);
    bool is_active() const { return Fis_active; }
    void setis_active(bool v) { Fis_active = v; }
    bool is_logged() const { return Fis_logged; }
    void setis_logged(bool v) { Fis_logged = v; }
    double Last_login() const { return FLast_login; }
    void setLast_login(double v) { FLast_login = v; }
    double Date_joined() const { return FDate_joined; }
    void setDate_joined(double v) { FDate_joined = v; }
    bool AllowEmptyPassword() const;
    TMethodInputUsername MethodInputUsername() const;

    // Set by start-up when CheckAdminUser created the first administrator;
    // the login dialog then offers that account.
    bool _FirstAdminCreated = false;

    // True when an administrator exists; else creates the first one (name
    // and password from settings, see FirstAdminUsername) and returns false.
    bool CheckAdminUser();
    // Inserts the roles of tables.ini's _pxn_roles that _role lacks.
    void CheckGroupsExists();
    bool Create_user(const QString& username, const QString& password, const QString& email,
                     const QString& first_name, const QString& last_name, bool is_admin, bool is_active, int roleId,
                     QWidget* HandleMsg, bool isDeveloper);
    bool Edit_user(int idUser, const QString& username, const QString& password, const QString& email,
                   const QString& first_name, const QString& last_name, bool is_admin, bool is_active, int roleId,
                   bool IsPasswordChanged, QWidget* HandleMsg);
    bool Delete_user(int Id, QWidget* HandleMsg = nullptr);
    bool Authenticate(const QString& Username, const QString& Password);
    // Username: a text (user name) or an integer (_user.id).
    bool Login(const Variant& Username, const QString& Password, QWidget* HandleMsg);
    bool LoginShowDialog();
    bool Logout();
    bool Set_password(const QString& NewPassword);
    bool Check_password(const QString& Password);
    bool Save();
    bool Reload();
    // Hides, disables or locks the controls of all forms whose role list
    // does not hold this user's role.
    void ApplyRolesForms();
    // A new stored value for the password (salted).
    QString HashPassword(const QString& Password, const QString& Username);

    // The first administrator's name and password: settings.ini [Options]
    // FirstAdminUsername / FirstAdminPassword, "qorvu" when not set.
    static QString FirstAdminUsername();
    static QString FirstAdminPassword();
    // The condition that finds a user name exactly, as login and the
    // duplicate tests use it.
    static QString UsernameCondition(const QString& Username);

private:
    // Loads a row of the ten login columns; every value is taken afresh.
    void loadRow(const sql::ResultSet& row);
    // Name and stored password of the logged-in row; false when none.
    bool readOwnRow(QString& name, QString& stored);

    int FId = -1;
    QString FUsername, FEmail, FFirst_name, FLast_name;
    int FRoleId = -1;
    bool Fis_active = false;
    double FLast_login = 0;
    double FDate_joined = 0;
    bool Fis_logged = false;
};

} // namespace kestro
