#pragma once
// Operator passwords (baseinfo flag 9, column expand1). A password is kept as
// a salted PBKDF2 hash, never as typed; the empty password stays the empty
// text, so the login's lookup of an operator without password keeps working.
#include <QString>

// Stores the new password for the operator row of this account whose code is
// Operator and whose password is OldPassword. 0: stored; 1: no such row, or
// its password changed at another desk since it was checked (nothing
// changed). Only that one row is updated. Remote failures raise.
int ChangeOperatorPassword(const QString& Operator, const QString& NewPassword, const QString& OldPassword);

namespace tv::core {

// The text kept in expand1 for a password: "" for "", else
// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>".
QString OperatorPasswordHash(const QString& password);

// Whether a typed password matches a stored expand1. A stored text that is no
// hash is a password from before hashing and is compared as typed.
bool OperatorPasswordMatches(const QString& stored, const QString& typed);

} // namespace tv::core
