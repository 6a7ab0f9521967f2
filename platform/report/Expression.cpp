/*
 * Turns memo text with bracketed expressions into segments and evaluates them back to text.
 * parseSegments cuts text into literals and bracket bodies, and parseExpression sorts each body by
 * keyword, '@' prefix, SUM(...) or field name, splitting off a format after '|'. resolveSegments
 * must run before evaluate, binding names to columns, objects or literals. evaluate asks an
 * EvalContext for each value and passes it through formatValue, which chooses a numeric pattern, a
 * date pattern or a plain default by the value's type.
 */
#include "platform/report/Expression.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace tv::report {

QString totalPagesMarker()
{
    // Control characters around the word keep the placeholder apart from ordinary memo text; the
    // layout replaces it once the page count is known.
    return QStringLiteral("\x01TOTALPAGES\x01");
}

namespace {

QString stripQuotes(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

// `ds."field"`, `"field"` or `field`; the dataset part is not needed: a band has one dataset.
QString fieldName(const QString& ref)
{
    // dq > 0 needs a dataset name before the dot: ds."Qty" gives Qty.
    const qsizetype dq = ref.indexOf(QStringLiteral(".\""));
    if (dq > 0)
        return stripQuotes(ref.mid(dq + 1));
    return stripQuotes(ref);
}

Segment parseExpression(const QString& body)
{
    Segment s;
    QString expr = body;
    // The first '|' separates the format: SUM(Amount)|#,##0.00 gives expression SUM(Amount) and
    // format #,##0.00; later bars stay in the format.
    const qsizetype bar = body.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        expr = body.left(bar);
        s.format = body.mid(bar + 1).trimmed();
    }
    expr = expr.trimmed();
    const QString up = expr.toUpper();
    if (up == QLatin1String("PAGE#")) {
        s.kind = Segment::Kind::Page;
    } else if (up == QLatin1String("TOTALPAGES")) {
        s.kind = Segment::Kind::TotalPages;
    } else if (up == QLatin1String("LINE#")) {
        s.kind = Segment::Kind::LineNo;
    } else if (up == QLatin1String("DATE")) {
        s.kind = Segment::Kind::Date;
    } else if (up == QLatin1String("TIME")) {
        s.kind = Segment::Kind::Time;
    } else if (up == QLatin1String("COUNT") || up == QLatin1String("COUNT()")) {
        s.kind = Segment::Kind::Count;
    } else if (expr.startsWith(QLatin1Char('@'))) {
        s.kind = Segment::Kind::Object;
        s.text = expr.mid(1).trimmed();
    } else if (up.startsWith(QLatin1String("SUM(")) && up.endsWith(QLatin1Char(')'))) {
        s.kind = Segment::Kind::Sum;
        // Strips the leading SUM( and the final bracket: SUM(Qty) has size 8, so mid(4, 3) is Qty.
        s.text = expr.mid(4, expr.size() - 5).trimmed();
    } else {
        s.kind = Segment::Kind::Field;
        s.text = expr;
    }
    if (s.kind == Segment::Kind::Field || s.kind == Segment::Kind::Sum) {
        // The '?' is taken off before fieldName, so [?ds."Qty"] is an optional field Qty.
        if (s.text.startsWith(QLatin1Char('?'))) {
            s.optional = true;
            s.text = s.text.mid(1).trimmed();
        }
        s.text = fieldName(s.text);
    }
    return s;
}

// Numeric types and text that parses as a double count as numbers; booleans, dates and others do
// not, so a numeric pattern is not applied to them.
bool asNumber(const QVariant& v, double& out)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        out = v.toDouble();
        return true;
    case QMetaType::QString: {
        bool ok = false;
        out = v.toString().trimmed().toDouble(&ok);
        return ok;
    }
    default:
        return false;
    }
}

