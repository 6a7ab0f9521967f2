/*
 * Holds the slip rules shared by both slip windows. Among them are which columns are amounts, how
 * the total and its capitals are made, and how a new row is seeded. It also saves and deletes rows
 * through a unit of work. AppendSlip seeds the row that SaveSlip later sends. SaveSlip recomputes
 * hj and dxze first, and for an inserted slip it saves under a number SaveWithFreeNumber hands in.
 * The Sql functions only build query text, with ztAndClause appended as given.
 */
#include "records/payments/uBfy_yzSlip.h"

#include "classlib/csAllClass.h"
#include "classlib/csFormBase.h"
#include "core/DataModule.h"
#include "core/DataModule_DocNo.h"
#include "core/EditCycle.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"
#include "records/payments/OwnerPayments.h"

#include <cmath>

using tv::data::ClientDataSet;

namespace tv::records {

QStringList SlipTotalColumns()
{
    // Seventeen columns make up the total. hj is the total itself, and znj is left out of it.
    return {QStringLiteral("yj"),     QStringLiteral("yj1"),    QStringLiteral("yj2"),    QStringLiteral("yj3"),
            QStringLiteral("fwzj"),   QStringLiteral("rsfy"),   QStringLiteral("lsfy"),   QStringLiteral("ydfy"),
            QStringLiteral("mqfy"),   QStringLiteral("dsf"),    QStringLiteral("swf"),    QStringLiteral("field1"),
            QStringLiteral("field2"), QStringLiteral("field3"), QStringLiteral("field4"), QStringLiteral("field5"),
            QStringLiteral("field6")};
}

QStringList SlipAmountColumns()
{
    // Adds znj and hj to the seventeen, so AppendSlip zeroes nineteen columns.
    return SlipTotalColumns() << QStringLiteral("znj") << QStringLiteral("hj");
}

double SlipTotal(ClientDataSet* slips)
{
    double sum = 0;
    for (const QString& c : SlipTotalColumns())
        sum += slips->FieldByName(c).AsFloat();
    // Rounds to cents. For example, 12.3 + 4.567 = 16.867, times 100 gives 1686.7, which rounds to
    // 1687, so the total is 16.87.
    return std::round(sum * 100) / 100;
}

void UpdateSlipTotal(ClientDataSet* slips)
{
    const double total = SlipTotal(slips);
    slips->FieldByName(QStringLiteral("hj")).setAsFloat(total);
    // The capitals are made from the two-decimal text of the rounded total, so dxze matches hj.
    // For example, 16.87 goes in as "16.87".
    slips->FieldByName(QStringLiteral("dxze"))
        .setAsString(GetAllClass()->FormBasePart->MoneyToChinese(QString::number(total, 'f', 2)));
}

qint64 AppendSlip(ClientDataSet* slips, const QString& account)
{
    // The id and the number are both taken before Append. If either call throws, slips_ gets no
    // half-filled row.
    const qint64 id = GetMaxId(QStringLiteral("bfy_yz"));
    QString number;
    NextDocumentNumber(kSlipDocKind, number, RowAccount(account));
    slips->Append();
    slips->FieldByName(QStringLiteral("id")).setAsInteger(id);
    slips->FieldByName(QStringLiteral("dj_h")).setAsString(number);
    for (const QString& c : SlipAmountColumns())
        slips->FieldByName(c).setAsFloat(0);
    slips->FieldByName(QStringLiteral("ztname")).setAsString(RowAccount(account));
    // expand9 is today at midnight. SlipsSql filters and sorts on this day, so a new slip shows in
    // any period that contains today.
    slips->FieldByName(QStringLiteral("expand9")).setAsDateTime(QDateTime(tv::system::Clock::now().date(), QTime(0, 0)));
    slips->FieldByName(QStringLiteral("sfr")).setAsString(OperatorCode);
    return id;
}

namespace {
void send(ClientDataSet* slips)
{
    // Applies every pending change of the dataset in one unit of work and commits them together.
    tv::core::UnitOfWork uow;
    uow.apply(*slips);
    uow.commit();
}
} // namespace

void SaveSlip(ClientDataSet* slips)
{
    // Whether the row is an insert is read before Edit runs. A browsed row is put in edit so that
    // UpdateSlipTotal can write hj and dxze.
    const bool isNew = slips->State() == tv::data::DataSetState::Insert;
    if (slips->State() == tv::data::DataSetState::Browse)
        slips->Edit();
    // The total is made again at save, so a slip whose parts changed without leaving an amount box
    // still stores a matching hj and dxze.
    UpdateSlipTotal(slips);
    // Refused: the slip stays as typed, its change waits in no log for a later save.
    SendEditedRow(*slips, [&] {
        // An existing slip keeps its number and is sent as it stands.
        if (!isNew) {
            send(slips);
            return;
        }
        // A new slip's number is provisional: taken at another desk meanwhile,
        // the account's next free one goes in (the form shows it) and the slip is
        // saved again.
        const QString account = slips->FieldByName(QStringLiteral("ztname")).AsString();
        const qint64 ownId = slips->FieldByName(QStringLiteral("id")).AsInteger();
        QString number = slips->FieldByName(QStringLiteral("dj_h")).AsString();
        SaveWithFreeNumber(
            kSlipDocKind, number,
            [&](const QString& n) {
                // The row is only put in edit when the number given differs, so an unchanged
                // number leaves the row as it is.
                if (slips->FieldByName(QStringLiteral("dj_h")).AsString() != n) {
                    slips->Edit();
                    slips->FieldByName(QStringLiteral("dj_h")).setAsString(n);
                    slips->Post();
                }
                // RequireFreeNumber is recorded in the same unit of work as the row, so the two
                // are committed together.
                tv::core::UnitOfWork uow;
                RequireFreeNumber(uow, kSlipDocKind, n, ownId, account);
                uow.apply(*slips);
                uow.commit();
            },
            {}, {}, account);
    });
}

void DeleteSlip(ClientDataSet* slips)
{
    // Delete drops the row locally. If the server refuses, CancelUpdates brings the row back and
    // the exception goes on to the caller.
    slips->Delete();
    try {
        send(slips);
    } catch (...) {
        slips->CancelUpdates();
        throw;
    }
}

QString SlipsSql(const QDate& start, const QDate& end, const QString& code, const QString& ownerName,
                 const QString& ztAndClause)
{
    // isnull turns a null code or khname into an empty string so the like test can still apply.
    // expand9 is compared as its eight-character yyyyMMdd day, so string order is day order and a
    // slip timed late on the end day still counts.
    return QStringLiteral("select * from fw_data_xzl_my..bfy_yz where isnull(code,'') like ") + SqlLikeContains(code)
        + QStringLiteral(" and isnull(khname,'') like ") + SqlLikeContains(ownerName)
        + QStringLiteral(" and convert(char(8), expand9, 112) >= ") + SqlText(start.toString(QStringLiteral("yyyyMMdd")))
        + QStringLiteral(" and convert(char(8), expand9, 112) <= ") + SqlText(end.toString(QStringLiteral("yyyyMMdd")))
        + ztAndClause + QStringLiteral(" order by convert(char(8), expand9, 112)");
}

QString SlipByNumberSql(const QString& number, const QString& ztAndClause)
{
    return QStringLiteral("select * from fw_data_xzl_my..bfy_yz where dj_h=") + SqlText(number) + ztAndClause;
}

QString SlipPrintSql(qint64 id, const QString& ztAndClause)
{
    // top 1 limits the print to a single row even if more rows match.
    return QStringLiteral("select top 1 * from fw_data_xzl_my..bfy_yz where id=") + SqlInteger(id) + ztAndClause;
}

QString SlipOwnerSql(const QString& ownerId, const QString& ztAndClause)
{
    // Filters by flag=678 and the owner id. The account clause is appended last, so its condition
    // joins the same where.
    return QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=678 and id=") + SqlInteger(ownerId)
        + ztAndClause;
}

} // namespace tv::records
