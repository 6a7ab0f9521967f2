// What the head office shows of each account: two accounts share room codes,
// building "A", bank names and client names. Every list and tree the head
// office shows (批量抄表's work list, 顺序调整, 电表控制's building tree, the
// journal's bank filter and 银行流水查询) holds exactly the rows the two
// desks show, each under its own account, grouped by account; the reading
// sheet's round trip makes the same bills at a desk and at the head office;
// 开始分析 sends no more statements at the head office than the desks do
// together.
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "classlib/csForm.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/GridView.h"
#include "records/basedata/uBaseinfo.h"
#include "records/journal/uStat_mx.h"
#include "records/statistics/uCxzs.h"
#include "tenancy/houses/uFwsx.h"
#include "tenancy/meters/uFw_db.h"
#include "tenancy/readings/BatchSettlement.h"
#include "tenancy/readings/uOperation2.h"
#include "platform/excel/Xlsx.h"
#include "tests/support/TempDir.h"
#include "tests/support/FailingRequests.h"
#include "tests/support/TwoAccounts.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using tv::data::ClientDataSet;
using Lines = QList<QStringList>;

class HeadOfficeLists;

struct ListCase {
    const char* name;
    Lines (HeadOfficeLists::*read)();
    bool grouped;   // a list: the head office's rows stand in one run per account
};

std::string text(const Lines& l)
{
    QStringList out;
    for (const QStringList& line : l)
        out << line.join(QLatin1Char('|'));
    return out.join(QLatin1Char('\n')).toStdString();
}

Lines sorted(Lines l)
{
    std::sort(l.begin(), l.end(), [](const QStringList& x, const QStringList& y) {
        return x.join(QLatin1Char('|')) < y.join(QLatin1Char('|'));
    });
    return l;
}

// The lines of one account, in their order.
Lines of(const Lines& l, const QString& account)
{
    Lines out;
    for (const QStringList& line : l)
        if (line.value(0) == account)
            out << line;
    return out;
}

// Each account's lines stand together.
bool grouped(const Lines& l)
{
    QStringList seen;
    for (const QStringList& line : l) {
        if (!seen.isEmpty() && seen.last() == line.value(0))
            continue;
        if (seen.contains(line.value(0)))
            return false;
        seen << line.value(0);
    }
    return true;
}

class HeadOfficeLists : public TwoAccounts, public ::testing::WithParamInterface<ListCase> {
public:
    void SetUp() override
    {
        TwoAccounts::SetUp();
        if (HasFatalFailure())
            return;
        prepare();
    }

    // The accounts' lists, the month's houses due for a reading, and
    // settings that differ: mine settles 5 days ahead, the other and the
    // head office do not (the other's A#101 is paid until the 25th, so its
    // desk still reads it this month).
    void prepare()
    {
        sameListsOtherNumbers();
        ExecSql(QStringLiteral("delete from fw_data_xzl_my..cb where thismonth='202405'"));
        ExecSql(QStringLiteral("update baseinfo set zjyxq='2024-05-25' where id=%1").arg(rows(other()).house101));
        if (count(QStringLiteral("select count(*) from fw_data_xzl_my..cs where ztname=%1").arg(quoted(HeadOfficeName))) == 0)
            ExecSql(QStringLiteral("insert into fw_data_xzl_my..cs(comp,ztname,mrjz,ismoney,rs,mq,ls,ls3,rs3) "
                                   "values(%1,%1,0,1,0,20,4,2,5)")
                        .arg(quoted(HeadOfficeName)));
        ExecSql(QStringLiteral("update fw_data_xzl_my..cs set rs=-5 where ztname=%1").arg(quoted(mine())));
        ExecSql(QStringLiteral("update fw_data_xzl_my..cs set rs=0 where ztname in (%1,%2)")
                    .arg(quoted(other()), quoted(HeadOfficeName)));
        CanViewJournal = true;
        WaterItemName = QStringLiteral("水");
        PowerItemName = QStringLiteral("电");
        NoUtilityCharging.clear();
        MeterComPort.clear();
    }

    // This desk works as `account`'s desk, or as the head office.
    void workAs(const QString& account)
    {
        if (account == HeadOfficeName)
            headOffice();
        else
            SetAccountName(account);
        LoadSessionLookups();
    }

    // A desk's rows are its own; the head office's must name their account.
    static QString ownRow() { return ZtAndClause.isEmpty() ? QString() : ZtName; }