bool asDateTime(const QVariant& v, QDateTime& out)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        out = v.toDateTime();
        return out.isValid();
    case QMetaType::QDate:
        out = v.toDate().startOfDay();
        return out.isValid();
    // Text dates are parsed by hand: the part before the first space must split on '-' into three
    // integers forming a valid date, and a time part, cut to eight characters, must read as
    // hours:minutes:seconds. For 2016-03-01 00:00:00.000 the time read is 00:00:00; a time without
    // seconds makes the value fail.
    case QMetaType::QString: {
        // Dates arrive as text ("2016-03-01 00:00:00.000", "2016-3-1").
        const QString s = v.toString().trimmed();
        const QString datePart = s.section(QLatin1Char(' '), 0, 0);
        const QStringList ymd = datePart.split(QLatin1Char('-'));
        if (ymd.size() != 3)
            return false;
        bool a = false, b = false, c = false;
        const QDate d(ymd[0].toInt(&a), ymd[1].toInt(&b), ymd[2].toInt(&c));
        if (!a || !b || !c || !d.isValid())
            return false;
        QTime t(0, 0);
        const QString timePart = s.section(QLatin1Char(' '), 1, 1);
        if (!timePart.isEmpty()) {
            t = QTime::fromString(timePart.left(8), QStringLiteral("h:m:s"));
            if (!t.isValid())
                return false;
        }
        out = QDateTime(d, t);
        return true;
    }
    default:
        return false;
    }
}

// Any '0' or '#' makes a pattern numeric, which also keeps formatValue from using it as a date
// pattern.
bool isNumericFormat(const QString& f)
{
    return f.contains(QLatin1Char('0')) || f.contains(QLatin1Char('#'));
}

// Text before the first placeholder and after the last is copied as is. Between them, a ','
// anywhere turns on grouping, and after '.' each '0' is a required decimal and each '#' an
// optional one. Example: #,##0.00 with 1234.5 gives 1,234.50; 0.0# with 2.5 gives 2.5, the
// trailing zero of 2.50 dropped.
QString formatNumber(double d, const QString& format)
{
    const qsizetype first = [&] {
        for (qsizetype i = 0; i < format.size(); ++i)
            if (format[i] == QLatin1Char('0') || format[i] == QLatin1Char('#'))
                return i;
        return qsizetype(-1);
    }();
    if (first < 0)
        return format;
    qsizetype last = -1;
    for (qsizetype i = format.size() - 1; i >= 0; --i)
        if (format[i] == QLatin1Char('0') || format[i] == QLatin1Char('#')) {
            last = i;
            break;
        }
    const QString prefix = format.left(first);
    const QString suffix = format.mid(last + 1);
    const QString core = format.mid(first, last - first + 1);
    const bool group = core.contains(QLatin1Char(','));
    const qsizetype dot = core.indexOf(QLatin1Char('.'));
    int minDec = 0, maxDec = 0;
    if (dot >= 0) {
        for (qsizetype i = dot + 1; i < core.size(); ++i) {
            if (core[i] == QLatin1Char('0'))
                ++minDec, ++maxDec;
            else if (core[i] == QLatin1Char('#'))
                ++maxDec;
        }
    }
    // Halves round away from zero, as amounts on paper are expected to.
    const double nudged = d + std::copysign(1e-9 * std::max(1.0, std::fabs(d)), d);
    QString s = QString::number(std::fabs(nudged), 'f', maxDec);
    if (maxDec > minDec) {
        // Optional decimals: trailing zeros are cut down to minDec, and a bare dot goes too.
        while (s.endsWith(QLatin1Char('0')) && s.size() - s.indexOf(QLatin1Char('.')) - 1 > minDec)
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    QString intPart = s.section(QLatin1Char('.'), 0, 0);
    const QString decPart = s.contains(QLatin1Char('.')) ? s.mid(s.indexOf(QLatin1Char('.'))) : QString();
    // Commas go in from the right: 1234567 gets one at index 4, then at 1, giving 1,234,567.
    if (group)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, QLatin1Char(','));
    const QString digits = intPart + decPart;
    // A minus shows only when some printed digit is non-zero, so -0.001 with 0.00 prints 0.00; it
    // goes between prefix and digits.
    const bool negative = d < 0 && std::any_of(digits.begin(), digits.end(), [](QChar ch) {
        return ch >= QLatin1Char('1') && ch <= QLatin1Char('9');
    });
    return prefix + (negative ? QStringLiteral("-") : QString()) + intPart + decPart + suffix;
}

