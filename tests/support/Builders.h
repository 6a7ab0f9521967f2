#pragma once
// Test-data builders: the few rows a test needs, inserted into the stand-in.
//
//   tvtest::Builders make(server);                 // through the admin SQL command
//   tvtest::Builders make = builders();            // in a ConnectedClient test: the logged-in client, faster
//   const qint64 b = make.building({.number = "A"});
//   const qint64 h = make.house({.code = "A#101", .building = "A", .rent = 1200});
//   const qint64 c = make.client({.name = "张三"});
//   make.tenancy({.houseId = h, .clientId = c, .startDate = "2016-03-01"});   // also marks the house rented
//   make.bill({.houseId = h, .month = "201603", .total = 1350});
//
// Every builder returns the new row's id (fresh from the server's id sequence
// unless one is given) and fills the account from the builder's account when
// the spec leaves it empty. Texts go in quoted; dates are "yyyy-mm-dd" texts,
// an empty date stores NULL. Columns not named here keep the server's defaults.
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tvtest {

class AppServerFixture;

// A building (baseinfo kind 16): its number expand4 is what houses name in expand7.
struct BuildingSpec {
    qint64 id = 0;
    QString number = QStringLiteral("A");   // expand4
    QString address;                        // code; "" = number + "栋"
    QString expand18;
    QString tp1 = QStringLiteral("小区");
    QString account;
};

// A house type (baseinfo kind 13).
struct HouseTypeSpec {
    qint64 id = 0;
    QString name = QStringLiteral("住宅");   // code
    QString account;
};

// A house (baseinfo kind 4).
struct HouseSpec {
    qint64 id = 0;
    QString code = QStringLiteral("A#101");   // the full room code
    QString building;                         // expand7; "" = the part before "#"
    QString label;                            // expand30; "" = the building
    qint64 typeId = 0;                        // expand8
    QString typeName;                         // fwlx
    double area = 50;                         // mj
    double rent = 1000;                       // myzj (and ckzj)
    std::array<double, 8> fees{};             // expand13, expand14, field1..field6
    double waterPrice = 0, powerPrice = 0;    // z2, z3
    double deposit1 = 0, deposit2 = 0;        // yj1, yj2
    QString meter;                            // zdb
    QString internalCode;                     // dxze
    bool rented = false;                      // expand10
    QString paidUntil;                        // zjyxq
    QString nextSettle;                       // zjyxq_sd
    QString vacantSince;                      // expand9
    QString mark;                             // tp
    QString remarks;                          // expand20
    QString lockedBy;                         // js_man
    double advance = 0;                       // yskye
    qint64 order = -1;                        // bm_id; -1 = the id
    QString account;
};

// A client (baseinfo kind 2), current (istrue = 1).
struct ClientSpec {
    qint64 id = 0;
    QString name = QStringLiteral("张三");
    QString idNo;                              // expand2
    QString sex = QStringLiteral("男");        // expand1
    QString phone;                             // expand4
    QString address;                           // expand3
    qint64 houseId = 0;                        // expand8
    QString account;
};

// A tenancy (client_into). With houseId set, the house's code, label and
// paid-until date are read from the spec's own fields when given, else the
// builder fills code and label from the house row it made (same builder).
struct TenancySpec {
    qint64 id = 0;
    qint64 houseId = 0;
    QString houseCode;                         // fw_code; "" = the house's
    qint64 clientId = 0;                       // kh_id
    QString clientName;                        // zkhname; "" = the client's
    QString phone, idNo;                       // lxdh, sfzh
    QString startDate = QStringLiteral("2016-01-01");
    QString endDate;                           // "" = start + 1 year - 1 day
    QString period = QStringLiteral("月交租");  // jzlx
    int settleDay = 1;                         // jfdate
    double rent = 1000;                        // fwzj
    double firstRent = 0;                      // yjfy
    std::array<double, 4> deposits{};          // yj1..yj4 (sbyj is their sum)
    double total = -1;                         // ysje and hj; -1 = sbyj + yjfy
    QString paidUntil;                         // zjyxq
    double water = 0, power = 0;               // ls, df
    bool current = true;                       // istrue
    bool markHouseRented = true;               // expand10 = 1 and zjyxq of the house
    QString docNo;                             // dj_h
    QString account;
};

// A bill (cb).
struct BillSpec {
    qint64 id = 0;
    qint64 houseId = 0;
    QString houseCode;                         // fw_code; "" = the house's
    QString month = QStringLiteral("201603");  // thismonth
    QString clientName;                        // lxr
    qint64 clientId = 0;                       // kh_id
    QString periodStart, periodEnd;            // cb_update, cb_thisdate
    QString paidUntil;                         // zjyxq
    double rent = 0;                           // fwzj
    double total = 0;                          // zj, ysje
    double prevWater = 0, water = 0, prevPower = 0, power = 0;   // upls, ls, upydl, df
    bool paid = false;                         // isover (and ssje = total)
    bool current = true;                       // istrue
    QString payDate;                           // cldate
    QString docNo;                             // dj_h
    QString account;
};

class Builders {
public:
    using Exec = std::function<void(const QString& sql)>;
    using NextId = std::function<qint64(const QString& table)>;

    // Through the stand-in's admin SQL command (no client needed).
    explicit Builders(const AppServerFixture& server);
    // Through any statement runner and id source (account = ZtName of the rows).
    Builders(Exec exec, NextId nextId, QString account);

    qint64 building(const BuildingSpec& s = {});
    qint64 houseType(const HouseTypeSpec& s = {});
    qint64 house(const HouseSpec& s = {});
    qint64 client(const ClientSpec& s = {});
    qint64 tenancy(const TenancySpec& s = {});
    qint64 bill(const BillSpec& s = {});

    // Runs one statement as the builders do (for the odd extra column).
    void exec(const QString& sql) const { exec_(sql); }
    QString account() const { return account_; }

    // --- SQL pieces (quoted; also used by the tests' own statements)
    static QString text(const QString& v);        // 'v' with quotes doubled
    static QString date(const QString& v);        // 'v', or NULL for ""
    static QString number(double v);

private:
    qint64 idFor(qint64 given, const QString& table) const;
    QString acc(const QString& given) const { return given.isEmpty() ? account_ : given; }

    Exec exec_;
    NextId nextId_;
    QString account_;
    struct HouseInfo {
        qint64 id;
        QString code, label, paidUntil;
    };
    std::vector<HouseInfo> houses_;
    struct ClientInfo {
        qint64 id;
        QString name, phone, idNo;
    };
    std::vector<ClientInfo> clients_;
    // The row built under that id (the latest), or null.
    const HouseInfo* builtHouse(qint64 id) const;
    const ClientInfo* builtClient(qint64 id) const;
};

} // namespace tvtest
