/*
 * Fills the store at dataDir with the benchmark account: the store is initialised, the account
 * created with password "bench" and provisioned, then one write transaction writes buildings,
 * houses and, for each let house, a client, a tenancy and one bill per month. Insert prepares one
 * INSERT per table and binds a row's values by position, so each value list must follow its column
 * list. Ids continue past the largest id already in each table, and the fixed-seed generator makes
 * a given shape and house count produce the same rows each run. TVBENCH_HOUSES can lower the house
 * count.
 */
#include "bench/support/Generator.h"

#include "appserver/Store.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace tvbench {

using tv::appserver::Cell;
using tv::appserver::Db;
using tv::appserver::Module;
using tv::appserver::Stmt;
namespace Store = tv::appserver::Store;

namespace {

std::string date(int y, int m, int d)
{
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d 00:00:00.000", y, m, d);
    return b;
}

// Month key as yyyymm, e.g. month(2016, 3) gives "201603"; eight bytes hold the six digits and the
// terminator.
std::string month(int y, int m)
{
    char b[8];
    std::snprintf(b, sizeof b, "%04d%02d", y, m);
    return b;
}

// Moves through a zero-based month count: (2016, 1) with delta -1 gives idx 24191, so year 2015
// and month 12.
void stepMonth(int& y, int& m, int delta)
{
    int idx = y * 12 + (m - 1) + delta;
    y = idx / 12;
    m = idx % 12 + 1;
}

// An insert with one placeholder per column, bound in order.
class Insert {
public:
    Insert(Db& db, const std::string& table, const std::vector<std::string>& cols) : n_(int(cols.size()))
    {
        std::string sql = "INSERT INTO fw_data_xzl_my." + table + "(";
        std::string marks;
        for (size_t i = 0; i < cols.size(); ++i) {
            sql += (i ? "," : "") + cols[i];
            marks += i ? ",?" : "?";
        }
        stmt_ = std::make_unique<Stmt>(db.handle(), sql + ") VALUES(" + marks + ")");
    }
    // Binds the first n_ values to ?1..?n_ in column order, so values needs at least as many cells
    // as there are columns; reset readies the statement for the next row.
    void row(const std::vector<Cell>& values)
    {
        for (int i = 0; i < n_; ++i)
            stmt_->bind(i + 1, values[size_t(i)]);
        stmt_->step();
        stmt_->reset();
    }

private:
    int n_;
    std::unique_ptr<Stmt> stmt_;
};

const char* const kSurnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "徐", "孙", "马", "朱", "胡"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "涛", "明"};

std::int64_t largestId(Db& db, const std::string& table)
{
    // ifnull makes an empty table report 0, so new ids start at 1 there.
    Stmt st(db.handle(), "SELECT ifnull(max(id),0) FROM fw_data_xzl_my." + table);
    return st.step() ? st.integer(0) : 0;
}

} // namespace

int housesFor(int usual)
{
    // A positive TVBENCH_HOUSES caps the count: 500 with usual 10,000 gives 500, 20,000 gives
    // 10,000; unset, zero, negative or non-numeric leaves usual.
    const char* small = std::getenv("TVBENCH_HOUSES");
    const int n = small ? std::atoi(small) : 0;
    return n > 0 ? std::min(n, usual) : usual;
}

// True only when TVBENCH_HOUSES is set to a positive count below 2^30.
bool smallRun() { return housesFor(1 << 30) < (1 << 30); }

