// The core road for two operators of one account on one stand-in: provisional
// document numbers, updates guarded by the value the operator saw, and plans
// applied only where their rows still hold what was shown.
#include "core/DataModule.h"
#include "core/DataModule_DocNo.h"
#include "core/DataModule_Password.h"
#include "core/UnitOfWork.h"
#include "tests/support/TwoOperators.h"

#include <gtest/gtest.h>

using tv::core::DocumentNumberTaken;
using tv::core::PlanApply;
using tv::core::UnitOfWork;
using tv::core::UnitOfWorkError;

namespace {

class TwoOperatorsTest : public TwoOperators {
protected:
    QString refusalOf(UnitOfWork& uow)
    {
        try {
            uow.commit();
        } catch (const UnitOfWorkError& e) {
            return e.text();
        }
        return QStringLiteral("<committed>");
    }
    // A check-in under number: its own row, saved through the free-number road.
    // Returns the numbers shown to the operator.
    QStringList saveTenancy(qint64 id, QString& number)
    {
        QStringList shown;
        SaveWithFreeNumber(
            4, number,
            [&](const QString& n) {
                UnitOfWork uow;
                RequireFreeNumber(uow, 4, n);
                uow.exec(QStringLiteral("insert into fw_data_xzl_my..client_into(id,dj_h,ztname,istrue,oprname) values(")
                         + SqlInteger(id) + QStringLiteral(",") + SqlText(n) + QStringLiteral(",") + SqlText(ZtName)
                         + QStringLiteral(",1,") + SqlText(OperatorCode) + QStringLiteral(")"));
                uow.commit();
            },
            [&](const QString& n) { shown << n; });
        return shown;
    }
    QString numberOf(qint64 tenancyId) const
    {
        return server.value(QStringLiteral("select dj_h from client_into where id=%1").arg(tenancyId));
    }
};

TEST_F(TwoOperatorsTest, DesksAreTwoLoggedInClients)
{
    EXPECT_EQ(DM, dm.get());
    EXPECT_EQ(OperatorCode, operatorA());
    asB([&] {
        EXPECT_EQ(DM, dmB.get());
        EXPECT_EQ(OperatorCode, operatorB());
        PickedId = QStringLiteral("picked at B");
        ExecSql(QStringLiteral("insert into fw_data_xzl_my..baseinfo(id,flag,code,ztname) values(9101,4,'B-1',")
                + SqlText(ZtName) + QStringLiteral(")"));
    });
    EXPECT_EQ(DM, dm.get());
    EXPECT_EQ(OperatorCode, operatorA());
    EXPECT_EQ(PickedId, QString());   // each desk its own hand-over values
    EXPECT_EQ(asB([] { return PickedId; }), QStringLiteral("picked at B"));
    // Each on its own connection to the one account.
    OpenSql(QStringLiteral("select code from fw_data_xzl_my..baseinfo where id=9101"), DM->cdsPublic);
    EXPECT_EQ(DM->cdsPublic->Fields(0).AsString(), QStringLiteral("B-1"));
    // Desk A comes back also when B's step throws.
    EXPECT_THROW(asB([]() -> int { throw std::runtime_error("B failed"); }), std::runtime_error);
    EXPECT_EQ(DM, dm.get());
}

// Both desks open a check-in and take one provisional number; whichever saves
// second is moved to the next free number, shown it, and saved.
TEST_F(TwoOperatorsTest, ProvisionalNumbersNeverShared)
{
    for (const bool bFirst : {true, false}) {
        SCOPED_TRACE(bFirst ? "B saves first" : "A saves first");
        server.sql(QStringLiteral("delete from client_into"));
        const qint64 idA = 8001, idB = 8002;
        QString numberA, numberB;
        NextDocumentNumber(4, numberA);
        asB([&] { NextDocumentNumber(4, numberB); });
        ASSERT_EQ(numberA, numberB);
        const QString taken = numberA;
        QStringList shownA, shownB;
        if (bFirst) {
            shownB = asB([&] { return saveTenancy(idB, numberB); });
            shownA = saveTenancy(idA, numberA);
        } else {
            shownA = saveTenancy(idA, numberA);
            shownB = asB([&] { return saveTenancy(idB, numberB); });
        }
        const QString next = NextNumberAfter(QStringLiteral("Rzd"), taken);
        EXPECT_EQ(numberOf(bFirst ? idB : idA), taken);
        EXPECT_EQ(numberOf(bFirst ? idA : idB), next);
        EXPECT_EQ(bFirst ? shownA : shownB, QStringList{next});
        EXPECT_TRUE((bFirst ? shownB : shownA).isEmpty());
        EXPECT_EQ(bFirst ? numberA : numberB, next);
    }
    EXPECT_EQ(server.value(QStringLiteral("select count(distinct dj_h) from client_into")), QStringLiteral("2"));
}

TEST_F(TwoOperatorsTest, NumberGuardRefusesOnlyAnotherHolder)
{
    server.sql(QStringLiteral("insert into client_into(id,dj_h,ztname) values(8101,'Rzd0000007','%1')").arg(server.phone()));
    // The document's own row does not count.
    UnitOfWork own;
    RequireFreeNumber(own, 4, QStringLiteral("Rzd0000007"), 8101);
    own.exec(QStringLiteral("update fw_data_xzl_my..client_into set oprname='x' where id=8101"));
    EXPECT_EQ(refusalOf(own), QStringLiteral("<committed>"));
    // Another account's number does not count either.
    server.sql(QStringLiteral("insert into client_into(id,dj_h,ztname) values(8102,'Rzd0000008','other')"));
    UnitOfWork otherAccount;
    RequireFreeNumber(otherAccount, 4, QStringLiteral("Rzd0000008"));
    otherAccount.exec(QStringLiteral("update fw_data_xzl_my..client_into set oprname='y' where id=8101"));
    EXPECT_EQ(refusalOf(otherAccount), QStringLiteral("<committed>"));
    // Held by another document of the account: nothing written, the number named.
    UnitOfWork taken;
    taken.exec(QStringLiteral("update fw_data_xzl_my..client_into set oprname='z' where id=8101"));
    RequireFreeNumber(taken, 4, QStringLiteral("Rzd0000007"));
    try {
        taken.commit();
        ADD_FAILURE() << "committed";
    } catch (const DocumentNumberTaken& e) {
        EXPECT_EQ(e.number(), QStringLiteral("Rzd0000007"));
        EXPECT_TRUE(e.refused());
    }
    EXPECT_EQ(server.value(QStringLiteral("select oprname from client_into where id=8101")), QStringLiteral("y"));
    // A document of another account (the head office saves those) counts in its own account.
    UnitOfWork theirs;
    RequireFreeNumber(theirs, 4, QStringLiteral("Rzd0000008"), 0, QStringLiteral("other"));
    EXPECT_THROW(theirs.commit(), DocumentNumberTaken);
    QString theirNext;
    NextDocumentNumber(4, theirNext, QStringLiteral("other"));
    EXPECT_EQ(theirNext, QStringLiteral("Rzd0000009"));
    // Any other refusal is not a number clash: SaveWithFreeNumber hands it on untouched.
    QString number = QStringLiteral("Rzd0000009");
    int tries = 0;
    try {
        SaveWithFreeNumber(4, number, [&](const QString&) {
            ++tries;
            UnitOfWork uow;
            uow.require(QStringLiteral("select 1 from fw_data_xzl_my..client_into where id=-1"), QStringLiteral("客户已不存在！"));
            uow.commit();
        });
        ADD_FAILURE() << "saved";
    } catch (const DocumentNumberTaken&) {
        ADD_FAILURE() << "taken";
    } catch (const UnitOfWorkError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("客户已不存在！"));
    }
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(number, QStringLiteral("Rzd0000009"));
}

