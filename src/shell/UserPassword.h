#pragma once
// Stored password values of _user.password. Two kinds:
//  - legacy: 32 upper-case hex digits, MD5 of password + user name with one
//    byte per UTF-16 unit ("?" above 127), as older databases hold them;
//    "$md5-name$<base64 name>$<hex>" is the same hash kept together with the
//    name it was made with, after a rename without a new password;
//  - salted: "$pbkdf2-sha256$<iterations>$<base64 salt>$<base64 key>" over
//    the UTF-8 password. Every new or changed password gets this kind.

#include <QString>

namespace kestro {

// The legacy hash of password + user name.
QString LegacyPasswordHash(const QString& Password, const QString& Username);

// A new salted value for the password.
QString SaltedPasswordHash(const QString& Password);

// True when Stored accepts Password; Username is the name the row holds now
// (a plain legacy hash was made with it).
bool VerifyPassword(const QString& Stored, const QString& Password, const QString& Username);

// True for the legacy kinds, which the next successful login replaces.
bool IsLegacyPasswordHash(const QString& Stored);

// What a row must store so that its legacy hash still verifies after its
// user name changes from OldName: the plain hash with OldName attached;
// other values are returned unchanged.
QString PasswordHashForRename(const QString& Stored, const QString& OldName);

} // namespace kestro