    // The rows a grid shows under the captions asked, led by the account the
    // row shows (its 帐套 column), or the desk's own where it shows none.
    static Lines shown(tv::widgets::GridView* g, const QStringList& captions)
    {
        int account = -1;
        QList<int> columns;
        for (const QString& c : captions)
            columns << -1;
        for (int i = 0; i < g->columnCount(); ++i) {
            const QString caption = g->columnCaption(i);
            if (caption == QStringLiteral("帐套"))
                account = i;
            if (captions.contains(caption))
                columns[captions.indexOf(caption)] = i;
        }
        Lines out;
        for (int r = 0; r < g->rowCount(); ++r) {
            QStringList line{account >= 0 ? g->cellText(r, account).trimmed() : ownRow()};
            for (int c : columns)
                line << (c >= 0 ? g->cellText(r, c) : QStringLiteral("<no column>"));
            out << line;
        }
        return out;
    }

    // --- 批量抄表: the month's work list
    Lines batchReadings()
    {
        TfrmOperation2 f;
        f.show();
        f.RzSpinEdit1->setValue(2024);
        f.RzSpinEdit2->setValue(5);
        f.btnRefresh->click();
        return shown(f.cxGridDBTableView1, {QStringLiteral("房号"), QStringLiteral("客户名称"), QStringLiteral("水前刻度"),
                                            QStringLiteral("电前刻度"), QStringLiteral("租金有效期")});
    }

    // --- 房屋信息显示的顺序调整
    Lines displayOrder()
    {
        TfrmFwsx f;
        f.show();
        return shown(f.cxGridDBTableView1, {QStringLiteral("楼栋号"), QStringLiteral("房号"), QStringLiteral("顺序序号")});
    }

    // --- 远程电表管理: each building node's rooms and counts, under the
    // account its node stands in (the desk's own where the tree is flat),
    // with the account of the house behind each room button.
    Lines meterTree()
    {
        TfrmFw_db f;
        f.show();
        QList<QTreeWidgetItem*> nodes;
        for (int i = 0; i < f.TreeView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = f.TreeView1->topLevelItem(i);
            if (top->childCount() == 0)
                nodes << top;
            for (int j = 0; j < top->childCount(); ++j)
                nodes << top->child(j);
        }
        Lines out;
        for (QTreeWidgetItem* node : nodes) {
            const QString account = node->parent() ? node->parent()->text(0) : ownRow();
            f.TreeView1->setCurrentItem(node);
            f.TreeView1Click();
            for (QToolButton* b : f.RoomButtons())
                if (!b->isHidden())
                    out << QStringList{account, node->text(0), b->text(),
                                       server.value(QStringLiteral("select ztname from baseinfo where id=%1")
                                                        .arg(b->property("houseId").toLongLong())),
                                       f.PanelText(2), f.PanelText(3)};
        }
        return out;
    }

    // --- 财务流水帐: each bank the filter offers, chosen and queried; the
    // rows with the account they belong to. At the head office the bank's
    // name in the filter names its account.
    Lines journalBanks()
    {
        TfrmStat_mx f;
        f.dtStart->setDate(QDate(2024, 1, 1));
        f.dtEnd->setDate(QDate(2024, 5, 31));
        f.show();
        Lines out;
        for (int i = 0; i < f.ComboBox1->count(); ++i) {
            f.ComboBox1->setCurrentIndex(i);
            f.btnQuery->click();
            const QString item = f.ComboBox1->itemText(i);
            for (int r = 0; r < f.cdsBill->RecordCount(); ++r) {
                const QString account = f.cdsBill->cellText(r, f.cdsBill->FieldIndex(QStringLiteral("ztname")));
                const bool named = ZtAndClause.isEmpty() ? item.contains(account) : true;
                out << QStringList{account, f.cdsBill->cellText(r, f.cdsBill->FieldIndex(QStringLiteral("yhname1"))),
                                   f.cdsBill->cellText(r, f.cdsBill->FieldIndex(QStringLiteral("dh"))),
                                   f.cdsBill->cellText(r, f.cdsBill->FieldIndex(QStringLiteral("czy"))),
                                   named ? QString() : QStringLiteral("filter item names no account: ") + item};
            }
        }
        return out;
    }

