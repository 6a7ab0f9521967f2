/*
 * Collects the steps of one save, each either a map value (kind, sql, and optionally rows,
 * refusal) or a watched dataset. commit turns the steps into one request and sends it through
 * applyUnit on the chosen connection. The server names the index of a refused step; commit maps
 * that index back to the step to word the error and to tell a document-number guard apart. Change
 * logs are merged and the steps cleared only once the request succeeded. PlanApply commits one
 * unit per row, counting refused units as skipped and passing other failures on. The Seen
 * functions build where fragments for those guards.
 */
#include "core/UnitOfWork.h"

#include "core/DataModule.h"
#include "core/RefusalText.h"
#include "core/SqlText.h"
#include "platform/remote/UnitRefusal.h"

#include <algorithm>

namespace tv::core {

using tv::remote::Value;

QString SeenDate(const QString& column, const QDate& seen)
{
    // An invalid date matches null or anything before 1900-01-02, which is the empty date. A valid
    // day D gives col>=D and col<D plus one day.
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
    // isnull makes a null compare as 0. Seen 12.34 gives a range from 12.3350 to 12.3450.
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

// The QPointer goes null if the connection object is deleted, and commit then throws notConnected.
UnitOfWork::UnitOfWork(tv::remote::SocketConnection* connection) : useDataModule_(false), connection_(connection) {}

tv::remote::SocketConnection* UnitOfWork::connection() const
{
    // DM is looked up at commit time, not when the unit is built.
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
    // The number is kept in the step so that a refusal of this step becomes DocumentNumberTaken.
    steps_.push_back({Value::map({{"kind", "forbid"}, {"sql", holdersSql}, {"refusal", refusal}}), nullptr, number});
}

void UnitOfWork::apply(tv::data::ClientDataSet& dataSet)
{
    // Only a pointer is kept. The change log is read at commit, so edits made between apply() and
    // commit are sent.
    steps_.push_back({Value(), &dataSet});
}

void UnitOfWork::commit()
{
    Value::List wire;
    // An index the server gives for a refused step counts wire entries. Skipped datasets add no
    // entry, so sent, not steps_, maps that index back.
    std::vector<const Step*> sent;   // the step behind each entry of wire
    std::vector<tv::data::ClientDataSet*> applied;
    try {
        for (const Step& s : steps_) {
            if (!s.dataSet) {
                // A null step value goes with a null dataSet only when the QPointer lost a dataset
                // that was deleted after apply().
                if (s.step.isNull())
                    throw UnitOfWorkError(QStringLiteral("要保存的数据集已不存在"));
                wire.push_back(s.step);
                sent.push_back(&s);
                continue;
            }
            tv::data::ClientDataSet& ds = *s.dataSet;
            // An inactive dataset is skipped. A dataset added twice is sent once, at its first
            // place.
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
        // Nothing to send: no connection is needed, and the steps are cleared as if committed.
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
        // An index outside sent leaves step null, and the text is then worded against all applied
        // datasets.
        const Step* step = i >= 0 && i < int(sent.size()) ? sent[size_t(i)] : nullptr;
        const QString why = step && step->dataSet ? RefusalText(e.text(), {step->dataSet.data()})
                                                  : RefusalText(e.text(), {applied.begin(), applied.end()});
        if (step && !step->number.isEmpty())
            throw DocumentNumberTaken(why, step->number);
        // Marked refused, which PlanApply counts as a skipped row rather than a failure.
        throw UnitOfWorkError(why, true);
    } catch (const tv::remote::RemoteError& e) {
        // A column the server names is one of the datasets the unit wrote.
        throw UnitOfWorkError(RefusalText(e.text(), {applied.begin(), applied.end()}));
    } catch (const std::exception& e) {
        // Any other exception becomes a failure with refused false.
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
    // Each row gets a fresh unit on the same kind of connection this plan was built with.
    UnitOfWork uow = useDataModule_ ? UnitOfWork() : UnitOfWork(connection_.data());
    build(uow);
    try {
        uow.commit();
    } catch (const UnitOfWorkError& e) {
        // Failures propagate. Rows committed before them stay applied, since each row is its own
        // unit. DocumentNumberTaken is refused too, so it counts as skipped.
        if (!e.refused())
            throw;
        ++skipped_;
        return false;
    }
    ++applied_;
    return true;
}

} // namespace tv::core
