/*
 * Finds and repairs inconsistent records of one account and shows what is left in three lists. The
 * scan asks for the account once per window and runs the rented-flag, settlement-day and
 * cross-account repairs from DataTidy, each only with the operator's consent. It then marks houses
 * whose paid-until date disagrees with their last paid bill. Finally it loads three lists: the
 * marked houses, the houses whose building the account lacks, and the unpaid bills behind their
 * house's paid-until month. The first two lists are corrected one row at a time through
 * EditCycleForm, with page_ telling which; the third offers a guarded, logged deletion. scanning_
 * and closeAsked_ hold a close back until the scan's current step ends.
 */
#include "records/housekeeping/uCwfx.h"

#include "records/housekeeping/DataTidy.h"

#include "tenancy/engine/RowValues.h"
#include "tenancy/shared/HouseList.h"

#include "classlib/csAllClass.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Records.h"
#include "core/FormDataSet.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <functional>

using namespace tv::tenancy::row;

using tv::data::ClientDataSet;

namespace {

// The compact day form lets a house's date be compared with a bill's paid-until text once its
// dashes are removed (2024-03-15 against 20240315).
QString ymd(ClientDataSet& d, const char* name) { return date(d, name).toString(QStringLiteral("yyyyMMdd")); }

bool hasRows(ClientDataSet* d)
{
    // An inactive dataset counts as having no rows, so the buttons report "nothing to edit"
    // instead of touching a closed set.
    return d->Active() && !d->IsEmpty();
}

} // namespace

// --- the scan without widgets ----------------------------------------------------------

QString PaidUntilMarksSql(const QString& clause)
{
    // is_sc=1 is the mark MarkPaidUntilMismatches leaves, and www_date holds the date it proposes,
    // shown as 正常租金有效期.
    return QStringLiteral("select id,code,zjyxq,www_date,js_man from fw_data_xzl_my..baseinfo where flag=4 and expand10=1 and is_sc=1")
        + clause + QStringLiteral(" order by bm_id");
}

// The clause appears twice, once inside the subquery and once on the outer houses, so both the
// houses and the buildings they are checked against are the account's.
QString HousesWithoutBuildingSql(const QString& clause)
{
    // The account's own buildings: one of another account does not make a house's building valid.
    return QStringLiteral("select id,code,expand7,expand30,js_man from fw_data_xzl_my..baseinfo where flag=4 and expand10=1 and "
                          "isnull(expand7,'') not in (select isnull(expand4,'') from fw_data_xzl_my..baseinfo where flag=16")
        + clause + QStringLiteral(")") + clause + QStringLiteral(" order by bm_id");
}

// Lists unpaid current bills with rent whose month precedes the house's paid-until month as
// yyyyMM: paid until 2024-12-10 gives 202412, so a bill of 202410 is listed.
QString BillsBehindPaidUntilSql(const QString& account)
{
    // Correlated on the account too: the head office sees room codes of several accounts.
    return QStringLiteral("select id,fw_code,lxr,thismonth,jzlx,fwzj,ysje,isover,istrue,bm_id from fw_data_xzl_my..cb c where isover=0 "
                          "and istrue=1 and fwzj>0 and thismonth<(select top 1 convert(char(6), a.zjyxq, 112) from "
                          "fw_data_xzl_my..baseinfo a where a.flag=4 and a.code=c.fw_code and a.ztname=c.ztname")
        + RowAccountClause(account, QStringLiteral("a")) + QStringLiteral(")") + RowAccountClause(account)
        + QStringLiteral(" order by bm_id");
}