// Delphi-style date pattern: yyyy yy m mm d dd h hh n nn s ss zzz; "mm" right
// after an hour means minutes, as Delphi reads it.
QString formatDateTime(const QDateTime& dt, const QString& f)
{
    // Runs of one letter, in either case, form a token: y with three or more letters is the full
    // year, else two digits; m means minutes right after an hour token, month otherwise; z always
    // prints three-digit milliseconds. Example: hh:mm prints minutes because ':' leaves afterHour
    // set, while hh dd mm prints the month, as dd clears it.
    QString out;
    bool afterHour = false;
    auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, QLatin1Char('0')); };
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i].toLower();
        qsizetype n = 1;
        while (i + n < f.size() && f[i + n].toLower() == c)
            ++n;
        switch (c.unicode()) {
        case 'y':
            out += n >= 3 ? QString::number(dt.date().year()) : pad(dt.date().year() % 100, 2);
            break;
        case 'm':
            if (afterHour) {
                out += n >= 2 ? pad(dt.time().minute(), 2) : QString::number(dt.time().minute());
                afterHour = false;
            } else {
                out += n >= 2 ? pad(dt.date().month(), 2) : QString::number(dt.date().month());
            }
            break;
        case 'd':
            out += n >= 2 ? pad(dt.date().day(), 2) : QString::number(dt.date().day());
            break;
        case 'h':
            out += n >= 2 ? pad(dt.time().hour(), 2) : QString::number(dt.time().hour());
            afterHour = true;
            i += n;
            continue;
        case 'n':
            out += n >= 2 ? pad(dt.time().minute(), 2) : QString::number(dt.time().minute());
            break;
        case 's':
            out += n >= 2 ? pad(dt.time().second(), 2) : QString::number(dt.time().second());
            break;
        case 'z':
            out += pad(dt.time().msec(), 3);
            break;
        default:
            out += f.mid(i, n);
            i += n;
            continue;   // separators keep a pending hour for "hh:mm"
        }
        afterHour = false;
        i += n;
    }
    return out;
}

QString plainNumber(double d)
{
    // Whole numbers below 1e15 print without decimals; others get six decimals with trailing zeros
    // cut, so 2.5 prints 2.5 and 1/3 prints 0.333333.
    if (std::fabs(d) < 1e15 && d == std::floor(d))
        return QString::number(qint64(d));
    QString s = QString::number(d, 'f', 6);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

} // namespace

// A ']' outside brackets stays literal, and a body ends at the first ']', so expressions cannot
// contain one. Example: Page [PAGE#] of [TOTALPAGES] gives a literal, Page, a literal and
// TotalPages.
bool parseSegments(const QString& text, std::vector<Segment>& out, QString* error)
{
    out.clear();
    QString lit;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            lit += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
            lit += c;
            i += 2;
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
        if (close < 0) {
            if (error)
                *error = QStringLiteral("表达式缺少“]”：%1").arg(text.mid(i));
            return false;
        }
        const QString body = text.mid(i + 1, close - i - 1);
        if (body.trimmed().isEmpty()) {
            if (error)
                *error = QStringLiteral("空的表达式“[]”");
            return false;
        }
        if (!lit.isEmpty()) {
            out.push_back({Segment::Kind::Literal, lit, {}, -1});
            lit.clear();
        }
        out.push_back(parseExpression(body));
        i = close + 1;
    }
    if (!lit.isEmpty())
        out.push_back({Segment::Kind::Literal, lit, {}, -1});
    return true;
}

