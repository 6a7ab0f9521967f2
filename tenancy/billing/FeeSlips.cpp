/*
 * Implements the fee-slip operations on a caller's ClientDataSet through the row helpers put, real
 * and trimmed. StartNewFeeSlip reopens the set, appends one row, numbers it as document kind 6 in
 * the house's account, and calls FillFeeSlipTenant, which may move the row to that account and
 * copy the current tenancy's names. RecomputeFeeSlipTotal keeps hj and its capitals dxze in step
 * with the amounts. SaveFeeSlip and DeleteFeeSlip each send their change through a UnitOfWork.
 * Several steps reuse the shared DM->cdsPublic set for lookups.
 */
#include "tenancy/billing/FeeSlips.h"

#include "tenancy/engine/RowValues.h"
#include "tenancy/engine/TenancyDataSets.h"

#include "classlib/csAllClass.h"
#include "core/DataModule.h"
#include "core/DataModule_DocNo.h"
#include "core/DataModule_Records.h"
#include "core/EditCycle.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"

using namespace tv::tenancy::row;

using tv::data::ClientDataSet;

namespace {

QString capitals(double amount)
{
    // The amount is first fixed to two decimals, so 1234.5 is converted as "1234.50".
    return GetAllClass()->FormBasePart->MoneyToChinese(QString::number(amount, 'f', 2));
}

QString day(const QDate& d)
{
    // yyyyMMdd text compares in date order against the style-112 convert used in FeeSlipsSql, so
    // 20240301 sorts before 20240315.
    return SqlText(d.toString(QStringLiteral("yyyyMMdd")));
}

} // namespace

double FeeSlipTotal(ClientDataSet& slip)
{
    double sum = 0;
    // Sums the amounts in kFeeSlipAmounts order. znj is not among them.
    for (const char* name : kFeeSlipAmounts)
        sum += real(slip, name);
    return sum;
}

void RecomputeFeeSlipTotal(ClientDataSet& slip)
{
    try {
        const double total = FeeSlipTotal(slip);
        // A browsing row is put into edit. A row already being inserted or edited keeps its state.
        if (slip.State() == tv::data::DataSetState::Browse)
            slip.Edit();
        slip.FieldByName(QStringLiteral("hj")).setAsFloat(total);
        put(slip, "dxze", capitals(total));
    } catch (...) {
        // An amount that does not read yet: the total follows at the next exit.
    }
}

qint64 StartNewFeeSlip(ClientDataSet& slip, const QString& houseId, const QString& roomCode, const QString& label)
{
    // Reopening the set drops whatever it held before the new row is appended.
    OpenSql(QStringLiteral("select * from fw_data_xzl_my..bfy where id=0") + ZtAndClause, &slip);
    const qint64 id = GetMaxId(QStringLiteral("bfy"));
    // The slip belongs to the house's account, numbered among its slips.
    const QString account = HouseAccount(houseId);
    QString number;
    // A kind-6 number in the house's account. SaveFeeSlip may still replace it if another desk
    // takes it first.
    NextDocumentNumber(6, number, account);
    slip.Append();
    slip.FieldByName(QStringLiteral("id")).setAsInteger(id);
    put(slip, "dj_h", number);
    put(slip, "ztname", account);
    // Every amount, and znj and hj after them, starts at zero.
    for (const char* name : kFeeSlipAmounts)
        slip.FieldByName(QLatin1String(name)).setAsFloat(0);
    slip.FieldByName(QStringLiteral("znj")).setAsFloat(0);
    slip.FieldByName(QStringLiteral("hj")).setAsFloat(0);
    slip.FieldByName(QStringLiteral("expand9")).setAsDateTime(tv::system::Clock::today().startOfDay());
    // A blank house id leaves fw_id unset, so FillFeeSlipTenant neither moves the account nor has
    // a house to match.
    if (!houseId.trimmed().isEmpty())
        slip.FieldByName(QStringLiteral("fw_id")).setAsInteger(SqlInteger(houseId.trimmed()).toLongLong());
    put(slip, "code", roomCode);
    put(slip, "glc", label);
    put(slip, "sfr", OperatorCode);
    // Must come after fw_id and ztname are set, because FillFeeSlipTenant reads both.
    FillFeeSlipTenant(slip, roomCode);
    return id;
}

