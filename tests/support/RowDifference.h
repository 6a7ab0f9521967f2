#pragma once
// The rows a run stored that its twin did not, and the other way round, one
// a line, for a failure's message.
#include <QString>
#include <QStringList>

namespace tvtest {

// The lines of `first` missing from `second`, each after `firstLabel`, then
// those of `second` missing from `first`, each after `secondLabel`.
inline QStringList LinesOnlyInOne(const QStringList& first, const QStringList& second, const QString& firstLabel,
                                  const QString& secondLabel)
{
    QStringList only;
    for (const QString& r : first)
        if (!second.contains(r))
            only << firstLabel + r;
    for (const QString& r : second)
        if (!first.contains(r))
            only << secondLabel + r;
    return only;
}

inline QString RowDifference(const QStringList& stored, const QStringList& twin)
{
    return LinesOnlyInOne(stored, twin, QStringLiteral("stored: "), QStringLiteral("the twin's: "))
        .join(QLatin1Char('\n'));
}

} // namespace tvtest
