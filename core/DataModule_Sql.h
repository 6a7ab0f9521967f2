#pragma once
// The catalogue of numbered SQL texts several forms share. Only builds text;
// the caller runs it. Ids are checked to be whole numbers and texts are quoted
// (a bad id raises SqlNumberError); a kind not in the catalogue gives "".
#include <QString>

void BuildSql(int Kind, const QString& Arg, const QString& Arg2, QString& Sql);
QString BuildSql(int Kind, const QString& Arg = QString(), const QString& Arg2 = QString());