namespace {

QString LastPaidBillsSql(const QString& account)
{
    // The last paid bill of each let house's room and tenant (every current
    // tenancy of the house, or none): the latest month, of one month the latest
    // bill, bills without a month last. Each house's is looked up by its room
    // code's index, so only a row per house and tenancy comes back. A house
    // without a code finds the bills without one, a house without a tenant
    // the bills without a name. "-" is a bill without a paid-until date.
    const QString last =
        QStringLiteral(" from fw_data_xzl_my..cb b where b.isover=1 and (b.fw_code=isnull(h.code,'') or (b.fw_code is "
                       "null and isnull(h.code,'')='')) and (b.lxr=c.zkhname or (isnull(c.zkhname,'')='' and isnull(b.lxr,'')=''))")
        // The bill's account as an expression: its index, in month order,
        // would walk the account's bills for each house.
        + RowAccountClause(account, QStringLiteral("b")).replace(QStringLiteral("b.ztname="), QStringLiteral("b.ztname+''="))
        + QStringLiteral(" order by b.thismonth desc,b.id desc)");
    // paid_until is null when the house and tenant have no paid bill at all, which the caller
    // skips, and "-" when the last one has no date.
    return QStringLiteral("select h.id,c.zkhname,(select top 1 isnull(convert(char(10),b.zjyxq,120),'-')") + last
           + QStringLiteral(" as paid_until from fw_data_xzl_my..baseinfo h left join fw_data_xzl_my..client_into c on "
                            "c.fw_id=h.id and c.istrue=1")
           + RowAccountClause(account, QStringLiteral("c")) + QStringLiteral(" where h.flag=4 and h.expand10=1")
           + RowAccountClause(account, QStringLiteral("h"));
}

} // namespace

int MarkPaidUntilMismatches(const QString& account, const tv::records::TidyProgress& progress)
{
    // Every query below is limited to the account by this clause; the update statements carry it
    // too, so a house id of another account is never touched.
    const QString clause = RowAccountClause(account);
    // The bar's length is the account's paid bills, counted as its bills less
    // its unpaid ones: both come from indexes alone, where counting the paid
    // ones fetched every bill of the account.
    const auto monthKey = [](const tv::data::Field& m) {
        // A null month gets a key of its own, so it is never merged with a month whose text trims
        // to nothing.
        return m.IsNull() ? QStringLiteral("\x01") : m.AsString().trimmed();
    };
    ClientDataSet months;
    months.setRemoteServer(DM->socket_data);
    // (The unpaid ones are counted here: grouped on the server, the month's
    // order would draw the planner to the month index and every bill.)
    OpenSql(QStringLiteral("select thismonth from fw_data_xzl_my..cb where isover=0") + clause, &months);
    // Unpaid bills per month, counted row by row on the client.
    QHash<QString, int> unpaid;
    for (months.First(); !months.Eof(); months.Next())
        ++unpaid[monthKey(months.FieldByName(QStringLiteral("thismonth")))];
    OpenSql(QStringLiteral("select thismonth,count(*) as n from fw_data_xzl_my..cb where 1=1") + clause
                + QStringLiteral(" group by thismonth"),
            &months);
    // Paid bills are each month's total less its unpaid ones, never below 0: 10 bills in 202403
    // with 3 unpaid add 7.
    int billCount = 0;
    for (months.First(); !months.Eof(); months.Next())
        billCount += std::max<qint64>(0, months.FieldByName(QStringLiteral("n")).AsInteger()
                                     - unpaid.value(monthKey(months.FieldByName(QStringLiteral("thismonth")))));
    ClientDataSet bills;
    bills.setRemoteServer(DM->socket_data);
    OpenSql(LastPaidBillsSql(account), &bills);
    QHash<QString, QString> lastPaid;   // house id + tenant -> yyyy-MM-dd, "" without a date
    for (bills.First(); !bills.Eof(); bills.Next()) {
        const tv::data::Field& until = bills.FieldByName(QStringLiteral("paid_until"));
        if (until.IsNull())
            continue;
        const QString day = until.AsString().trimmed();
        lastPaid.insert(trimmed(bills, "id") + QChar(1) + trimmed(bills, "zkhname"),
                        day == QLatin1String("-") ? QString() : day);
    }
    // The bill count only sizes this one report of a full bar; the house loop below then restarts
    // the bar over the houses.
    if (progress && billCount > 0)
        progress(billCount, billCount);
    ClientDataSet tenants;
    tenants.setRemoteServer(DM->socket_data);
    OpenSql(QStringLiteral("select fw_id,zkhname from fw_data_xzl_my..client_into where istrue=1") + clause, &tenants);
    // Each house's current tenant; the house's key in lastPaid is built from it, and a house with
    // none looks up the bills without a name.
    QHash<QString, QString> tenantOf;
    for (tenants.First(); !tenants.Eof(); tenants.Next())
        tenantOf.insert(trimmed(tenants, "fw_id"), trimmed(tenants, "zkhname"));

    ClientDataSet houses;
    houses.setRemoteServer(DM->socket_data);
    OpenSql(QStringLiteral("select id,code,zjyxq from fw_data_xzl_my..baseinfo where flag=4 and expand10=1") + clause, &houses);
    tv::core::UnitOfWork uow;
    // Clears every mark of the account's houses before setting new ones, in the same unit, so
    // marks of an earlier scan do not linger.
    uow.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set is_sc=0 where flag=4") + clause);
    int marked = 0;
    const int houseCount = houses.RecordCount();
    int done = 0;
    for (houses.First(); !houses.Eof(); houses.Next()) {
        // Progress every 256 houses and for the last, keeping the event processing in the callback
        // infrequent.
        if (progress && (++done % 256 == 0 || done == houseCount))
            progress(done, houseCount);
        const QString id = SqlInteger(trimmed(houses, "id"));
        const QString until = ymd(houses, "zjyxq");
        // A house still at the placeholder date is marked without a proposed date and without
        // looking at its bills.
        if (until == QLatin1String("20000101")) {
            uow.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set is_sc=1 where flag=4 and id=") + id + clause);
            ++marked;
            continue;
        }
        const auto it = lastPaid.constFind(trimmed(houses, "id") + QChar(1) + tenantOf.value(trimmed(houses, "id")));
        // No paid bill for this house and tenant, or a last bill whose date matches the house's,
        // leaves the house unmarked.
        if (it == lastPaid.constEnd() || QString(*it).remove(QLatin1Char('-')) == until)
            continue;
        // A mismatch is marked with the bill's paid-until date as the proposed one.
        uow.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set is_sc=1,www_date=") + SqlText(*it)
                 + QStringLiteral(" where flag=4 and id=") + id + clause);
        ++marked;
    }
    uow.commit();
    return marked;
}

