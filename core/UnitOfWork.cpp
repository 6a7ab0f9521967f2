#include "core/UnitOfWork.h"

#include "core/DataModule.h"
#include "core/SqlText.h"
#include "platform/remote/UnitRefusal.h"

#include <QRegularExpression>

#include <algorithm>

namespace tv::core {

using tv::remote::Value;

QString StaleDataRefusal()
{
    return QStringLiteral("数据已被其他操作员修改，请刷新后再试！");
}

QString DeletedDataRefusal()
{
    return QStringLiteral("数据已被其他操作员删除，请刷新后再试！");
}

namespace {

bool hasChinese(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

QString typeName(const QString& serverType)
{
    const QString t = serverType.toLower();
    if (t == QLatin1String("int") || t == QLatin1String("bigint") || t == QLatin1String("smallint")
        || t == QLatin1String("tinyint"))
        return QStringLiteral("整数");
    if (t.contains(QLatin1String("date")) || t.contains(QLatin1String("time")))
        return QStringLiteral("日期");
    if (t == QLatin1String("bit"))
        return QStringLiteral("是/否值");
    return QStringLiteral("数值");
}

// "table.column" or "column" as the operator can look it up.
QString columnName(const QString& qualified)
{
    return qualified.section(QLatin1Char('.'), -1).trimmed();
}

} // namespace

QString RefusalText(const QString& serverReason)
{
    const QString reason = serverReason.trimmed();
    if (reason.isEmpty() || hasChinese(reason))
        return serverReason;
    if (reason == QLatin1String("Record changed by another user"))
        return StaleDataRefusal();
    if (reason == QLatin1String("Record not found"))
        return DeletedDataRefusal();

    QString text;
    static const QRegularExpression conversion(
        QStringLiteral("^Conversion failed when converting the n?varchar value '(.*)' to data type (\\w+)\\.?$"));
    static const QRegularExpression dateConversion(QStringLiteral("^Conversion failed when converting date"));
    static const QRegularExpression dateForColumn(QStringLiteral("^Invalid date '(.*)' for column (\\S+)$"));
    static const QRegularExpression kindForColumn(QStringLiteral("^Invalid (date|value) for column (\\S+)$"));
    static const QRegularExpression unique(QStringLiteral("^UNIQUE constraint failed: (.+)$"));
    static const QRegularExpression notNull(QStringLiteral("^NOT NULL constraint failed: (.+)$"));
    static const QRegularExpression check(QStringLiteral("^CHECK constraint failed"));
    QRegularExpressionMatch m;
    if ((m = conversion.match(reason)).hasMatch())
        text = QStringLiteral("“%1”不是有效的%2，无法处理！").arg(m.captured(1), typeName(m.captured(2)));
    else if (dateConversion.match(reason).hasMatch())
        text = QStringLiteral("日期格式不正确，无法转换为日期！");
    else if ((m = dateForColumn.match(reason)).hasMatch())
        text = QStringLiteral("字段%1的日期“%2”不正确！").arg(columnName(m.captured(2)), m.captured(1));
    else if ((m = kindForColumn.match(reason)).hasMatch())
        text = QStringLiteral("字段%1的%2不正确！")
                   .arg(columnName(m.captured(2)),
                        m.captured(1) == QLatin1String("date") ? QStringLiteral("日期") : QStringLiteral("值"));
    else if ((m = unique.match(reason)).hasMatch())
        text = QStringLiteral("字段%1的值与已有数据重复，不能保存！").arg(columnName(m.captured(1)));
    else if ((m = notNull.match(reason)).hasMatch())
        text = QStringLiteral("字段%1不能为空！").arg(columnName(m.captured(1)));
    else if (check.match(reason).hasMatch())
        text = QStringLiteral("数据不符合数据库的约束条件，不能保存！");
    else
        text = QStringLiteral("服务器未能完成本次操作！");
    // The server's own words after it, for the log and the supplier.
    return text + QStringLiteral("\n（") + reason + QStringLiteral("）");
}

QString SeenDate(const QString& column, const QDate& seen)
{
    if (!seen.isValid())
        return QStringLiteral(" and (") + column + QStringLiteral(" is null or ") + column
            + QStringLiteral("<'1900-01-02')");
    // The whole day: a stored time of day is not what the operator saw.
    return QStringLiteral(" and ") + column + QStringLiteral(">=") + SqlText(seen.toString(QStringLiteral("yyyy-MM-dd")))
        + QStringLiteral(" and ") + column + QStringLiteral("<")
        + SqlText(seen.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
}

QString SeenAmount(const QString& column, double seen)
{
    const QString value = QStringLiteral("isnull(") + column + QStringLiteral(",0)");
    return QStringLiteral(" and ") + value + QStringLiteral(">=") + SqlDecimal(QString::number(seen - 0.005, 'f', 4))
        + QStringLiteral(" and ") + value + QStringLiteral("<=") + SqlDecimal(QString::number(seen + 0.005, 'f', 4));
}

QString SeenInteger(const QString& column, qint64 seen)
{
    return QStringLiteral(" and isnull(") + column + QStringLiteral(",0)=") + SqlInteger(seen);
}

QString SeenText(const QString& column, const QString& seen)
{
    return QStringLiteral(" and isnull(") + column + QStringLiteral(",'')=") + SqlText(seen);
}

UnitOfWork::UnitOfWork() = default;

UnitOfWork::UnitOfWork(tv::remote::SocketConnection* connection) : useDataModule_(false), connection_(connection) {}

tv::remote::SocketConnection* UnitOfWork::connection() const
{
    if (useDataModule_)
        return DM ? DM->socket_data : nullptr;
    return connection_.data();
}

void UnitOfWork::exec(const QString& sql)
{
    steps_.push_back({Value::map({{"kind", "exec"}, {"sql", sql}}), nullptr});
}

void UnitOfWork::exec(const QString& sql, int expectedRows, const QString& refusal)
{
    steps_.push_back(
        {Value::map({{"kind", "exec"}, {"sql", sql}, {"rows", Value(expectedRows)}, {"refusal", refusal}}), nullptr});
}

void UnitOfWork::require(const QString& selectSql, const QString& refusal)
{
    steps_.push_back({Value::map({{"kind", "require"}, {"sql", selectSql}, {"refusal", refusal}}), nullptr});
}

void UnitOfWork::forbid(const QString& selectSql, const QString& refusal)
{
    steps_.push_back({Value::map({{"kind", "forbid"}, {"sql", selectSql}, {"refusal", refusal}}), nullptr});
}

void UnitOfWork::requireFreeNumber(const QString& holdersSql, const QString& number)
{
    const QString refusal = QStringLiteral("单据号") + number + QStringLiteral("已被其他操作员使用，请重新保存！");
    steps_.push_back({Value::map({{"kind", "forbid"}, {"sql", holdersSql}, {"refusal", refusal}}), nullptr, number});
}

void UnitOfWork::apply(tv::data::ClientDataSet& dataSet)
{
    steps_.push_back({Value(), &dataSet});
}

void UnitOfWork::commit()
{
    Value::List wire;
    std::vector<const Step*> sent;   // the step behind each entry of wire
    std::vector<tv::data::ClientDataSet*> applied;
    try {
        for (const Step& s : steps_) {
            if (!s.dataSet) {
                if (s.step.isNull())
                    throw UnitOfWorkError(QStringLiteral("要保存的数据集已不存在"));
                wire.push_back(s.step);
                sent.push_back(&s);
                continue;
            }
            tv::data::ClientDataSet& ds = *s.dataSet;
            if (!ds.Active() || std::find(applied.begin(), applied.end(), &ds) != applied.end())
                continue;
            ds.CheckBrowseMode();
            if (ds.ChangeCount() == 0)
                continue;
            if (ds.ProviderName().isEmpty())
                throw UnitOfWorkError(QStringLiteral("%1: no provider name to apply the changes to").arg(ds.objectName()));
            wire.push_back(Value::map({{"kind", "apply"}, {"provider", ds.ProviderName()}, {"changes", Value(ds.ChangeLog())}}));
            sent.push_back(&s);
            applied.push_back(&ds);
        }
        if (wire.empty()) {
            steps_.clear();
            return;
        }
        tv::remote::SocketConnection* c = connection();
        if (!c)
            throw UnitOfWorkError(tv::remote::text::notConnected());
        c->applyUnit(wire);
    } catch (const UnitOfWorkError&) {
        throw;
    } catch (const tv::remote::UnitRefusal& e) {
        const int i = e.step();
        const QString why = RefusalText(e.text());
        if (i >= 0 && i < int(sent.size()) && !sent[size_t(i)]->number.isEmpty())
            throw DocumentNumberTaken(why, sent[size_t(i)]->number);
        throw UnitOfWorkError(why, true);
    } catch (const tv::remote::RemoteError& e) {
        throw UnitOfWorkError(RefusalText(e.text()));
    } catch (const std::exception& e) {
        throw UnitOfWorkError(QString::fromUtf8(e.what()));
    }
    // Applied: the logs the server took become the datasets' originals.
    for (tv::data::ClientDataSet* ds : applied)
        ds->MergeChangeLog();
    steps_.clear();
}

PlanApply::PlanApply() = default;

PlanApply::PlanApply(tv::remote::SocketConnection* connection) : useDataModule_(false), connection_(connection) {}

bool PlanApply::row(const std::function<void(UnitOfWork&)>& build)
{
    UnitOfWork uow = useDataModule_ ? UnitOfWork() : UnitOfWork(connection_.data());
    build(uow);
    try {
        uow.commit();
    } catch (const UnitOfWorkError& e) {
        if (!e.refused())
            throw;
        ++skipped_;
        return false;
    }
    ++applied_;
    return true;
}

} // namespace tv::core
