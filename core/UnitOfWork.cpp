#include "core/UnitOfWork.h"

#include "core/DataModule.h"

#include <algorithm>

namespace tv::core {

using tv::remote::Value;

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

void UnitOfWork::apply(tv::data::ClientDataSet& dataSet)
{
    steps_.push_back({Value(), &dataSet});
}

void UnitOfWork::commit()
{
    Value::List wire;
    std::vector<tv::data::ClientDataSet*> applied;
    try {
        for (const Step& s : steps_) {
            if (!s.dataSet) {
                if (s.step.isNull())
                    throw UnitOfWorkError(QStringLiteral("要保存的数据集已不存在"));
                wire.push_back(s.step);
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
    } catch (const std::exception& e) {
        throw UnitOfWorkError(QString::fromUtf8(e.what()));
    }
    // Applied: the logs the server took become the datasets' originals.
    for (tv::data::ClientDataSet* ds : applied)
        ds->MergeChangeLog();
    steps_.clear();
}

} // namespace tv::core