void DeleteBillBehindPaidUntil(qint64 billId, const QString& roomCode, const QString& clause, const QString& account)
{
    // The log row records the operator, the time and the account; the tenant column is left empty.
    const QString now = tv::system::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString comma = QStringLiteral(",");
    tv::core::UnitOfWork uow;
    // The log insert and the guarded delete share one unit, so the log row is committed with the
    // delete it records.
    uow.exec(QStringLiteral("insert into log1(gn,dz,fw_code,zkhname,czr,czdate,ztname) values(") + SqlText(QStringLiteral("系统错位智能识别"))
             + comma + SqlText(QStringLiteral("删除结算")) + comma + SqlText(roomCode) + comma + SqlText(QString()) + comma
             + SqlText(OperatorCode) + comma + SqlText(now) + comma + SqlText(account) + QStringLiteral(")"));
    // Only while the bill is still unpaid, of the room shown, and behind its
    // house's paid-until month: a bill paid, or a paid-until date moved back
    // at another desk meanwhile, keeps the bill.
    uow.exec(QStringLiteral("delete from fw_data_xzl_my..cb where isover=0 and istrue=1 and id=") + SqlInteger(billId) + clause
                 + QStringLiteral(" and isnull(fw_code,'')=") + SqlText(roomCode)
                 + QStringLiteral(" and thismonth<(select top 1 convert(char(6), a.zjyxq, 112) from fw_data_xzl_my..baseinfo a "
                                  "where a.flag=4 and a.code=") + SqlText(roomCode) + RowAccountClause(account, QStringLiteral("a"))
                 + QStringLiteral(")"),
             1, QStringLiteral("该结算信息已经不存在！"));
    // Nothing is written unless commit is reached, so when exec throws neither statement is kept.
    uow.commit();
}

// --- the window ---------------------------------------------------------------------------