// Field names match case-insensitively and the first match wins. Sum segments skip the object and
// value fallbacks, so they bind to a column or, when optional, print empty. A failure returns at
// once, leaving earlier segments rewritten.
bool resolveSegments(std::vector<Segment>& segs, const QStringList& fields,
                     const std::function<bool(const QString&)>& isObject, QString* error,
                     const std::function<std::optional<QString>(const QString&)>& value)
{
    auto indexOf = [&](const QString& name) {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    for (Segment& s : segs) {
        // Without an isObject callback every [@name] reference fails.
        if (s.kind == Segment::Kind::Object && !(isObject && isObject(s.text))) {
            if (error)
                *error = QStringLiteral("对象“%1”不存在").arg(s.text);
            return false;
        }
        if (s.kind == Segment::Kind::Field || s.kind == Segment::Kind::Sum) {
            s.column = indexOf(s.text);
            if (s.column >= 0)
                continue;
            if (s.kind == Segment::Kind::Field && isObject && isObject(s.text)) {
                s.kind = Segment::Kind::Object;
                continue;
            }
            if (s.kind == Segment::Kind::Field && value) {
                if (const std::optional<QString> v = value(s.text)) {
                    // The whole segment is replaced, dropping any format, so the value prints
                    // exactly as given.
                    s = Segment{Segment::Kind::Literal, *v, {}, -1};
                    continue;
                }
            }
            if (s.optional) {
                s = Segment{Segment::Kind::Literal, QString(), {}, -1};
                continue;
            }
            if (error)
                *error = QStringLiteral("字段“%1”在数据中不存在").arg(s.text);
            return false;
        }
    }
    return true;
}

// Missing callbacks give empty text or zero. Date and time are read from the clock at each call;
// the default date pattern's mm, with no hour before it, means month.
QString evaluate(const std::vector<Segment>& segs, const EvalContext& ctx)
{
    QString out;
    for (const Segment& s : segs) {
        switch (s.kind) {
        case Segment::Kind::Literal: out += s.text; break;
        case Segment::Kind::Field:
            out += formatValue(ctx.field ? ctx.field(s.column) : QVariant(), s.format);
            break;
        case Segment::Kind::Object: out += ctx.object ? ctx.object(s.text) : QString(); break;
        case Segment::Kind::Sum: out += formatValue(ctx.sum ? ctx.sum(s.column) : 0.0, s.format); break;
        case Segment::Kind::Count: out += formatValue(ctx.count, s.format); break;
        case Segment::Kind::Page: out += formatValue(ctx.page, s.format); break;
        case Segment::Kind::TotalPages: out += totalPagesMarker(); break;
        case Segment::Kind::LineNo: out += formatValue(ctx.lineNo, s.format); break;
        case Segment::Kind::Date:
            out += formatValue(QDate::currentDate(), s.format.isEmpty() ? QStringLiteral("yyyy-mm-dd") : s.format);
            break;
        case Segment::Kind::Time:
            out += formatValue(QDateTime::currentDateTime(), s.format.isEmpty() ? QStringLiteral("hh:nn:ss") : s.format);
            break;
        }
    }
    return out;
}

// A numeric pattern applies only to numeric values and a date pattern only to dates; any mismatch
// falls to the type defaults below.
QString formatValue(const QVariant& v, const QString& format)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (!format.isEmpty()) {
        double d = 0;
        QDateTime dt;
        if (isNumericFormat(format) && asNumber(v, d)) {
            // Sections "positive;negative;zero"; a section present but empty prints nothing.
            const QStringList sec = format.split(QLatin1Char(';'));
            // Example: 0.00;(0.00);- prints -3 as (3.00), since the negative section gets the
            // absolute value, and 0 as -, a section without placeholders printing as written. With
            // one section a negative value keeps its minus.
            if (d < 0 && sec.size() > 1)
                return sec[1].isEmpty() ? QString() : isNumericFormat(sec[1]) ? formatNumber(-d, sec[1]) : sec[1];
            if (d == 0 && sec.size() > 2)
                return sec[2].isEmpty() ? QString() : isNumericFormat(sec[2]) ? formatNumber(d, sec[2]) : sec[2];
            return formatNumber(d, sec[0]);
        }
        if (!isNumericFormat(format) && asDateTime(v, dt))
            return formatDateTime(dt, format);
    }
    // Without a usable pattern, doubles go through plainNumber, integers print as they are, and
    // date-times at midnight show only the date.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return plainNumber(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    default: return v.toString();
    }
}

} // namespace tv::report
