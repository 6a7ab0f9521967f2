/*
 * Turns test specs into single insert statements for the baseinfo, client_into and cb tables. Each
 * statement goes through the Exec callback, and each id comes from the NextId callback unless the
 * spec carries one. The fixture constructor wires both callbacks to the admin sql() and value()
 * commands, so rows go in without a logged-in client. house() and client() remember what they
 * inserted, and tenancy() and bill() read that memory to fill the codes, labels, names, phones and
 * id numbers a spec leaves empty. For that, the house or client must have been built through the
 * same Builders object first.
 */
#include "tests/support/Builders.h"

#include "tests/support/AppServerFixture.h"

#include <QDate>
#include <stdexcept>

namespace tvtest {

namespace {
QString join(const QStringList& parts)
{
    return parts.join(QLatin1Char(','));
}

// insert into table(c1,c2,...) values(v1,v2,...)
QString insertSql(const QString& table, const QList<QPair<QString, QString>>& columns)
{
    // Names and values stay in step, so the n-th name pairs with the n-th value. Each value must
    // already be an SQL literal, because nothing here quotes it.
    QStringList names, values;
    for (const auto& c : columns) {
        names << c.first;
        values << c.second;
    }
    return QStringLiteral("insert into ") + table + QLatin1Char('(') + join(names) + QStringLiteral(") values(")
           + join(values) + QLatin1Char(')');
}
} // namespace

// Statements run through the fixture's admin command, and the next id is max(id)+1 of the table. A
// table holding ids 1..7 gives 8, and isnull makes an empty table give 1. If the query yields no
// row, value() returns "", toLongLong() turns that into 0, and idFor() throws. Rows get the
// fixture's login phone as their account.
Builders::Builders(const AppServerFixture& server)
    : Builders([&server](const QString& sql) { server.sql(sql); },
               [&server](const QString& table) {
                   return server.value(QStringLiteral("select isnull(max(id),0)+1 from ") + table).toLongLong();
               },
               server.phone())
{
}

Builders::Builders(Exec exec, NextId nextId, QString account)
    : exec_(std::move(exec)), nextId_(std::move(nextId)), account_(std::move(account))
{
}

// Wraps the value in single quotes and doubles any quote inside, so O'Neil becomes 'O''Neil'. An
// empty text becomes '' rather than NULL.
QString Builders::text(const QString& v)
{
    QString q = v;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Only the empty string maps to NULL. Any other text is quoted as it stands, with no check that it
// is a date.
QString Builders::date(const QString& v)
{
    return v.isEmpty() ? QStringLiteral("NULL") : text(v);
}

// Fixed notation with exactly two decimals: 1350 gives 1350.00 and 12.5 gives 12.50.
QString Builders::number(double v)
{
    return QString::number(v, 'f', 2);
}

// A positive given id is used as is, and no query runs. Zero or a negative id asks NextId instead,
// and a result of zero or less throws rather than inserting a row with a bad id.
qint64 Builders::idFor(qint64 given, const QString& table) const
{
    if (given > 0)
        return given;
    const qint64 id = nextId_(table);
    if (id <= 0)
        throw std::runtime_error("no id for " + table.toStdString());
    return id;
}

qint64 Builders::building(const BuildingSpec& s)
{
    // When no address is given, the code is the number plus "栋", so number "A" gives code "A栋".
    const qint64 id = idFor(s.id, QStringLiteral("baseinfo"));
    exec_(insertSql(QStringLiteral("baseinfo"),
                    {{"id", QString::number(id)},
                     {"flag", "16"},
                     {"code", text(s.address.isEmpty() ? s.number + QStringLiteral("栋") : s.address)},
                     {"expand4", text(s.number)},
                     {"expand18", text(s.expand18)},
                     {"tp1", text(s.tp1)},
                     {"ztname", text(acc(s.account))}}));
    return id;
}

qint64 Builders::houseType(const HouseTypeSpec& s)
{
    const qint64 id = idFor(s.id, QStringLiteral("baseinfo"));
    exec_(insertSql(QStringLiteral("baseinfo"),
                    {{"id", QString::number(id)}, {"flag", "13"}, {"code", text(s.name)}, {"ztname", text(acc(s.account))}}));
    return id;
}

qint64 Builders::house(const HouseSpec& s)
{
    const qint64 id = idFor(s.id, QStringLiteral("baseinfo"));
    // The code is split at its first '#': "A#101" gives building "A" and room "101". Without a
    // '#', the whole code is the room, and the building stays empty unless the spec names one. The
    // label falls back to the building.
    const int hash = int(s.code.indexOf(QLatin1Char('#')));
    const QString building = !s.building.isEmpty() ? s.building : (hash >= 0 ? s.code.left(hash) : QString());
    const QString room = hash >= 0 ? s.code.mid(hash + 1) : s.code;
    const QString label = s.label.isEmpty() ? building : s.label;
    // The rent fills both myzj and ckzj, fees[0] and fees[1] go to expand13 and expand14, and
    // bm_id takes the row's own id when order is negative. The other fixed values are written
    // explicitly here, not left to the server's defaults.
    QList<QPair<QString, QString>> c{
        {"id", QString::number(id)},
        {"flag", "4"},
        {"code", text(s.code)},
        {"expand23", text(room)},
        {"expand7", text(building)},
        {"expand30", text(label)},
        {"expand8", QString::number(s.typeId)},
        {"fwlx", text(s.typeName)},
        {"mj", number(s.area)},
        {"myzj", number(s.rent)},
        {"ckzj", number(s.rent)},
        {"expand13", number(s.fees[0])},
        {"expand14", number(s.fees[1])},
        {"z2", number(s.waterPrice)},
        {"z3", number(s.powerPrice)},
        {"yj1", number(s.deposit1)},
        {"yj2", number(s.deposit2)},
        {"yj3", "0"},
        {"yj4", "0"},
        {"bl2", "1"},
        {"bl3", "1"},
        {"zd2", "0"},
        {"zd3", "0"},
        {"expand4", "0"},
        {"expand1", "'0'"},
        {"expand2", "'0'"},
        {"expand19", "'0'"},
        {"zdb", text(s.meter)},
        {"dxze", text(s.internalCode)},
        {"expand6", "''"},
        {"expand10", s.rented ? "1" : "0"},
        {"zjyxq", date(s.paidUntil)},
        {"zjyxq_sd", date(s.nextSettle)},
        {"expand9", date(s.vacantSince)},
        {"tp", text(s.mark)},
        {"expand20", text(s.remarks)},
        {"js_man", text(s.lockedBy)},
        {"yskye", number(s.advance)},
        {"bm_id", QString::number(s.order >= 0 ? s.order : id)},
        {"ztname", text(acc(s.account))},
    };
    // fees[2]..fees[7] fill field1..field6. For i=1 the index is 2, and for i=6 it is 7, the last
    // of the 8 slots.
    for (int i = 1; i <= 6; ++i)
        c.append({QStringLiteral("field%1").arg(i), number(s.fees[size_t(i + 1)])});
    exec_(insertSql(QStringLiteral("baseinfo"), c));
    // The house is recorded only after the insert ran, so a throwing Exec leaves nothing for
    // tenancy() or bill() to borrow. The stored label is the resolved one.
    houses_.push_back({id, s.code, label, s.paidUntil});
    return id;
}

qint64 Builders::client(const ClientSpec& s)
{
    // The client's code is its id as quoted text, so id 5 gets code '5'.
    const qint64 id = idFor(s.id, QStringLiteral("baseinfo"));
    exec_(insertSql(QStringLiteral("baseinfo"),
                    {{"id", QString::number(id)},
                     {"flag", "2"},
                     {"code", text(QString::number(id))},
                     {"name", text(s.name)},
                     {"expand1", text(s.sex)},
                     {"expand2", text(s.idNo)},
                     {"expand3", text(s.address)},
                     {"expand4", text(s.phone)},
                     {"expand8", QString::number(s.houseId)},
                     {"istrue", "1"},
                     {"ztname", text(acc(s.account))}}));
    // Recorded so tenancy() and bill() can fill the name, phone and id number from it.
    clients_.push_back({id, s.name, s.phone, s.idNo});
    return id;
}

qint64 Builders::tenancy(const TenancySpec& s)
{
    const qint64 id = idFor(s.id, QStringLiteral("client_into"));
    // Only rows built by this object are found. For any other id the pointer is null, the code,
    // name, phone and id number stay as the spec has them, and the label is empty.
    const HouseInfo* house = builtHouse(s.houseId);
    const QString code = s.houseCode.isEmpty() && house ? house->code : s.houseCode;
    const QString label = house ? house->label : QString();
    const ClientInfo* client = builtClient(s.clientId);
    const QString name = s.clientName.isEmpty() && client ? client->name : s.clientName;
    const QString phone = s.phone.isEmpty() && client ? client->phone : s.phone;
    const QString idNo = s.idNo.isEmpty() && client ? client->idNo : s.idNo;
    // Without an end date, the start plus one year minus one day is used: "2016-03-01" gives
    // "2017-02-28". A start that does not parse as yyyy-MM-dd leaves the end empty, and it is
    // stored as NULL.
    QString end = s.endDate;
    if (end.isEmpty()) {
        const QDate start = QDate::fromString(s.startDate, QStringLiteral("yyyy-MM-dd"));
        if (start.isValid())
            end = start.addYears(1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    }
    // sbyj is the sum of the four deposits. A negative total means sbyj plus the first rent:
    // deposits 500, 300, 0, 0 and firstRent 1000 give 1800, written to both ysje and hj.
    const double sbyj = s.deposits[0] + s.deposits[1] + s.deposits[2] + s.deposits[3];
    const double total = s.total >= 0 ? s.total : sbyj + s.firstRent;
    // hth repeats the row id. The start date also fills cs_cb_date and kdrq, and paidUntil fills
    // both zjyxq and zjyxq_zx.
    exec_(insertSql(QStringLiteral("client_into"),
                    {{"id", QString::number(id)},
                     {"hth", QString::number(id)},
                     {"dj_h", text(s.docNo)},
                     {"istrue", s.current ? "1" : "0"},
                     {"fw_id", QString::number(s.houseId)},
                     {"fw_code", text(code)},
                     {"glc", text(label)},
                     {"kh_id", QString::number(s.clientId)},
                     {"zkhname", text(name)},
                     {"lxdh", text(phone)},
                     {"sfzh", text(idNo)},
                     {"startdate", date(s.startDate)},
                     {"enddate", date(end)},
                     {"jzlx", text(s.period)},
                     {"jfdate", QString::number(s.settleDay)},
                     {"jznum", "1"},
                     {"fwzj", number(s.rent)},
                     {"yjfy", number(s.firstRent)},
                     {"yj1", number(s.deposits[0])},
                     {"yj2", number(s.deposits[1])},
                     {"yj3", number(s.deposits[2])},
                     {"yj4", number(s.deposits[3])},
                     {"sbyj", number(sbyj)},
                     {"ysje", number(total)},
                     {"hj", number(total)},
                     {"zjyxq", date(s.paidUntil)},
                     {"zjyxq_zx", date(s.paidUntil)},
                     {"cs_cb_date", date(s.startDate)},
                     {"ls", number(s.water)},
                     {"df", number(s.power)},
                     {"kdrq", date(s.startDate)},
                     {"sflx", text(QStringLiteral("现金"))},
                     {"ztname", text(acc(s.account))}}));
    // This runs only for a current tenancy with a house id, whether or not this object built that
    // house. The house is marked rented, and its zjyxq is replaced only when paidUntil is given,
    // so an empty one keeps the house's date. A positive client id then also points that client's
    // expand8 at the house.
    if (s.current && s.markHouseRented && s.houseId > 0) {
        QString sql = QStringLiteral("update baseinfo set expand10=1");
        if (!s.paidUntil.isEmpty())
            sql += QStringLiteral(",zjyxq=") + date(s.paidUntil);
        sql += QStringLiteral(" where flag=4 and id=") + QString::number(s.houseId);
        exec_(sql);
        if (s.clientId > 0)
            exec_(QStringLiteral("update baseinfo set expand8=") + QString::number(s.houseId)
                  + QStringLiteral(" where flag=2 and id=") + QString::number(s.clientId));
    }
    return id;
}

qint64 Builders::bill(const BillSpec& s)
{
    // Bill ids come from the cb table's own sequence, independent of baseinfo.
    const qint64 id = idFor(s.id, QStringLiteral("cb"));
    const HouseInfo* house = builtHouse(s.houseId);
    const QString code = s.houseCode.isEmpty() && house ? house->code : s.houseCode;
    const QString label = house ? house->label : QString();
    const ClientInfo* client = builtClient(s.clientId);
    const QString name = s.clientName.isEmpty() && client ? client->name : s.clientName;
    // The month is split by position: "201603" gives cb_year '2016' and cb_month '03'. ssje is the
    // total only for a paid bill, otherwise 0.00.
    exec_(insertSql(QStringLiteral("cb"),
                    {{"id", QString::number(id)},
                     {"dj_h", text(s.docNo)},
                     {"thismonth", text(s.month)},
                     {"cb_year", text(s.month.left(4))},
                     {"cb_month", text(s.month.mid(4))},
                     {"cb_update", date(s.periodStart)},
                     {"cb_thisdate", date(s.periodEnd)},
                     {"zjyxq", date(s.paidUntil)},
                     {"fw_id", QString::number(s.houseId)},
                     {"fw_code", text(code)},
                     {"glc", text(label)},
                     {"kh_id", QString::number(s.clientId)},
                     {"lxr", text(name)},
                     {"upls", number(s.prevWater)},
                     {"ls", number(s.water)},
                     {"upydl", number(s.prevPower)},
                     {"df", number(s.power)},
                     {"fwzj", number(s.rent)},
                     {"zj", number(s.total)},
                     {"ysje", number(s.total)},
                     {"ssje", number(s.paid ? s.total : 0)},
                     {"iscb", "1"},
                     {"istrue", s.current ? "1" : "0"},
                     {"isover", s.paid ? "1" : "0"},
                     {"cldate", date(s.payDate)},
                     {"ztname", text(acc(s.account))}}));
    return id;
}

const Builders::HouseInfo* Builders::builtHouse(qint64 id) const
{
    // The search runs from the newest entry, so an id used twice returns its latest row. The
    // pointer targets vector storage and holds only until the next house() call appends.
    for (auto h = houses_.rbegin(); h != houses_.rend(); ++h)
        if (h->id == id)
            return &*h;
    return nullptr;
}

const Builders::ClientInfo* Builders::builtClient(qint64 id) const
{
    for (auto c = clients_.rbegin(); c != clients_.rend(); ++c)
        if (c->id == id)
            return &*c;
    return nullptr;
}

} // namespace tvtest
