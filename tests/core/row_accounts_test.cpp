// The account of a picked row, read the one way every form reads it.
#include "core/RowAccounts.h"

#include "core/Session.h"
#include "tests/support/TwoAccounts.h"

#include <gtest/gtest.h>

namespace {

class AccountsOfRows : public TwoAccounts {};

// The account of a picked row: the head office reads any account's, a desk
// only its own; anything but a number and a table name reads none.
TEST_F(AccountsOfRows, TheAccountOfAPickedRow)
{
    const Rows& theirs = rows(other());
    const Rows& own = rows(mine());
    headOffice();
    EXPECT_EQ(AccountOfRow(QStringLiteral("baseinfo"), QString::number(theirs.house101)), other());
    EXPECT_EQ(AccountOfRow(QStringLiteral("client_into"), theirs.tenancy101), other());
    EXPECT_EQ(AccountOfRow(QStringLiteral("cb"), own.paidBill), mine());
    EXPECT_EQ(AccountOfRow(QStringLiteral("baseinfo"), QStringLiteral("999999")), QString());
    ownAccount();
    EXPECT_EQ(AccountOfRow(QStringLiteral("baseinfo"), own.house101), mine());
    EXPECT_EQ(AccountOfRow(QStringLiteral("baseinfo"), theirs.house101), QString());
    for (const QString& id : {QStringLiteral(""), QStringLiteral("1 or 1=1"), QStringLiteral("x")})
        EXPECT_EQ(AccountOfRow(QStringLiteral("baseinfo"), id), QString()) << id.toStdString();
    EXPECT_EQ(AccountOfRow(QStringLiteral("baseinfo where 1=1 --"), own.house101), QString());
}

} // namespace