TfrmCwfx::TfrmCwfx(QWidget* parent) : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmCwfx"));
    setWindowTitle(QStringLiteral("系统错误智能识别窗口"));
    resize(1000, 720);
    // cdsStat1 holds the current tenancies and cdsStat2 the houses' paid-until dates; the grids
    // use them only as lookups.
    cdsStat1 = FormDataSet(this, "cdsStat1", "dsTemp");
    cdsStat2 = FormDataSet(this, "cdsStat2", "dsTyj");
    ADOQuery1 = FormDataSet(this, "ADOQuery1", "dsSq_gg");
    ADOQuery2 = FormDataSet(this, "ADOQuery2", "dsTyj");
    ADOQuery4 = FormDataSet(this, "ADOQuery4", "dsTyj");
    // Only the paid-until list and the building list are corrected in place; the bill list is only
    // deleted from.
    editsDataSet(ADOQuery1);
    editsDataSet(ADOQuery2);
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    btnScan = new QPushButton(QStringLiteral("开始全面扫描"), this);
    btnScan->setObjectName(QStringLiteral("btnScan"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    top->addWidget(btnScan);
    top->addWidget(ProgressBar1, 1);
    root->addLayout(top);

    auto button = [this](QWidget* parent, const char* name, const QString& caption, bool enabled) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setEnabled(enabled);
        return b;
    };
    auto grid = [this](QWidget* parent, const char* name, ClientDataSet* ds) {
        auto* g = new tv::widgets::GridView(parent);
        g->setObjectName(QString::fromLatin1(name));
        g->setDataSource(new tv::widgets::DataSource(ds, parent));
        return g;
    };
    auto lookup = [](ClientDataSet* ds, const char* key, const char* list) {
        auto l = std::make_shared<tv::widgets::LookupSource>();
        l->dataSet = ds;
        l->keyField = QString::fromLatin1(key);
        l->listField = QString::fromLatin1(list);
        return l;
    };
    const QString day = QStringLiteral("yyyy-MM-dd");

    GroupBox1 = new QGroupBox(QStringLiteral("扫描房屋租金有效期是否正确："), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* l1 = new QVBoxLayout(GroupBox1);
    cxGrid1 = grid(GroupBox1, "cxGrid1", ADOQuery1);
    cxGrid1->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("code")});
    // The customer and settlement columns show the house id mapped through cdsStat1's fw_id, so
    // they are blank until a scan loads the tenancies.
    cxGrid1->addColumn({.caption = QStringLiteral("客户名称"), .fieldName = QStringLiteral("id"), .width = 100,
                        .lookup = lookup(cdsStat1, "fw_id", "zkhname")});
    cxGrid1->addColumn({.caption = QStringLiteral("结算时间"), .fieldName = QStringLiteral("id"), .width = 60,
                        .lookup = lookup(cdsStat1, "fw_id", "jfdate")});
    cxGrid1->addColumn({.caption = QStringLiteral("现在租金有效期"), .fieldName = QStringLiteral("zjyxq"), .width = 100,
                        .displayFormat = day});
    cxGrid1->addColumn({.caption = QStringLiteral("正常租金有效期"), .fieldName = QStringLiteral("www_date"), .width = 100,
                        .displayFormat = day});
    l1->addWidget(cxGrid1);
    auto* b1 = new QHBoxLayout;
    dtpZjyxq = tv::widgets::bound<tv::widgets::DBDateEdit>(GroupBox1, "dtpZjyxq", cxGrid1->dataSource(), "zjyxq");
    dtpZjyxq->setEnabled(false);
    btnEdit1 = button(GroupBox1, "btnEdit1", QStringLiteral("编辑"), true);
    btnSave1 = button(GroupBox1, "btnSave1", QStringLiteral("保存"), false);
    btnCancel1 = button(GroupBox1, "btnCancel1", QStringLiteral("取消"), false);
    btnView = button(GroupBox1, "btnView", QStringLiteral("查看情况"), true);
    b1->addWidget(new QLabel(QStringLiteral("租金有效期"), GroupBox1));
    for (QWidget* w : std::initializer_list<QWidget*>{dtpZjyxq, btnEdit1, btnSave1, btnCancel1, btnView})
        b1->addWidget(w);
    b1->addStretch();
    l1->addLayout(b1);
    // The two house scans side by side: the window fits a 1366×768 screen.
    auto* houses = new QHBoxLayout;
    houses->addWidget(GroupBox1, 3);
    root->addLayout(houses, 1);

    GroupBox2 = new QGroupBox(QStringLiteral("扫描房屋楼栋是否正确："), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* l2 = new QVBoxLayout(GroupBox2);
    cxGrid2 = grid(GroupBox2, "cxGrid2", ADOQuery2);
    cxGrid2->addColumn({.caption = QStringLiteral("楼栋号"), .fieldName = QStringLiteral("expand7")});
    cxGrid2->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("code")});
    cxGrid2->addColumn({.caption = QStringLiteral("客户名称"), .fieldName = QStringLiteral("id"), .width = 100,
                        .lookup = lookup(cdsStat1, "fw_id", "zkhname")});
    l2->addWidget(cxGrid2);
    auto* b2 = new QHBoxLayout;
    cbxBuilding = tv::widgets::bound<tv::widgets::DBComboBox>(GroupBox2, "cbxBuilding", cxGrid2->dataSource(), "expand7");
    cbxBuilding->setEnabled(false);
    btnEdit2 = button(GroupBox2, "btnEdit2", QStringLiteral("编辑"), true);
    btnSave2 = button(GroupBox2, "btnSave2", QStringLiteral("保存"), false);
    btnCancel2 = button(GroupBox2, "btnCancel2", QStringLiteral("取消"), false);
    b2->addWidget(new QLabel(QStringLiteral("楼栋号"), GroupBox2));
    for (QWidget* w : std::initializer_list<QWidget*>{cbxBuilding, btnEdit2, btnSave2, btnCancel2})
        b2->addWidget(w);
    b2->addStretch();
    l2->addLayout(b2);
    houses->addWidget(GroupBox2, 2);

    GroupBox4 = new QGroupBox(
        QStringLiteral("扫描结算信息是否无效(比如房屋信息租金有效期都12月，结算月份10月的还在，怎么可能)："), this);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    auto* l4 = new QVBoxLayout(GroupBox4);
    cxGrid4 = grid(GroupBox4, "cxGrid4", ADOQuery4);
    cxGrid4->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("fw_code")});
    cxGrid4->addColumn({.caption = QStringLiteral("客户名称"), .fieldName = QStringLiteral("lxr"), .width = 100});
    cxGrid4->addColumn({.caption = QStringLiteral("结算月份"), .fieldName = QStringLiteral("thismonth")});
    // Resolved through cdsStat2 by room code, so the bill's row shows its house's current
    // paid-until date.
    cxGrid4->addColumn({.caption = QStringLiteral("现租金有效期"), .fieldName = QStringLiteral("fw_code"), .width = 100,
                        .lookup = lookup(cdsStat2, "code", "zjyxq")});
    cxGrid4->addColumn({.caption = QStringLiteral("房屋租金"), .fieldName = QStringLiteral("fwzj")});
    cxGrid4->addColumn({.caption = QStringLiteral("应收金额"), .fieldName = QStringLiteral("ysje")});
    l4->addWidget(cxGrid4);
    btnDel4 = button(GroupBox4, "btnDel4", QStringLiteral("删除"), true);
    l4->addWidget(btnDel4, 0, Qt::AlignRight);
    root->addWidget(GroupBox4, 1);

    connect(btnScan, &QPushButton::clicked, this, [this] { btnScanClick(); });
    connect(btnEdit1, &QPushButton::clicked, this, [this] { btnEdit1Click(); });
    connect(btnSave1, &QPushButton::clicked, this, [this] { btnSave1Click(); });
    connect(btnCancel1, &QPushButton::clicked, this, [this] { btnCancel1Click(); });
    connect(btnView, &QPushButton::clicked, this, [this] { btnViewClick(); });
    connect(btnEdit2, &QPushButton::clicked, this, [this] { btnEdit2Click(); });
    connect(btnSave2, &QPushButton::clicked, this, [this] { btnSave2Click(); });
    connect(btnCancel2, &QPushButton::clicked, this, [this] { btnCancel2Click(); });
    connect(btnDel4, &QPushButton::clicked, this, [this] { btnDel4Click(); });
}

