#pragma once
// The rows a run stored that its twin did not, and the other way round, one
// a line, for a failure's message.
#include <QString>
#include <QStringList>

namespace tvtest {

inline QString RowDifference(const QStringList& stored, const QStringList& twin)
{
    QStringList only;
    for (const QString& r : stored)
        if (!twin.contains(r))
            only << QStringLiteral("stored: ") + r;
    for (const QString& r : twin)
        if (!stored.contains(r))
            only << QStringLiteral("the twin's: ") + r;
    return only.join(QLatin1Char('\n'));
}

} // namespace tvtest
