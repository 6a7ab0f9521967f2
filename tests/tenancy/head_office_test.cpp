// The head office works in each row's own account: what a head-office desk
// does to one account's row leaves the other account's rows, which share the
// room codes and numbers, byte for byte as they were, and what it writes
// carries the row's account.
#include "tenancy/billing/Settlement.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "tests/support/QtValues.h"
#include "tests/support/TwoAccounts.h"

#include <gtest/gtest.h>

namespace {

class HeadOffice : public TwoAccounts {};

// The fixture itself: both accounts hold the same codes and numbers, and a
// snapshot sees a change of the account's rows and nothing of the other's.
TEST_F(HeadOffice, TwoAccountsShareCodesAndSnapshotsSeeEachAccountsOwnRows)
{
    for (const char* sql : {"select count(*) from baseinfo where flag=4 and code='A#101'",
                            "select count(*) from cb where dj_h='Sfd0000001'", "select count(*) from tf where dj_h='Tfd0000001'",
                            "select count(*) from bfy where dj_h='Bfd0000001'",
                            "select count(*) from bfy_yz where dj_h='BfY0000001'",
                            "select count(*) from client_into where hth=7001 and istrue=1"})
        EXPECT_EQ(server.value(QString::fromUtf8(sql)), "2") << sql;
    const Snapshot before = snapshot(other());
    ASSERT_FALSE(before.isEmpty());
    server.sql(QStringLiteral("update cb set ysje=1 where id=%1").arg(rows(mine()).unpaidBill));
    EXPECT_TRUE(unchanged(other(), before));
    server.sql(QStringLiteral("update cb set ysje=1 where id=%1").arg(rows(other()).unpaidBill));
    EXPECT_FALSE(unchanged(other(), before));
    headOffice();
    EXPECT_EQ(ZtName, HeadOfficeName);
    EXPECT_TRUE(ZtAndClause.isEmpty());
}

} // namespace