    // --- 银行流水查询 from each bank of the bank page: the journal it opens.
    Lines bankJournal()
    {
        RegisterJournalForm();
        FunctionCode = 305;
        TfrmBaseinfo banks(nullptr);
        banks.show();
        QList<qint64> ids;
        for (int r = 0; r < DM->cdsSflx->RecordCount(); ++r)
            ids << DM->cdsSflx->cellText(r, DM->cdsSflx->FieldIndex(QStringLiteral("id"))).toLongLong();
        Lines out;
        for (qint64 id : ids) {
            if (!DM->cdsSflx->Locate(QStringLiteral("id"), tv::remote::Value(id))) {
                ADD_FAILURE() << "bank " << id << " not in the list";
                continue;
            }
            const QString bankAccount = DM->cdsSflx->FieldByName(QStringLiteral("ztname")).AsString();
            const QString bank = DM->cdsSflx->FieldByName(QStringLiteral("code")).AsString();
            forms.expect([&](QDialog* d) {
                auto* f = qobject_cast<TfrmStat_mx*>(d);
                ASSERT_NE(f, nullptr);
                for (int r = 0; r < f->cdsBill->RecordCount(); ++r)
                    out << QStringList{bankAccount, bank,
                                       f->cdsBill->cellText(r, f->cdsBill->FieldIndex(QStringLiteral("ztname"))),
                                       f->cdsBill->cellText(r, f->cdsBill->FieldIndex(QStringLiteral("yhname1"))),
                                       f->cdsBill->cellText(r, f->cdsBill->FieldIndex(QStringLiteral("dh")))};
                d->accept();
            });
            banks.N_yhls->trigger();
        }
        tv::core::ClearFormRegistry();
        return out;
    }

    Lines readAs(const QString& account)
    {
        workAs(account);
        return (this->*GetParam().read)();
    }
};

TEST_P(HeadOfficeLists, AreTheDesksListsUnderEachRowsOwnAccount)
{
    const Lines a = readAs(mine());
    const Lines b = readAs(other());
    const Lines h = readAs(HeadOfficeName);
    ownAccount();
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_EQ(text(sorted(h)), text(sorted(a + b))) << "head office:\n" << text(h) << "\nfirst desk:\n" << text(a)
                                                    << "\nsecond desk:\n" << text(b);
    if (GetParam().grouped) {
        EXPECT_TRUE(grouped(h)) << text(h);
        // Each account's rows in its desk's order.
        EXPECT_EQ(text(of(h, mine())), text(a));
        EXPECT_EQ(text(of(h, other())), text(b));
    }
}

const ListCase kLists[] = {
    {"BatchReadings", &HeadOfficeLists::batchReadings, true},
    {"DisplayOrder", &HeadOfficeLists::displayOrder, true},
    {"MeterTree", &HeadOfficeLists::meterTree, false},
    {"JournalBankFilter", &HeadOfficeLists::journalBanks, false},
    {"BankJournalFromTheBankPage", &HeadOfficeLists::bankJournal, false},
};

