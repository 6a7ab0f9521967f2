/*
 * Reads a bill's amounts, totals them, and names how the bill was paid. ReadBillAmounts copies
 * fwzj, lsfy, ydfy, field1 to field6, dsf and swf from the current row, and BillTotal adds them in
 * a fixed order and rounds once with RoundMoney. PaymentKindOf first looks the chosen bank id up
 * in the open DM->cdsSflx, and only when that fails queries baseinfo through DM->cdsPublic1.
 */
#include "tenancy/engine/BillAmounts.h"

#include "tenancy/engine/MoneyRound.h"
#include "tenancy/engine/RowValues.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "platform/data/ClientDataSet.h"

using tv::data::ClientDataSet;
using namespace tv::tenancy::row;

double BillTotal(const BillAmounts& a)
{
    double sum = a.fwzj + a.lsfy + a.ydfy;
    for (double f : a.field)
        sum += f;
    sum += a.dsf + a.swf;
    return RoundMoney(sum);
}

BillAmounts ReadBillAmounts(ClientDataSet& c)
{
    BillAmounts a;
    a.fwzj = real(c, "fwzj");
    a.lsfy = real(c, "lsfy");
    a.ydfy = real(c, "ydfy");
    // Index i fills field[i] from column field(i+1), so field[0] holds field1 and field[5] holds
    // field6.
    for (int i = 0; i < 6; ++i)
        a.field[i] = real(c, QStringLiteral("field%1").arg(i + 1).toLatin1().constData());
    a.dsf = real(c, "dsf");
    a.swf = real(c, "swf");
    return a;
}

QString PaymentKindOf(ClientDataSet& row)
{
    const QString cash = QStringLiteral("现金");
    tv::data::Field* bank = row.FindField(QStringLiteral("sflx_type"));
    // A missing, null, zero or negative bank id means cash.
    if (!bank || bank->IsNull() || bank->AsInteger() <= 0)
        return cash;
    const QString id = QString::number(bank->AsInteger());
    // The bank list the forms choose from; the server when it is not open.
    ClientDataSet* banks = DM->cdsSflx;
    if (banks && banks->Active()) {
        const int k = banks->FieldIndex(QStringLiteral("id"));
        const int name = banks->FieldIndex(QStringLiteral("code"));
        // Scans the cached bank list row by row; a match with a blank name falls through to the
        // server query.
        if (k >= 0 && name >= 0)
            for (int r = 0; r < banks->RecordCount(); ++r)
                if (banks->cellText(r, k).trimmed() == id && !banks->cellText(r, name).trimmed().isEmpty())
                    return banks->cellText(r, name).trimmed();
    }
    // The server query is limited by ZtAndClause and reuses the shared DM->cdsPublic1.
    OpenSql(QStringLiteral("select code from baseinfo where flag=305 and id=") + SqlInteger(id) + ZtAndClause,
            DM->cdsPublic1);
    DM->cdsPublic1->First();
    const QString found = DM->cdsPublic1->IsEmpty() ? QString() : DM->cdsPublic1->Fields(0).AsString().trimmed();
    // Both an empty result and a blank name fall back to cash.
    return found.isEmpty() ? cash : found;
}
