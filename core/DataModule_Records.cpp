#include "core/DataModule_Records.h"

#include "core/DataModule.h"
#include "core/EditCycle.h"
#include "core/Session.h"
#include "core/CoreUi.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"
#include "platform/ui/Dialogs.h"

using tv::data::ClientDataSet;
using tv::data::DataSetState;

namespace {

QString currentJsMan(ClientDataSet* ds)
{
    return ds->IsEmpty() ? QString() : ds->FieldByName(QStringLiteral("js_man")).AsString();
}

// Writes the lock columns and applies; the success text only once the server
// took the change. A refusal is shown and the local change undone.
void applyLock(ClientDataSet* ds, const QString& man, const QString& dir, const QString& success, const QString& failure)
{
    ds->Edit();
    ds->FieldByName(QStringLiteral("js_man")).setAsString(man);
    ds->FieldByName(QStringLiteral("js_date")).setAsDateTime(tv::system::Clock::now());
    ds->FieldByName(QStringLiteral("dj_dir")).setAsString(dir);
    ds->Post();
    try {
        ds->ApplyUpdates(-1);
    } catch (const std::exception& e) {
        try {
            ds->CancelUpdates();
        } catch (...) {
        }
        tv::core::Note(failure + QString::fromUtf8(e.what()));
        return;
    }
    tv::core::Note(success);
}

// The log row and the record's change go to the server as one unit: a refusal
// stores neither, keeps the dataset's change log as it was and raises with the
// server's reason. A provisional number taken meanwhile raises as it is, for
// the free-number road to save again under the next one.
void commitOrRaise(tv::core::UnitOfWork& unit)
{
    try {
        unit.commit();
    } catch (const tv::core::DocumentNumberTaken&) {
        throw;
    } catch (const tv::core::UnitOfWorkError& e) {
        throw tv::data::DataSetError(e.text());
    }
}

// The table a dataset's rows are stored in, for the guards of its save; empty
// for a provider of no fixed table.
QString StoredTable(const ClientDataSet& ds)
{
    static const char* const baseinfo[] = {"dsFw",  "dsClient", "dsOpr",  "dsHx",   "dsAdd",     "dsWhtype",
                                           "dsQtsr_type", "dsAq", "dsKhsj", "dsSbpc", "dsWh", "dsYz",
                                           "dsYz_fk", "dsGdzc", "dsGdzc_fk", "dsYhhz", "dszh_type"};
    static const std::pair<const char*, const char*> others[] = {
        {"dsClient_into", "client_into"}, {"dsCb", "cb"}, {"dsTf", "tf"}, {"dsBfy", "bfy"}, {"dsBfy_yz", "bfy_yz"}};
    const QString p = ds.ProviderName();
    for (const char* name : baseinfo)
        if (p.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QStringLiteral("baseinfo");
    for (const auto& [name, table] : others)
        if (p.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(table);
    return {};
}

// A stored row whose audit lock is another operator's is left to that
// operator: checked as the save's unit runs, whatever the form showed. Of
// the base data only the kinds audited carry the lock (clients keep other
// text in js_man).
void forbidOthersLock(tv::core::UnitOfWork& unit, ClientDataSet& ds)
{
    const QString table = StoredTable(ds);
    tv::data::Field* id = ds.FindField(QStringLiteral("id"));
    if (table.isEmpty() || !id || !ds.FindField(QStringLiteral("js_man")))
        return;
    ForbidOthersLock(unit, table, id->AsInteger());
}

} // namespace

void ForbidOthersLock(tv::core::UnitOfWork& unit, const QString& table, qint64 id)
{
    const QString kinds = table == QLatin1String("baseinfo") ? QStringLiteral(" and flag in (4,8,23,29,111,999)")
                                                             : QString();
    unit.forbid(QStringLiteral("select 1 from fw_data_xzl_my..") + table + QStringLiteral(" where id=") + SqlInteger(id)
                    + kinds + QStringLiteral(" and isnull(js_man,'')<>'' and js_man<>") + SqlText(OperatorCode),
                QStringLiteral("该数据已经审核，你没有权力操作数据!"));
}

QString LogInsertSql(const QString& action, const QString& houseCode, const QString& clientName, const QString& account)
{
    const QString now = tv::system::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString comma = QStringLiteral(",");
    return QStringLiteral("insert into log1(gn,dz,fw_code,zkhname,czr,czdate,ztname) values(") + SqlText(FunctionTitle)
           + comma + SqlText(action) + comma + SqlText(houseCode) + comma + SqlText(clientName) + comma
           + SqlText(OperatorCode) + comma + SqlText(now) + comma + SqlText(RowAccount(account)) + QStringLiteral(")");
}

QString LogAboutRowSql(const QString& action, const QString& houseCode, const QString& clientName,
                       const QString& table, qint64 id)
{
    const QString now = tv::system::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString comma = QStringLiteral(",");
    return QStringLiteral("insert into log1(gn,dz,fw_code,zkhname,czr,czdate,ztname) select ") + SqlText(FunctionTitle)
           + comma + SqlText(action) + comma + SqlText(houseCode) + comma + SqlText(clientName) + comma
           + SqlText(OperatorCode) + comma + SqlText(now) + QStringLiteral(",ztname from fw_data_xzl_my..") + table
           + QStringLiteral(" where id=") + SqlInteger(id);
}

void SaveWithLog(ClientDataSet* dataSet, const QString& houseCode, const QString& clientName)
{
    SaveWithLog(dataSet, houseCode, clientName, {});
}

void SaveWithLog(ClientDataSet* dataSet, const QString& houseCode, const QString& clientName,
                 const std::function<void(tv::core::UnitOfWork&)>& guards)
{
    const DataSetState state = dataSet->State();
    QString action;
    if (state == DataSetState::Insert) {
        tv::data::Field* id = dataSet->FindField(QStringLiteral("id"));
        if (id && id->IsNull()) {
            dataSet->Cancel();
            throw tv::data::DataSetError(QStringLiteral("没有需要保存的数据！"));
        }
        action = QStringLiteral("新增");
    } else if (state == DataSetState::Edit) {
        action = QStringLiteral("修改");
    }
    // The head office saves rows of every account: the log row goes with the row's own.
    const tv::data::Field* ztname = dataSet->FindField(QStringLiteral("ztname"));
    const QString account = ztname ? ztname->AsString() : QString();
    try {
        if (tv::data::Field* f = dataSet->FindField(QStringLiteral("expand30")))
            if (f->AsString().isEmpty())
                f->setAsString(RowAccount(account));
    } catch (...) {
        // A set that cannot take it saves without it.
    }
    dataSet->Post();
    tv::core::UnitOfWork unit;
    if (guards)
        guards(unit);
    if (state == DataSetState::Edit)
        forbidOthersLock(unit, *dataSet);
    if (!action.isEmpty())
        unit.exec(LogInsertSql(action, houseCode, clientName, account));
    unit.apply(*dataSet);
    try {
        commitOrRaise(unit);
    } catch (...) {
        // Refused: the row goes back into edit as it was typed, so the
        // operator can correct it and save again, or cancel it; its change
        // never waits in the log for the next save.
        if (!action.isEmpty()) {
            dataSet->ReturnToEdit();
            if (dataSet->State() == DataSetState::Browse)
                dataSet->Edit();
        }
        throw;
    }
}

bool DeleteWithLog(ClientDataSet* dataSet, const QString& what, const QString& houseCode)
{
    return DeleteWithLog(dataSet, what, houseCode, {});
}

bool DeleteWithLog(ClientDataSet* dataSet, const QString& what, const QString& houseCode,
                   const std::function<void(tv::core::UnitOfWork&)>& guards)
{
    // Nothing to delete: nothing to ask.
    if (!dataSet->Active() || dataSet->IsEmpty())
        return false;
    if (!tv::ui::Dialogs::yesNo(QStringLiteral("是否要删除该") + what))
        return false;
    tv::data::Field* idField = dataSet->FindField(QStringLiteral("id"));
    const tv::data::Value id = idField ? idField->AsValue() : tv::data::Value();
    // The unit carries the delete alone: a change of the set not applied (an
    // edit, a row never saved) is no part of it and would reach the server
    // with it under the log row "删除". It goes, and the row as the server has
    // it is deleted; a row the server never had is nothing to delete.
    if (dataSet->State() != DataSetState::Browse || dataSet->ChangeCount() > 0) {
        const bool stored = dataSet->State() != DataSetState::Insert
                            && dataSet->RecordUpdateStatus() != tv::data::UpdateStatus::Inserted;
        DropPendingChanges(*dataSet);
        if (!stored || !idField || !dataSet->Locate(QStringLiteral("id"), id))
            return false;
    }
    const tv::data::Field* ztname = dataSet->FindField(QStringLiteral("ztname"));
    const QString account = ztname ? ztname->AsString() : QString();   // the row's own, as SaveWithLog
    dataSet->Delete();
    tv::core::UnitOfWork unit;
    if (guards)
        guards(unit);
    unit.exec(LogInsertSql(QStringLiteral("删除"), houseCode, QString(), account));
    unit.apply(*dataSet);
    try {
        commitOrRaise(unit);
    } catch (...) {
        // Refused: the row comes back; a delete left in the log would go
        // with the next save, without its log row.
        dataSet->CancelUpdates();
        if (idField)
            dataSet->Locate(QStringLiteral("id"), id);
        throw;
    }
    return true;
}

bool CanEditAudited(ClientDataSet* dataSet)
{
    const QString man = currentJsMan(dataSet);
    if (tv::core::TrimControls(man).isEmpty())
        return true;
    if (man == OperatorCode)
        return true;
    tv::core::Note(QStringLiteral("该数据已经审核，你没有权力操作数据!"));
    return false;
}

void LockRecord(ClientDataSet* dataSet)
{
    if (!CanAudit) {
        tv::core::Note(QStringLiteral("你没数据审核权力，不能审核或取消审核！"));
        return;
    }
    if (dataSet->IsEmpty()) {
        tv::core::Note(QStringLiteral("没有需要审核的信息!"));
        return;
    }
    if (!tv::core::TrimControls(currentJsMan(dataSet)).isEmpty()) {
        tv::core::Note(QStringLiteral("该数据已经锁定，不可重复审核!"));
        return;
    }
    applyLock(dataSet, OperatorCode, PhotoPath, QStringLiteral("审核成功！"), QStringLiteral("审核没有成功：\n"));
}

void UnlockRecord(ClientDataSet* dataSet)
{
    if (!CanAudit) {
        tv::core::Note(QStringLiteral("你没数据审核权力，不能审核或取消审核！"));
        return;
    }
    if (dataSet->IsEmpty()) {
        tv::core::Note(QStringLiteral("没有需要取消审核的信息!"));
        return;
    }
    const QString man = currentJsMan(dataSet);
    if (tv::core::TrimControls(man).isEmpty()) {
        tv::core::Note(QStringLiteral("该数据没有锁定，不需要取消审核!"));
        return;
    }
    if (man != OperatorCode) {
        tv::core::Note(QStringLiteral("解铃还需系铃人，你没权力取消审核!"));
        return;
    }
    applyLock(dataSet, QString(), QString(), QStringLiteral("取消审核成功！"), QStringLiteral("取消审核没有成功：\n"));
}