INSTANTIATE_TEST_SUITE_P(Lists, HeadOfficeLists, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// --- the reading sheet ---------------------------------------------------------------------------

class HeadOfficeReadingSheet : public HeadOfficeLists {
protected:
    // 批量抄表 as the operator runs it: the month's list, readings typed
    // into it (each account's own), 导出抄表单, 导入抄表单 of that file,
    // 审核并计算费用. The month's bills then, every column but the id.
    Lines roundTrip(const QString& account)
    {
        workAs(account);
        {
            TfrmOperation2 f;
            f.show();
            f.RzSpinEdit1->setValue(2024);
            f.RzSpinEdit2->setValue(5);
            f.btnRefresh->click();
            ClientDataSet& list = *f.cdsStat;
            EXPECT_GT(list.RecordCount(), 0);
            for (list.First(); !list.Eof(); list.Next()) {
                const bool m = list.FieldByName(QStringLiteral("fw_id")).AsInteger() == rows(mine()).house101;
                list.Edit();
                list.FieldByName(QStringLiteral("ls")).setAsFloat(list.FieldByName(QStringLiteral("lsyl")).AsFloat()
                                                                   + (m ? 5 : 7));
                list.FieldByName(QStringLiteral("df")).setAsFloat(list.FieldByName(QStringLiteral("ydl")).AsFloat()
                                                                   + (m ? 30 : 70));
                list.Post();
            }
            const QString sheet = TclassForm::ExportFileName();
            QFile::remove(sheet);
            f.btndr->click();
            EXPECT_TRUE(QFile::exists(sheet));
            f.chooseSheetFile = [sheet] { return sheet; };
            dialogs.clear();
            dialogs.yes();   // the typed readings go: the sheet holds them
            f.btndc->click();
            EXPECT_TRUE(dialogs.contains(QStringLiteral("数据导入完毕！"))) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
            f.BitBtn2->click();
            EXPECT_TRUE(dialogs.contains(QStringLiteral("处理完毕！"))) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
            memo_ = f.Memo1->toPlainText();
        }
        ownAccount();
        Lines out;
        for (QStringList row : server.rows(QStringLiteral("select * from cb where thismonth='202405' order by ztname,fw_id"))) {
            row.removeFirst();   // the id
            out << row;
        }
        return out;
    }
    QString memo_;
};

TEST_F(HeadOfficeReadingSheet, MakesTheSameBillsAtADeskAndAtTheHeadOffice)
{
    const Lines a = roundTrip(mine());
    ASSERT_EQ(a.size(), 1) << memo_.toStdString() << text(a);
    rebuild(false);
    prepare();
    const Lines b = roundTrip(other());
    ASSERT_EQ(b.size(), 1) << memo_.toStdString() << text(b);
    rebuild(false);
    prepare();
    const Lines h = roundTrip(HeadOfficeName);
    EXPECT_EQ(text(h), text(a + b)) << memo_.toStdString();
}

// A sheet the head office exported (帐套 first, both accounts' A#101): the
// head office reads each row into its own account; a desk reads its own
// account's rows and says which it left out.
class TwoAccountSheet : public tv::excel::TableView {
public:
    explicit TwoAccountSheet(QList<QStringList> rows) : rows_(std::move(rows)) {}
    int columnCount() const override { return 8; }
    QString columnCaption(int c) const override
    {
        static const char* const captions[] = {"帐套", "抄表月份", "房号", "客户名称", "水前刻度", "水现刻度", "电前刻度", "电现刻度"};
        return QString::fromUtf8(captions[c]);
    }
    int rowCount() const override { return int(rows_.size()); }
    QString cellText(int r, int c) const override { return rows_[r].value(c); }

private:
    QList<QStringList> rows_;
};

TEST_F(HeadOfficeReadingSheet, EachRowIsReadIntoTheAccountItNames)
{
    tvtest::TempDir dir;
    const QString path = dir.path() + QStringLiteral("/sheet.xlsx");
    ASSERT_TRUE(tv::excel::writeXlsx(TwoAccountSheet({{mine(), "202405", "A#101", "张三", "100", "105", "1000", "1030"},
                                                      {other(), "202405", "A#101", "张三", "300", "307", "3000", "3070"}}),
                                     path));
    const auto read = [&](const QString& account, QStringList* left) {
        workAs(account);
        QList<SheetRow> rows;
        QString error;
        EXPECT_TRUE(ReadReadingSheet(path, rows, error)) << error.toStdString();
        ClientDataSet list;
        *left = ReplaceWorkListWithSheet(list, rows);
        QStringList out;
        for (list.First(); !list.Eof(); list.Next())
            out << list.FieldByName(QStringLiteral("ztname")).AsString() + QLatin1Char('|')
                       + list.FieldByName(QStringLiteral("ts")).AsString() + QLatin1Char('|')
                       + list.FieldByName(QStringLiteral("ls")).AsString();
        ownAccount();
        return out;
    };
    QStringList left;
    EXPECT_EQ(read(HeadOfficeName, &left), (QStringList{mine() + "|202405|105", other() + "|202405|307"}));
    EXPECT_TRUE(left.isEmpty());
    EXPECT_EQ(read(mine(), &left), QStringList{mine() + "|202405|105"});
    EXPECT_EQ(left, QStringList{QStringLiteral("第3行：A#101属于帐套“%1”，不是本帐套的房号，未导入").arg(other())});
}

// --- 开始分析 at the head office ------------------------------------------------------------

class HeadOfficeAnalysis : public TwoAccounts {};

// Each account's current tenants in house-list order alternate between the
// accounts (bm_id 1, 2, 3, ...): the late days are still refreshed a statement
// per account and run of rooms, not per house.
TEST_F(HeadOfficeAnalysis, SendsNoMoreStatementsThanTheDesksTogether)
{
    for (const QString& account : {mine(), other()}) {
        const qint64 base = account == mine() ? 700 : 800;
        const int first = account == mine() ? 1 : 2;
        ExecSql(QStringLiteral("update client_into set bm_id=%1 where id=%2").arg(first).arg(rows(account).tenancy101));
        for (int i = 1; i <= 6; ++i)
            ExecSql(QStringLiteral("insert into client_into(id,fw_code,zkhname,bm_id,istrue,ztname) values(%1,'B#%2','租户%2',%3,1,%4)")
                        .arg(base + i)
                        .arg(100 + i)
                        .arg(first + 2 * i)
                        .arg(quoted(account)));
    }
    const auto analyse = [&](const QString& account) {
        account == HeadOfficeName ? headOffice() : SetAccountName(account);
        TfrmCxzs f;
        f.show();
        tvtest::FailingRequests requests;
        f.BitBtn1->click();
        const int n = requests.count();
        ownAccount();
        return n;
    };
    const int a = analyse(mine());
    const int b = analyse(other());
    const int h = analyse(HeadOfficeName);
    EXPECT_LE(h, a + b) << "head office " << h << ", desks " << a << " and " << b;
}

} // namespace