// An update that moves a value the operator saw carries it in its where: the
// second of two desks that saw the same value is refused, the value moved once.
TEST_F(TwoOperatorsTest, StaleValueIsRefused)
{
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname,zjyxq,myzj) values(9201,4,'C-1','%1',"
                              "'2026-12-10 00:00:00.000',1500)")
                   .arg(server.phone()));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(9202,4,'C-2','%1')").arg(server.phone()));
    const auto extend = [](qint64 id, const QDate& seen, int days) {
        UnitOfWork uow;
        const QString moved = seen.isValid() ? SqlText(seen.addDays(days).toString(QStringLiteral("yyyy-MM-dd")))
                                             : QStringLiteral("'2026-12-20'");
        uow.execSeen(QStringLiteral("update fw_data_xzl_my..baseinfo set zjyxq=") + moved + QStringLiteral(" where id=")
                     + SqlInteger(id) + tv::core::SeenDate(QStringLiteral("zjyxq"), seen));
        uow.commit();
    };
    struct Case {
        const char* name;
        qint64 id;
        QDate seen;
        const char* after;
    } cases[] = {
        {"a date", 9201, QDate(2026, 12, 10), "2026-12-13"},
        {"no date yet", 9202, QDate(), "2026-12-20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asB([&] { extend(c.id, c.seen, 3); });
        try {
            extend(c.id, c.seen, 3);
            ADD_FAILURE() << "extended twice";
        } catch (const UnitOfWorkError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("数据已被其他操作员修改，请刷新后再试！"));
            EXPECT_TRUE(e.refused());
        }
        EXPECT_EQ(server.value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=%1").arg(c.id)),
                  QString::fromLatin1(c.after));
    }
    // Amounts: within half a cent of what was seen.
    UnitOfWork rent;
    rent.execSeen(QStringLiteral("update fw_data_xzl_my..baseinfo set myzj=1600 where id=9201")
                  + tv::core::SeenAmount(QStringLiteral("myzj"), 1500.001));
    EXPECT_EQ(refusalOf(rent), QStringLiteral("<committed>"));
    UnitOfWork stale;
    stale.execSeen(QStringLiteral("update fw_data_xzl_my..baseinfo set myzj=1700 where id=9201")
                   + tv::core::SeenAmount(QStringLiteral("myzj"), 1500), QStringLiteral("租金已被修改！"));
    EXPECT_EQ(refusalOf(stale), QStringLiteral("租金已被修改！"));
    EXPECT_EQ(server.value(QStringLiteral("select myzj from baseinfo where id=9201")).toDouble(), 1600.0);
}

