/*
 * Builds one let house, its tenant, tenancy and bills, then hands the tests a check-out in
 * progress. SetUp fills the session's names and the picked room through the builders. prepare()
 * then takes that picked room through the check-out steps in order: it confirms the final
 * readings, opens and starts a row in DM->cdsTf, fills the row from the tenancy, and sets the
 * bank. It leaves cdsTf on that unsaved row. f(), value() and state() only read back: f() reads
 * the current cdsTf row, and value() and state() read the server's tables.
 */
#pragma once
// A let house with a tenant of six paid bills (score 60), a tariff with a
// water minimum and electricity tiers, a bank, and the check-out of it as the
// form prepares it: the check-out tests share it.
#include "tenancy/checkout/CheckOut.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"

#include "tests/support/ConnectedClient.h"
#include "tests/support/QtValues.h"

#include <gtest/gtest.h>

namespace {

const QString kMeter = QStringLiteral("000000000101");
// The name mixes an apostrophe, CJK, a percent sign and a backslash, so each SQL text and LIKE
// pattern the name passes through meets characters that need quoting.
const QString kTenant = QStringLiteral("O'Brien 张%\\");
const QString kIdNo = QStringLiteral("110101199003070011");

class CheckOutSave : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        // A failed base SetUp leaves no connection, so nothing below may run.
        if (HasFatalFailure())
            return;
        WaterItemName = QStringLiteral("冷水");
        PowerItemName = QStringLiteral("电表");
        FeeName0 = QStringLiteral("卫生费");
        FeeName01 = QStringLiteral("物业费");
        for (QString* n : {&FeeName1, &FeeName2, &FeeName3, &FeeName4, &FeeName5, &FeeName6})
            *n = QStringLiteral("其他");
        DepositName1 = QStringLiteral("房屋押金");
        DepositName2 = QStringLiteral("门卡押金");
        FunctionTitle = QStringLiteral("房屋信息");
        ProgramDir = prog.path();

        auto make = builders();
        make.building({.number = "A"});
        // The house's id is kept so every later row, check and query can name it.
        house = make.house({.code = "A#101", .rent = 1000, .waterPrice = 3.5, .deposit1 = 1000, .deposit2 = 500,
                            .meter = kMeter, .mark = "订"});
        // Water: flat 3.5 with a minimum of 5; electricity in tiers.
        make.exec(QStringLiteral("update baseinfo set bl2=1,zd2=5,bl3=1,zd3=0,dbjt=1,dbxydy1=50,dbxydy2=100,dbxydy3=200,"
                                 "dbdj1=0.5,dbdj2=0.8,dbdj3=1.0,dbdj4=1.5,www_date='2016-04-01' where id=%1")
                      .arg(house));
        // The client's id serves both as the tenancy's client and, in state(), as the baseinfo id
        // whose istrue is read.
        client = make.client({.name = kTenant, .idNo = kIdNo, .phone = "13900000000", .houseId = house});
        tenancy = make.tenancy({.houseId = house, .clientId = client, .startDate = "2016-01-01",
                                .deposits = {1000, 500, 0, 0}, .paidUntil = "2016-06-01", .water = 100,
                                .power = 2000});
        // Six paid bills, paid late 40 days in all: score 60.
        const int late[] = {10, 10, 5, 5, 5, 5};
        // Each month's readings start where the month before ended, so bill 6 ends at water 106
        // and power 2060. The check-out's finals 109 and 2140 are counted from there: 3 water
        // units lifted to the minimum 5, and 80 power units.
        for (int m = 1; m <= 6; ++m) {
            // month is zero-padded to six digits, e.g. m=1 gives "201601", the form the other
            // month strings here use.
            const qint64 b = make.bill({.houseId = house, .month = QStringLiteral("2016%1").arg(m, 2, 10, QLatin1Char('0')),
                                        .clientName = kTenant, .total = 1000, .prevWater = 100.0 + m - 1,
                                        .water = 100.0 + m, .prevPower = 2000.0 + 10 * (m - 1),
                                        .power = 2000.0 + 10 * m, .paid = true});
            // Each bill gets its late days, the tenancy's id as its contract number, and the first
            // of its month as its date.
            make.exec(QStringLiteral("update cb set qfday1=%1,hth='%2',cbdatetime='2016-%3-01' where id=%4")
                          .arg(late[m - 1])
                          .arg(tenancy)
                          .arg(m, 2, 10, QLatin1Char('0'))
                          .arg(b));
        }
        // Bank row 701 belongs to this account's ztname; prepare() stores 701 as the check-out's
        // sflx_type, so a saved check-out has a bank chosen.
        make.exec(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(701,305,'工行',%1)")
                      .arg(tvtest::Builders::text(ZtName)));
        LoadSessionLookups();
        FunctionTitle = QStringLiteral("房屋信息");
        // The picked id, code and info are what prepare(), checkOut() and the list form read as
        // the room being worked on.
        PickedHouseId = QString::number(house);
        PickedCode = QStringLiteral("A#101");
        PickedInfo = QStringLiteral("A");
    }

    // The check-out of A#101 as the form prepares it, finals 109 and 2140.
    CheckoutTenant prepare()
    {
        // The start readings come from the house's latest bill, and the confirm is checked against
        // them.
        const CheckoutReadingStart s = LoadCheckoutReadings(PickedHouseId);
        QString error;
        // A failed confirm is recorded but does not stop prepare(); the row is still opened and
        // filled.
        EXPECT_TRUE(ConfirmCheckoutReadings(PickedHouseId, s.prevWater, s.prevPower, QStringLiteral("109"),
                                            QStringLiteral("2140"), error));
        OpenCheckOutDataSet(DM->cdsTf);
        StartCheckOutRow(DM->cdsTf);
        // The tenant details returned here are what SaveCheckOut needs next, together with cdsTf.
        const CheckoutTenant t = FillCheckOutFromTenancy(DM->cdsTf);
        DM->cdsTf->FieldByName(QStringLiteral("sflx_type")).setAsInteger(701);
        return t;
    }

    // f() reads a field of the row cdsTf is currently on, as a string.
    QString f(const char* name) { return DM->cdsTf->FieldByName(QLatin1String(name)).AsString(); }
    QString value(const QString& sql) { return server.value(sql); }
    // The snapshot, in this order: tenancy istrue, house expand10, count of bills with istrue=1,
    // client istrue, count of tf rows, count of log1 rows.
    QStringList state()
    {
        return {value(QStringLiteral("select istrue from client_into where id=%1").arg(tenancy)),
                value(QStringLiteral("select expand10 from baseinfo where id=%1").arg(house)),
                value(QStringLiteral("select count(*) from cb where istrue=1")),
                value(QStringLiteral("select istrue from baseinfo where id=%1").arg(client)),
                value(QStringLiteral("select count(*) from tf")), value(QStringLiteral("select count(*) from log1"))};
    }

    // The fixed clock makes 2016-06-15 the check-out date whenever none is typed; tfdateOfTenancy
    // reads that date back after a hand-added row leaves the tenancy alone.
    tvtest::FixedClock clock{QDate(2016, 6, 15), QTime(10, 30)};
    qint64 house = 0, client = 0, tenancy = 0;
};

} // namespace
