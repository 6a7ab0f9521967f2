/*
 * Holds the owner-contract and fixed-expense rules that need no form: date and text helpers,
 * ending the current row of a client data set, and copying that row into the Picked* hand-over
 * globals. EndContract and both hand-over functions work on the data set's current row and check
 * istrue first. A row already ended can therefore be neither ended again nor paid. EndContract
 * writes through the data set's own edit, post and apply cycle.
 */
#include "records/basedata/OwnerContracts.h"

#include "classlib/csAllClass.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"

namespace tv::records {

using tv::data::ClientDataSet;

QDate OwnerContractEnd(const QDate& start)
{
    if (!start.isValid())
        return QDate();
    // Same day a year on. When that day does not exist, the last day of that month is used
    // instead. A start of 2023-05-10 gives 2024-05-10, and after the shift the end is 2024-05-09.
    QDate end(start.year() + 1, start.month(), start.day());
    if (!end.isValid()) {
        const QDate first(start.year() + 1, start.month(), 1);
        end = QDate(first.year(), first.month(), first.daysInMonth());
    }
    // One day back through the class library's day shift on yyyymmdd text.
    const QString shifted
        = GetAllClass()->DatetimePart->ShiftDateStr(end.toString(QStringLiteral("yyyyMMdd")), -1, 2);
    // A shifted text that does not parse as yyyyMMdd yields an invalid QDate.
    return QDate::fromString(shifted, QStringLiteral("yyyyMMdd"));
}

QString OwnerRoomCode(const QString& buildingNumber, const QString& code)
{
    // With building A3, code 0201 is stored as A3#0201, while A3#0201 is returned unchanged, so a
    // saved code can pass through again without growing.
    if (code.contains(QLatin1Char('#')))
        return code;
    return buildingNumber + QLatin1Char('#') + code;
}

QString DetailsAfterEnd(const QString& details, const QDateTime& oldEnd, const QDate& today)
{
    if (!oldEnd.isValid() || oldEnd.date() == today)
        return details;
    const QString note = QStringLiteral("原支付结束日期为：") + oldEnd.date().toString(QStringLiteral("yyyy-MM-dd"));
    // Details that are only whitespace are replaced by the note rather than kept in front of it.
    if (details.trimmed().isEmpty())
        return note;
    return details + QLatin1Char('\n') + note;
}

bool EndContract(ClientDataSet* ds, const QDateTime& now)
{
    if (!ds || ds->IsEmpty())
        return false;
    if (!ds->FieldByName(QStringLiteral("istrue")).AsBoolean())
        return false;
    // Read before the edit, because the same column is overwritten with now below.
    const QDateTime oldEnd = ds->FieldByName(QStringLiteral("zjyxq")).AsDateTime();
    ds->Edit();
    ds->FieldByName(QStringLiteral("istrue")).setAsBoolean(false);
    tv::data::Field& details = ds->FieldByName(QStringLiteral("expand20"));
    details.setAsString(DetailsAfterEnd(details.AsString(), oldEnd, now.date()));
    ds->FieldByName(QStringLiteral("zjyxq")).setAsDateTime(now);
    ds->Post();
    // Nothing reaches the server before this apply. On a refusal, the posted change is cancelled
    // in the data set so the row shows what the server still holds. A failing cancel is swallowed
    // so that the apply's own exception is the one that propagates.
    try {
        ds->ApplyUpdates(-1);
    } catch (...) {
        try {
            ds->CancelUpdates();
        } catch (...) {
        }
        throw;
    }
    return true;
}

namespace {

QString dateText(ClientDataSet* ds, const char* column)
{
    const QDateTime d = ds->FieldByName(QString::fromLatin1(column)).AsDateTime();
    // A null or invalid date is handed over as an empty string.
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

bool payable(ClientDataSet* ds)
{
    return ds && !ds->IsEmpty() && ds->FieldByName(QStringLiteral("istrue")).AsBoolean();
}

} // namespace

bool HandOverOwner(ClientDataSet* ds)
{
    if (!payable(ds))
        return false;
    PickedId = ds->FieldByName(QStringLiteral("id")).AsString();
    PickedName = ds->FieldByName(QStringLiteral("name")).AsString();
    PickedCode = ds->FieldByName(QStringLiteral("code")).AsString();
    PickedMeterNo = ds->FieldByName(QStringLiteral("expand12")).AsString();
    PickedInfo = dateText(ds, "expand16");
    return true;
}

bool HandOverFixedExpense(ClientDataSet* ds)
{
    if (!payable(ds))
        return false;
    PickedId = ds->FieldByName(QStringLiteral("id")).AsString();
    // The fixed-expense columns map differently from the owner ones: PickedName comes from code,
    // PickedCode from expand12, and PickedIdNo from main_tree.
    PickedName = ds->FieldByName(QStringLiteral("code")).AsString();
    PickedIdNo = ds->FieldByName(QStringLiteral("main_tree")).AsString();
    PickedCode = ds->FieldByName(QStringLiteral("expand12")).AsString();
    PickedInfo = dateText(ds, "expand16");
    return true;
}

} // namespace tv::records
