/*
 * Turns client values into SQL text. Text is quoted with each quote doubled, numbers are checked
 * against a pattern before going in bare, and a LIKE pattern brackets its own wildcards. Number
 * text that fails the check raises SqlNumberError, which keeps the text as given and carries a
 * message the operator can read.
 */
#include "SqlText.h"

#include <QRegularExpression>

QString SqlText(const QString& value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

namespace {
// What the operator reads wherever the error is shown: the value as given.
QString numberErrorText(const QString& t)
{
    if (t.trimmed().isEmpty())
        return QStringLiteral("缺少必须填写的数字，请填写后再试！");
    return QStringLiteral("“") + t + QStringLiteral("”不是有效的数字，请改正后再试！");
}
} // namespace

SqlNumberError::SqlNumberError(const QString& t)
    : std::runtime_error(numberErrorText(t).toStdString())
    , text(t)
{
}

bool IsSqlInteger(const QString& text)
{
    // At most 18 digits, so toLongLong cannot overflow. The value is re-printed, so "+007" becomes
    // "7".
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    return re.match(text.trimmed()).hasMatch();
}

bool IsSqlDecimal(const QString& text)
{
    // Accepts "12.", ".5" and "-.5", with no exponent. At most 18 digits may come before the
    // point.
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]{1,18}(\\.[0-9]*)?|\\.[0-9]+)$"));
    return re.match(text.trimmed()).hasMatch();
}

QString SqlInteger(const QString& text)
{
    if (!IsSqlInteger(text))
        throw SqlNumberError(text);
    return QString::number(text.trimmed().toLongLong());
}

QString SqlInteger(qint64 value)
{
    return QString::number(value);
}

QString SqlDecimal(const QString& text)
{
    if (!IsSqlDecimal(text))
        throw SqlNumberError(text);
    QString t = text.trimmed();
    // Normalised in this order: "+.5" loses its sign and then becomes "0.5", "-.5" becomes "-0.5",
    // and "12." becomes "12".
    if (t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    if (t.startsWith(QLatin1Char('.')))
        t.prepend(QLatin1Char('0'));
    else if (t.startsWith(QStringLiteral("-.")))
        t.insert(1, QLatin1Char('0'));
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

QString SqlLikeContains(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    // Each [, % and _ is wrapped in brackets, so "50%" becomes '%50[%]%'. The quote doubling in
    // SqlText comes after this escaping.
    for (const QChar c : text) {
        if (c == QLatin1Char('[') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('[') + QString(c) + QLatin1Char(']');
        else
            escaped += c;
    }
    return SqlText(QLatin1Char('%') + escaped + QLatin1Char('%'));
}