bool TfrmCwfx::chooseAccount()
{
    // Once an account has been chosen, the window keeps it: later scans and edits use the same
    // clause without asking again.
    if (!clause_.isEmpty())
        return true;
    QString account;
    // Only a session without an account clause asks; declining the input box ends the scan without
    // doing anything.
    if (ZtAndClause.isEmpty()
        && !tv::ui::Dialogs::input(QStringLiteral("提示信息"), QStringLiteral("请输入要扫描的帐套名称："), account))
        return false;
    // A blank name is passed on to TidyAccount; a non-blank one is accepted only if the account
    // holds rows.
    if (ZtAndClause.isEmpty() && !account.trimmed().isEmpty() && !tv::records::AccountHoldsRows(account)) {
        tv::core::Info(tv::records::NoSuchAccountText(account));
        return false;
    }
    account_ = tv::records::TidyAccount(account);
    clause_ = RowAccountClause(account_);
    // An empty clause means no account to scan, and the scan is not started.
    return !clause_.isEmpty();
}

void TfrmCwfx::reject()
{
    // The scan lets timers and the window box through between rows. Hiding the
    // window now would leave it scanning unseen, asking and reporting over
    // whatever comes next: it ends after the step in hand (a repair not yet
    // asked is not made), and the window goes then.
    if (scanning_) {
        closeAsked_ = true;
        return;
    }
    EditCycleForm::reject();
}