// A plan shown to desk A; desk B changes one of its rows before A says yes:
// that row is skipped and counted, the others applied.
TEST_F(TwoOperatorsTest, PlanSkipsRowsChangedMeanwhile)
{
    for (int i = 0; i < 3; ++i)
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname,expand20) values(%1,4,'P-%1','%2','old')")
                       .arg(9301 + i)
                       .arg(server.phone()));
    // The plan as shown: every note "old" becomes "tidied".
    const QList<qint64> shown{9301, 9302, 9303};
    asB([] { ExecSql(QStringLiteral("update fw_data_xzl_my..baseinfo set expand20='typed at B' where id=9302")); });

    PlanApply plan;
    for (const qint64 id : shown)
        plan.row([&](UnitOfWork& u) {
            u.execSeen(QStringLiteral("update fw_data_xzl_my..baseinfo set expand20='tidied' where id=") + SqlInteger(id)
                       + tv::core::SeenText(QStringLiteral("expand20"), QStringLiteral("old")));
            u.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set name='tidied' where id=") + SqlInteger(id));
        });
    EXPECT_EQ(plan.applied(), 2);
    EXPECT_EQ(plan.skipped(), 1);
    EXPECT_EQ(server.value(QStringLiteral("select expand20 from baseinfo where id=9302")), QStringLiteral("typed at B"));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from baseinfo where expand20='tidied'")), QStringLiteral("2"));
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from baseinfo where name='tidied'")), QStringLiteral("2"));
    EXPECT_EQ(server.value(QStringLiteral("select name from baseinfo where id=9302")), QString());

    // A failure is no skipped row: it is raised.
    EXPECT_THROW(plan.row([](UnitOfWork& u) { u.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set nosuch=1")); }),
                 UnitOfWorkError);
    EXPECT_EQ(plan.skipped(), 1);
}

// Two desks change one operator's password, both knowing the old one: the
// desk whose check was overtaken by the other's change stores nothing.
TEST_F(TwoOperatorsTest, APasswordChangedMeanwhileIsNotOverwritten)
{
    for (const bool bFirst : {true, false}) {
        SCOPED_TRACE(bFirst ? "B changes it first" : "A changes it first");
        server.sql(QStringLiteral("delete from baseinfo where id=9401"));
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand1,ztname) values(9401,9,'kassa','%1','%2')")
                       .arg(tv::core::OperatorPasswordHash(QStringLiteral("old")), server.phone()));
        const bool late = !bFirst, early = bFirst;
        // The early desk's change lands just after the late desk checked the old password.
        int lateResult = -1;
        at(late, [&] {
            QObject context;
            bool fired = false;
            QObject::connect(DM->cdsPublic, &tv::data::ClientDataSet::dataReset, &context, [&] {
                if (fired)
                    return;
                fired = true;
                EXPECT_EQ(at(early, [] { return ChangeOperatorPassword(QStringLiteral("kassa"), QStringLiteral("early"),
                                                                       QStringLiteral("old")); }),
                          0);
            });
            lateResult = ChangeOperatorPassword(QStringLiteral("kassa"), QStringLiteral("late"), QStringLiteral("old"));
            EXPECT_TRUE(fired);
        });
        EXPECT_EQ(lateResult, 1);
        const QString stored = server.value(QStringLiteral("select expand1 from baseinfo where id=9401"));
        EXPECT_TRUE(tv::core::OperatorPasswordMatches(stored, QStringLiteral("early")));
    }
}

} // namespace