void FillFeeSlipTenant(ClientDataSet& slip, const QString& roomCode)
{
    // A house picked for a new slip takes the slip into the house's account,
    // numbered there; a stored slip keeps its account.
    const QString houseId = trimmed(slip, "fw_id");
    // If the row cannot be moved into the house's account, the step throws kOtherAccountRow before
    // any tenant is looked up.
    if (!houseId.isEmpty() && !MoveNewDocumentTo(&slip, 6, HouseAccount(houseId)))
        throw tv::data::DataSetError(kOtherAccountRow);
    // The tenancy is searched in the row's own account via RowAccountClause, not the session's
    // ZtAndClause.
    OpenSql(QStringLiteral("select * from fw_data_xzl_my..client_into where istrue=1 and fw_code=") + SqlText(roomCode)
                + RowAccountClause(trimmed(slip, "ztname")),
            DM->cdsPublic);
    DM->cdsPublic->First();
    // When there is no current tenancy, both khname and hth are written empty, which clears values
    // from an earlier pick.
    const bool found = !DM->cdsPublic->IsEmpty();
    put(slip, "khname", found ? DM->cdsPublic->FieldByName(QStringLiteral("zkhname")).AsString() : QString());
    put(slip, "hth", found ? DM->cdsPublic->FieldByName(QStringLiteral("hth")).AsString() : QString());
}

QString FeeSlipsSql(const QString& room, const QString& tenant, const QDate& start, const QDate& end)
{
    // isnull turns null code or khname into '' so that such rows can still meet the LIKE patterns.
    return QStringLiteral("select * from fw_data_xzl_my..bfy  where isnull(code,'') like ") + SqlLikeContains(room)
        + QStringLiteral(" and isnull(khname,'') like ") + SqlLikeContains(tenant)
        + QStringLiteral(" and convert(char(8), expand9, 112) >= ") + day(start)
        + QStringLiteral(" and convert(char(8), expand9, 112) <= ") + day(end) + ZtAndClause
        + QStringLiteral(" order by convert(char(8), expand9, 112)");
}

QString FeeSlipByNumberSql(const QString& docNo)
{
    // The journal row's own account: numbers restart in every account the head office sees.
    return QStringLiteral("select * from fw_data_xzl_my..bfy where dj_h=") + SqlText(docNo) + DocLookupClause();
}

QString FeeSlipPrintSql(qint64 id)
{
    return QStringLiteral("select top 1 * from fw_data_xzl_my..bfy where id=") + SqlInteger(id) + ZtAndClause;
}

QString FeeSlipSaveRefusal(ClientDataSet& slip)
{
    if (trimmed(slip, "code").isEmpty())
        return QStringLiteral("请选择房号！");
    auto* bank = slip.FindField(QStringLiteral("sflx_type"));
    // The bank counts as missing if the field is absent, null, blank or "0".
    if (!bank || bank->IsNull() || trimmed(slip, "sflx_type").isEmpty() || trimmed(slip, "sflx_type") == QLatin1String("0"))
        return QStringLiteral("请选择对应银行！");
    return {};
}

void SaveFeeSlip(ClientDataSet& slip)
{
    // A new slip's "Bfd" number, taken when it started, is provisional:
    // another desk may have saved a slip under it meanwhile.
    const bool isNew = slip.State() == tv::data::DataSetState::Insert
        || (slip.State() != tv::data::DataSetState::Inactive && !slip.IsEmpty()
            && slip.RecordUpdateStatus() == tv::data::UpdateStatus::Inserted);
    const qint64 id = slip.FieldByName(QStringLiteral("id")).AsInteger();
    QString number = trimmed(slip, "dj_h");
    const QString account = trimmed(slip, "ztname");
    // Writes the number and capitals, posts, and for a new slip checks inside the same unit that
    // the number is still free before applying.
    const auto save = [&](const QString& n) {
        if (slip.State() == tv::data::DataSetState::Browse)
            slip.Edit();
        put(slip, "dj_h", n);
        put(slip, "dxze", capitals(real(slip, "hj")));
        slip.Post();
        tv::core::UnitOfWork uow;
        if (isNew)
            RequireFreeNumber(uow, 6, n, id, account);
        uow.apply(slip);
        uow.commit();
    };
    // Refused: the slip stays in edit as typed; its change waits in no log.
    SendEditedRow(slip, [&] {
        // Only new slips whose number carries the kind-6 prefix go through SaveWithFreeNumber. Any
        // other number is saved exactly as it stands.
        if (isNew && number.startsWith(DocumentPrefix(6)))
            SaveWithFreeNumber(6, number, save, {}, {}, account);
        else
            save(number);
    });
}

void DeleteFeeSlip(ClientDataSet& slip)
{
    tv::core::UnitOfWork uow;
    // The log row and the deletion commit together. If the commit fails, CancelUpdates brings the
    // deleted row back and the error is rethrown.
    uow.exec(LogInsertSql(QStringLiteral("删除"), trimmed(slip, "code"), trimmed(slip, "khname"), trimmed(slip, "ztname")));
    slip.Delete();
    uow.apply(slip);
    try {
        uow.commit();
    } catch (...) {
        slip.CancelUpdates();
        throw;
    }
}