bool TfrmCwfx::SomethingTyped() const
{
    // On the building page, choosing another building counts as a typed change, compared with the
    // building shown when 编辑 was pressed.
    return EditCycleForm::SomethingTyped() || (page_ == 2 && cbxBuilding->currentText() != shownBuilding_);
}

void TfrmCwfx::btnScanClick()
{
    // The scan reloads both lists: a correction being typed goes first.
    if (scanning_ || !mayDiscardEdit() || !chooseAccount())
        return;
    // From here on a close request is only recorded; the guard below clears the flag and carries
    // out the deferred close however the scan ends.
    scanning_ = true;
    closeAsked_ = false;
    auto ended = qScopeGuard([this] {
        scanning_ = false;
        if (closeAsked_) {
            closeAsked_ = false;
            EditCycleForm::reject();
        }
    });
    QStringList report;
    try {
        // The tenancies are loaded first, as the planners report progress through events that can
        // repaint the grids' lookups.
        OpenSql(QStringLiteral("select fw_id,zkhname,jzlx,jfdate,startdate from fw_data_xzl_my..client_into where istrue=1") + clause_,
                cdsStat1);
        OpenSql(QStringLiteral("select id,code,zjyxq from baseinfo where flag=4") + clause_, cdsStat2);
        const auto progress = [this](int done, int total) {
            // A total of 0 still gives the bar a range of 1, and user input is excluded so no
            // button can start a second action mid-scan.
            ProgressBar1->setRange(0, std::max(total, 1));
            ProgressBar1->setValue(done);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        // Each repair, and whether it is reported when it finds nothing.
        const std::pair<std::function<tv::records::TidyPlan()>, bool> planners[] = {
            {[&] { return tv::records::PlanRentedFlags(clause_, progress); }, true},
            {[&] { return tv::records::PlanSettlementDays(clause_, progress); }, true},
            {[&] { return tv::records::PlanAccountReferences(account_, progress); }, false},
        };
        for (const auto& [planner, always] : planners) {
            const tv::records::TidyPlan plan = planner();
            // A close asked during planning ends the scan before the operator is asked to apply
            // this plan.
            if (closeAsked_)
                return;
            // A plan without changes is not put to the operator and goes straight to the report.
            if (!plan.changes.empty() && !tv::ui::Dialogs::yesNo(tv::records::TidyQuestion(plan))) {
                // What the operator declined stays listed, with what is left to choose.
                if (!plan.notes.isEmpty())
                    report << plan.title + QStringLiteral("：未修改\n") + plan.notes.join(QLatin1Char('\n'));
                continue;
            }
            // Only the cross-account scan stays out of the report when it finds nothing; the other
            // two always report, e.g. "title：0条".
            if (!always && plan.changes.empty() && plan.notes.isEmpty())
                continue;
            // Rows changed by this plan stay changed if a later step throws, as each plan is
            // applied row by row.
            report << tv::records::TidyReport(plan, tv::records::ApplyTidyPlan(plan, progress), QStringLiteral("修改"));
        }
        if (!report.isEmpty())   // the settlement days read above may have changed
            OpenSql(QStringLiteral("select fw_id,zkhname,jzlx,jfdate,startdate from fw_data_xzl_my..client_into where istrue=1")
                        + clause_,
                    cdsStat1);
        MarkPaidUntilMismatches(account_, progress);
        // After a close request the lists are not reloaded; the guard closes the window.
        if (closeAsked_)
            return;
        ProgressBar1->setValue(ProgressBar1->maximum());
        OpenSql(PaidUntilMarksSql(clause_), ADOQuery1);
        OpenSql(HousesWithoutBuildingSql(clause_), ADOQuery2);
        CheckBills();
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
        return;
    }
    tv::core::Info(QStringLiteral("扫描完毕！") + (report.isEmpty() ? QString() : QStringLiteral("\n") + report.join(QLatin1Char('\n'))));
}

void TfrmCwfx::CheckBills()
{
    // Used after a scan and after each deletion, so a deleted bill disappears from the list.
    OpenSql(BillsBehindPaidUntilSql(account_), ADOQuery4);
}

void TfrmCwfx::setEditing(bool on)
{
    // page_ says which list is under edit (1 paid-until dates, 2 buildings) and is reset when
    // editing ends.
    editing_ = on;
    if (!on)
        page_ = 0;
    const bool dates = on && page_ == 1;
    const bool buildings = on && page_ == 2;
    dtpZjyxq->setEnabled(dates);
    btnSave1->setEnabled(dates);
    btnCancel1->setEnabled(dates);
    btnEdit1->setEnabled(!on);
    // The grid under edit is disabled, so its current row, which the bound editor writes to,
    // cannot move during the edit.
    cxGrid1->setEnabled(!dates);
    cbxBuilding->setEnabled(buildings);
    btnSave2->setEnabled(buildings);
    btnCancel2->setEnabled(buildings);
    // Both 编辑 buttons stay off during any edit, so only one list is ever in edit.
    btnEdit2->setEnabled(!on);
    cxGrid2->setEnabled(!buildings);
    if (on)
        markEditStart();
}

void TfrmCwfx::btnEdit1Click()
{
    if (Editing())
        return;
    if (!hasRows(ADOQuery1)) {
        tv::core::Info(QStringLiteral("没有数据可以编辑！"));
        return;
    }
    if (!CanEditAudited(ADOQuery1))
        return;
    // page_ is set before setEditing, which reads it to enable the date editor and its buttons.
    ADOQuery1->Edit();
    page_ = 1;
    setEditing(true);
}

void TfrmCwfx::btnSave1Click()
{
    // A refused correction stays in edit as typed, for 保存 again or 取消.
    saveEditing(btnSave1, [this] {
        // Sends only this row's change; the surrounding saveEditing ends the edit when the lambda
        // returns true.
        SendEditedRowAlone(*ADOQuery1);
        return true;
    });
}

void TfrmCwfx::btnCancel1Click()
{
    // Cancelling drops the typed date and leaves edit mode.
    cancelEditing(*ADOQuery1);
}

void TfrmCwfx::btnViewClick()
{
    if (!hasRows(ADOQuery1)) {
        tv::core::Info(QStringLiteral("没有数据可以查看！"));
        return;
    }
    if (!CanViewJournal) {
        tv::core::Info(QStringLiteral("你没有查看流水帐权力，不能进行操作！"));
        return;
    }
    const tv::core::FormFactory factory = tv::core::NamedForm(QStringLiteral("TfrmStat_mx"));
    if (!factory) {
        tv::core::Info(QStringLiteral("没有该功能，请于供应商联系！"));
        return;
    }
    const QDateTime now = tv::system::Clock::now();
    const QString code = trimmed(*ADOQuery1, "code");
    QString tenant;
    // The tenant is found through the house id; without loaded tenancies or a current tenant the
    // name stays empty.
    if (cdsStat1->Active() && cdsStat1->Locate(QStringLiteral("fw_id"), tv::data::Value(ADOQuery1->FieldByName(QStringLiteral("id")).AsInteger())))
        tenant = trimmed(*cdsStat1, "zkhname");
    // The wrapped factory presets the journal form's period, room and tenant by its widgets'
    // names; a widget the form lacks is skipped.
    GetAllClass()->FormBasePart->ShowFormModal(
        [&]() -> QWidget* {
            QWidget* f = factory();
            if (!f)
                return f;
            // The same day a year back, the month's last day where that day is missing (29 February).
            if (auto* e = f->findChild<QDateTimeEdit*>(QStringLiteral("dtStart")))
                e->setDateTime(QDateTime(tv::tenancy::JournalStartDate(now.date()), QTime(0, 0)));
            if (auto* e = f->findChild<QDateTimeEdit*>(QStringLiteral("dtEnd")))
                e->setDateTime(now);
            if (auto* e = f->findChild<QLineEdit*>(QStringLiteral("edtCheck")))
                e->setText(code);
            if (auto* e = f->findChild<QLineEdit*>(QStringLiteral("Edit1")))
                e->setText(tenant);
            return f;
        },
        QString());
}

void TfrmCwfx::btnEdit2Click()
{
    if (Editing())
        return;
    if (!hasRows(ADOQuery2)) {
        tv::core::Info(QStringLiteral("没有数据可以编辑！"));
        return;
    }
    if (!CanEditAudited(ADOQuery2))
        return;
    // The box is filled with the account's buildings before the row enters edit, so a failed read
    // leaves nothing in edit.
    cbxBuilding->clear();
    try {
        ClientDataSet buildings;
        buildings.setRemoteServer(DM->socket_data);
        OpenSql(QStringLiteral("select expand4 from fw_data_xzl_my..baseinfo where flag=16") + clause_
                    + QStringLiteral(" order by expand4"),
                &buildings);
        for (buildings.First(); !buildings.Eof(); buildings.Next())
            cbxBuilding->addItem(trimmed(buildings, "expand4"));
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
        return;
    }
    ADOQuery2->Edit();
    // A house is listed because its building is not among these, so findText usually yields -1 and
    // the box starts blank unless trimming makes them match.
    cbxBuilding->setCurrentIndex(cbxBuilding->findText(trimmed(*ADOQuery2, "expand7")));
    // Recorded to compare against in SomethingTyped and in btnSave2Click.
    shownBuilding_ = cbxBuilding->currentText();
    page_ = 2;
    setEditing(true);
}

void TfrmCwfx::btnSave2Click()
{
    // A refused correction stays in edit as typed, for 保存 again or 取消.
    // No building chosen is refused: a blank would spread to the whole room
    // at the next tidy-up. The building the house already had changes nothing.
    saveEditing(btnSave2, [this] {
        const QString building = cbxBuilding->currentText().trimmed();
        if (building.isEmpty()) {
            tv::core::Info(QStringLiteral("楼栋号不能为空！"));
            return false;
        }
        if (building == shownBuilding_.trimmed()) {
            // An unchanged building sends nothing: the row's pending changes are dropped and the
            // edit ends as saved.
            DropPendingChanges(*ADOQuery2);
            return true;
        }
        ADOQuery2->FieldByName(QStringLiteral("expand7")).setAsString(building);
        // Both building columns receive the same value.
        ADOQuery2->FieldByName(QStringLiteral("expand30")).setAsString(building);
        SendEditedRowAlone(*ADOQuery2);
        return true;
    });
}

void TfrmCwfx::btnCancel2Click()
{
    // Restores the row's building and leaves edit mode.
    cancelEditing(*ADOQuery2);
}

void TfrmCwfx::btnDel4Click()
{
    if (!hasRows(ADOQuery4)) {
        tv::core::Info(QStringLiteral("没有数据可以删除！"));
        return;
    }
    if (!tv::ui::Dialogs::yesNo(QStringLiteral("是否要删除?")))
        return;
    try {
        // The current bill's id and room are passed together, so the delete only goes through
        // while the bill still belongs to that room.
        DeleteBillBehindPaidUntil(ADOQuery4->FieldByName(QStringLiteral("id")).AsInteger(), trimmed(*ADOQuery4, "fw_code"), clause_, account_);
        // Reloads the bill list so the deleted bill disappears; if the delete throws, the list is
        // left as it was.
        CheckBills();
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
    }
}
