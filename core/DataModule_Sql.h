#pragma once
// The catalogue of numbered SQL texts several forms share. Only builds text;
// the caller runs it. Ids are checked to be whole numbers and texts are quoted
// (a bad id raises SqlNumberError); a kind not in the catalogue gives "".
// There is no operator lookup by code and password: passwords are stored
// hashed, so no SQL comparison with a typed one can match; the password change
// checks them itself (tv::core::OperatorPasswordMatches).
#include <QString>

void BuildSql(int Kind, const QString& Arg, const QString& Arg2, QString& Sql);
QString BuildSql(int Kind, const QString& Arg = QString(), const QString& Arg2 = QString());