GeneratedCounts generateAccount(const std::string& dataDir, const AccountShape& shape)
{
    AccountShape s = shape;
    s.houses = housesFor(s.houses);
    Store::initialise(dataDir);
    Db db(dataDir, Module::Data, tv::appserver::Syntax::Plain);
    Store::createAccount(db, s.phone, "bench");
    Store::provisionAccount(db, s.phone);

    std::mt19937 rng(20160321);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    GeneratedCounts n;
    const std::string acc = s.phone;
    // One id sequence serves buildings, houses and clients, all in baseinfo, starting at 100 or
    // past the largest id there.
    std::int64_t nextId = std::max<std::int64_t>(100, largestId(db, "baseinfo") + 1);

    db.writeTransaction([&] {
        Insert building(db, "baseinfo", {"id", "flag", "code", "expand4", "expand18", "tp1", "name", "ztname"});
        // One building per 200 houses, at least one: 10,000 houses give 50.
        const int buildings = std::max(1, s.houses / 200);
        std::vector<std::string> numbers;
        for (int b = 0; b < buildings; ++b) {
            char no[16];
            std::snprintf(no, sizeof no, "B%02d", b + 1);
            numbers.push_back(no);
            building.row({nextId++, std::int64_t(16), std::string("幸福路") + std::to_string(b + 1) + "号", std::string(no),
                          std::string("房屋出租"), std::string("小区"), std::string(no) + "栋", acc});
            ++n.buildings;
        }

        Insert house(db, "baseinfo",
                     {"id", "flag", "code", "expand23", "expand7", "expand30", "expand18", "tp1", "name", "bm_id", "expand8",
                      "fwlx", "mj", "myzj", "ckzj", "expand13", "expand14", "field1", "yj1", "yj2", "expand4", "expand1",
                      "expand2", "expand19", "expand10", "zjyxq", "zjyxq_sd", "expand9", "www_date", "yskye", "z2", "z3",
                      "bl2", "bl3", "zdb", "expand20", "ztname"});
        // A client shows the room and start of his tenancy (js_man, zjyxq), and a
        // tenancy its house's list order (bm_id), as check-in writes them.
        Insert client(db, "baseinfo",
                      {"id", "flag", "code", "name", "expand1", "expand2", "expand4", "expand5", "expand8", "expand15", "zdb",
                       "js_man", "zjyxq", "istrue", "ztname"});
        Insert tenancy(db, "client_into",
                       {"id", "hth", "dj_h", "fw_id", "fw_code", "glc", "bm_id", "kh_id", "zkhname", "lxdh", "sfzh",
                        "startdate", "enddate", "jzlx", "jfdate", "jznum", "fwzj", "yj1", "sbyj", "ysje", "hj", "zjyxq",
                        "zjyxq_zx", "ls", "df", "kdrq", "sflx", "kdr", "ztname"});
        Insert bill(db, "cb",
                    {"id", "dj_h", "thismonth", "cb_year", "cb_month", "upthismonth", "cbdatetime", "up_cbdatetime",
                     "cb_update", "cb_thisdate", "zjyxq", "fw_id", "fw_code", "glc", "zdb", "bm_id", "kh_id", "lxr", "lxdh",
                     "hth", "jzlx", "jfdate", "upls", "ls", "lsyl", "sfprice", "lsfy", "upydl", "df", "ydl", "dfprice",
                     "ydfy", "fwzj", "dsf", "swf", "otherfy", "zj", "ysje", "ssje", "iscb", "istrue", "isover", "cldate",
                     "oprman_sf", "sflx", "oprman_cb", "qfday1", "ztname"});

        std::int64_t billId = largestId(db, "cb") + 1;
        std::int64_t tenancyId = largestId(db, "client_into") + 1;
        for (int h = 0; h < s.houses; ++h) {
            // Houses go to buildings in turn; with 50 buildings, h = 1234 is in B35 (1234 % 50 =
            // 34), and 1234 / 50 = 24 gives floor 1 + 2 = 3 and room 1 + 4 = 5, room 305.
            const std::string& bno = numbers[size_t(h % buildings)];
            const int floor = 1 + (h / buildings) / 10 % 30;
            const int room = 1 + (h / buildings) % 10;
            const std::string roomNo = std::to_string(floor * 100 + room);
            // Each building has 30 floors of 10 rooms, so from h = buildings × 300 the codes would
            // repeat and the house index is appended.
            const std::string code = bno + "#" + roomNo + (h >= buildings * 300 ? "-" + std::to_string(h) : "");
            const double area = uniform(25, 120);
            const double rent = uniform(8, 40) * 100.0;
            // Draws 0..999 against the share in thousandths: a share of 0.9 lets houses drawing
            // 0..899, about nine in ten.
            const bool rented = uniform(0, 999) < int(s.rentedShare * 1000);
            const std::int64_t houseId = nextId++;
            // Written as the bm_id of the house, its tenancy and its bills.
            const std::int64_t listOrder = h + 1;
            // A let house is paid until the date its last paid bill runs to:
            // the first of the last month (that month's bill is still unpaid).
            const int py = s.lastYear, pm = s.lastMonth;
            char meter[16];
            std::snprintf(meter, sizeof meter, "%012d", 10000000 + h);
            // expand10 carries the let flag, zjyxq and zjyxq_sd the paid-until day (null when not
            // let), and z2 and z3 the 3.5 and 1.2 unit prices the bills use for water and power.
            house.row({houseId, std::int64_t(4), code, roomNo, bno, bno, std::string("房屋出租"), std::string("小区"),
                       std::string("幸福物业"), listOrder, std::int64_t(1 + h % 4), std::string("一室一厅"), area, rent,
                       rent, 30.0, 10.0, 0.0, rent, 200.0, std::string("0"), std::string("0"), std::string("0"),
                       std::string("0"), std::int64_t(rented ? 1 : 0),
                       rented ? Cell(date(py, pm, 1)) : Cell(std::monostate{}),
                       rented ? Cell(date(py, pm, 1)) : Cell(std::monostate{}),
                       Cell(date(s.lastYear, s.lastMonth, 1 + h % 28)), rented ? Cell(date(py, pm, 1)) : Cell(std::monostate{}),
                       0.0, 3.5, 1.2, 1.0, 1.0, std::string(meter), std::string(), acc});
            ++n.houses;
            if (!rented)
                continue;

            const std::int64_t clientId = nextId++;
            const std::string name = std::string(kSurnames[uniform(0, 14)]) + kGiven[uniform(0, 14)] + kGiven[uniform(0, 14)];
            const std::string phone = "139" + std::to_string(10000000 + h);
            // For h below 9,000,000 the substr keeps six zero-padded digits of h: h = 42 gives
            // "110101198000004212".
            const std::string idNo = "1101011980" + std::to_string(1000000 + h).substr(1) + "12";
            int sy = s.lastYear, sm = s.lastMonth;
            // The tenancy starts months - 1 before the last month so its bills end there: 24
            // months up to 2016-03 start in 2014-04.
            stepMonth(sy, sm, -(s.months - 1));
            client.row({clientId, std::int64_t(2), std::to_string(clientId), name, std::string(h % 2 ? "男" : "女"), idNo,
                        phone, std::string("北京"), houseId, Cell(date(s.lastYear - 2, 1, 1)), code, code, date(sy, sm, 1),
                        std::int64_t(1), acc});
            ++n.clients;

            const std::int64_t tid = tenancyId++;
            char dj[16];
            std::snprintf(dj, sizeof dj, "Rzd%07lld", static_cast<long long>(tid));
            tenancy.row({tid, tid, std::string(dj), houseId, code, bno, listOrder, clientId, name, phone, idNo, date(sy, sm, 1),
                         date(sy + 3, sm, 1), std::string("月付"), std::int64_t(1), std::int64_t(1), rent, rent, rent, rent * 2,
                         rent * 2, date(sy, sm, 1), date(sy, sm, 1), 0.0, 0.0, date(sy, sm, 1), std::string("现金"),
                         std::string("system"), acc});
            ++n.tenancies;

            double water = 0, power = 0;
            int y = sy, m = sm;
            // y/m is the bill's month, uy/um the one before and ny/nm the one after; every bill
            // but the last is paid, and the last is written only when billLastMonth is set.
            for (int k = 0; k < s.months; ++k) {
                int uy = y, um = m;
                stepMonth(uy, um, -1);
                int ny = y, nm = m;
                stepMonth(ny, nm, 1);
                const double wUse = uniform(2, 15), pUse = uniform(50, 400);
                // 40.0 is the dsf 30 and swf 10 written below; e.g. rent 2,000 with 10 of water
                // and 100 of power gives 35 + 120 and a total of 2,195.
                const double lsfy = wUse * 3.5, ydfy = pUse * 1.2, total = rent + 40.0 + lsfy + ydfy;
                const bool paid = k + 1 < s.months;
                if (!paid && !s.billLastMonth)
                    break;
                // The late days the last 开始分析 stored (paid on the 5th: 5 days
                // from the day before the period); the last month's paid since.
                Cell late = std::int64_t(0);
                if (paid) {
                    (void)uniform(0, 3);   // the draw the other columns' values follow
                    // With 24 months: bills 0..21 get 5, bill 22 (the last paid) gets null, and
                    // bill 23 keeps 0.
                    late = k + 2 < s.months ? Cell(std::int64_t(5)) : Cell(std::monostate{});
                }
                char sfd[16];
                std::snprintf(sfd, sizeof sfd, "Sfd%07lld", static_cast<long long>(billId));
                // cb_thisdate and zjyxq are the first of the next month, so the last paid bill
                // runs to the first of the last month, the day the house's zjyxq holds; ssje and
                // cldate are set only for paid bills.
                bill.row({billId++, std::string(sfd), month(y, m), std::to_string(y), std::to_string(m), month(uy, um),
                          date(y, m, 1), date(uy, um, 1), date(y, m, 1), date(ny, nm, 1), date(ny, nm, 1), houseId, code, bno,
                          std::string(meter), listOrder, clientId, name, phone, std::to_string(tid), std::string("月付"),
                          std::int64_t(1), water, water + wUse, wUse, 3.5, lsfy, power, power + pUse, pUse, 1.2, ydfy, rent,
                          30.0, 10.0, lsfy + ydfy, total, total, paid ? Cell(total) : Cell(0.0), std::int64_t(1),
                          std::int64_t(1), std::int64_t(paid ? 1 : 0),
                          paid ? Cell(date(y, m, 5)) : Cell(std::monostate{}), std::string("system"), std::string("现金"),
                          std::string("system"), late, acc});
                // Meter readings run on: each bill starts where the previous one ended (upls,
                // upydl) and adds this month's use.
                water += wUse;
                power += pUse;
                ++n.bills;
                y = ny;
                m = nm;
            }
        }
    });
    return n;
}

} // namespace tvbench
