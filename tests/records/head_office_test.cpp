// The head office works in each row's own account, records side: each action
// a head-office desk takes on one account's row (the owner payment and slips,
// the correction lists, the journal's audit, the tidy-up and the consistency
// repairs, the shop marks, the base-data controller) leaves the other
// account's rows, which share the room codes, numbers and names, byte for byte
// as they were, and what it writes carries the row's account.
#include "classlib/csAllClass.h"
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/U_Preview.h"
#include "core/ctr_baseinfo.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "records/basedata/uBaseinfo.h"
#include "records/housekeeping/uCwfx.h"
#include "records/housekeeping/uKzt.h"
#include "records/journal/uStat_mx.h"
#include "records/payments/uBfy_yz.h"
#include "records/statistics/uCxzs.h"
#include "records/payments/uBfy_yz1.h"
#include "records/payments/uGdzc_fk1.h"
#include "records/payments/uSel_yz.h"
#include "records/payments/uYh_hz1.h"
#include "records/payments/uYz_fk.h"
#include "records/payments/uYz_fk1.h"
#include "tests/support/ModalForms.h"
#include "tests/support/QtValues.h"
#include "tests/support/TwoAccounts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using tv::data::ClientDataSet;

// Declared ahead of Case because Case holds pointers to members of HeadOfficeRecords, and those
// pointer types need the class name before the class is defined.
class HeadOfficeRecords;

// One head-office action on a row of the second account ("other", whose ids
// are the larger and whose account name sorts last: a statement that finds a
// row by code, number or name alone meets the first account's row first).
struct Case {
    // Becomes the test's name through the generator passed to INSTANTIATE_TEST_SUITE_P, so it must
    // be unique and a valid test name.
    const char* name;
    // May be nullptr. SetUp calls it only when set, and only after the shared banks, types and
    // owner dates are in, so a case's rows can refer to those ids.
    void (HeadOfficeRecords::*setUp)();   // extra rows, as the account's own desk left them
    void (HeadOfficeRecords::*act)();     // as the head office
    // Called after ownAccount() has restored the session, so it reads what the act left behind
    // rather than acting as the head office.
    void (HeadOfficeRecords::*check)();   // what it wrote
};

// Gives both accounts the same rows under ids 100 apart (mine from 500, other from 600), so a
// statement that matches by code, number or name alone reaches mine's row first. The per-case
// helpers below are grouped by the screen they drive.
class HeadOfficeRecords : public TwoAccounts, public ::testing::WithParamInterface<Case> {
public:
    // Banks (305) in both accounts under the same names, one only in mine;
    // each account's owner due from 2024-05-15; expense types (22) alike.
    void SetUp() override
    {
        TwoAccounts::SetUp();
        // A fatal failure in the base fixture leaves no accounts to seed, so nothing more is
        // inserted.
        if (HasFatalFailure())
            return;
        // The Case comment relies on other's name sorting last, so a query ordered by account
        // meets mine first. This assertion stops every case if the two accounts' names do not sort
        // that way.
        ASSERT_LT(mine(), other());
        CanAudit = true;
        FunctionTitle = QStringLiteral("基础资料");
        for (const QString& a : {mine(), other()}) {
            // For other, this gives 680 for 工商银行, 681 for 建设银行 and 685 for 物业费. Mine gets 580, 581
            // and 585. bank() and the literal ids 685 to 697 used further down all rely on this
            // offset.
            const qint64 base = a == mine() ? 500 : 600;
            // QString::arg fills the lowest marker left each time: base+80 goes to %1, base+81 to
            // %2, the quoted account to both %3, and base+85 to %4, which is still unfilled at
            // that point.
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand12,ztname) values(%1,305,'工商银行',1000,%3),"
                                   "(%2,305,'建设银行',2000,%3),(%4,22,'物业费',0,%3)")
                        .arg(base + 80)
                        .arg(base + 81)
                        .arg(quoted(a))
                        .arg(base + 85));
            // The payment check expects this due date to move to 2024-06-15, which is one month
            // later.
            ExecSql(QStringLiteral("update baseinfo set expand16='2024-05-15',expand12=2000 where id=%1").arg(rows(a).owner));
        }
        // 农业银行 exists only in mine, as id 582. Other's bank list therefore stays at exactly 680
        // and 681, and renameBank can give other's bank a name that mine already uses.
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(582,305,'农业银行',%1)").arg(quoted(mine())));
        // Runs the case's extra rows when it has any.
        if (GetParam().setUp)
            (this->*GetParam().setUp)();
    }
    void TearDown() override
    {
        // Cases register named forms such as Tfrm_mx_tp and TfrmSel_fw. The registry is cleared
        // before the base teardown so the next case starts with none.
        tv::core::ClearFormRegistry();
        TwoAccounts::TearDown();
    }

    // Every act works on a row of the other account, whose ids are the larger ones.
    const Rows& target() const { return rows(other()); }
    // Returns only other's ids: 680 for 工商银行 and 681 for any other name. The name is compared as
    // UTF-8 bytes.
    qint64 bank(const char* which) const { return 600 + (QByteArray(which) == "工商银行" ? 80 : 81); }
    QString v(const QString& sql) const { return server.value(sql); }
    // Lists the ids each entry carries, in the order offered, so the comparison with targetBanks()
    // checks both which entries are offered and their order.
    static QStringList keys(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemData(i).toString();
        return out;
    }
    static QStringList texts(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Moves the data set's current row to the given id and returns false when no row has it.
    static bool locate(ClientDataSet* ds, qint64 id) { return ds->Locate(QStringLiteral("id"), tv::data::Value(id)); }
    // Gives "680,681". A lookup that also offered mine's 580, 581 or 582 would not match.
    QString targetBanks() const { return QString::number(bank("工商银行")) + QLatin1Char(',') + QString::number(bank("建设银行")); }

    // --- 付款给业主 from the owner page
    void ownerPayment()
    {
        // The picked owner is other's. The code and date given with it are the same values the
        // owner row holds in either account, so only the id tells the two accounts apart.
        PickedId = QString::number(target().owner);
        PickedName = QStringLiteral("赵业主");
        PickedCode = QStringLiteral("A#101");
        PickedMeterNo = QStringLiteral("2000");
        PickedInfo = QStringLiteral("2024-05-15");
        TfrmYz_fk form;
        form.btnAddClick();
        // The bank lookup must offer only the owner's account's banks.
        EXPECT_EQ(keys(form.RzDBLookup_yh).join(QLatin1Char(',')), targetBanks());
        // Entry 0 is 工商银行 (680), which ownerPaymentWritten expects in cw_id.
        form.RzDBLookup_yh->setCurrentIndex(0);
        dialogs.clear();
        form.btnSave->click();
        // An empty dialog list means the save passed every check without a message.
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    }
    void ownerPaymentWritten()
    {
        // No condition on the account: exactly one such row in the whole table, and it belongs to
        // other, so nothing was written under mine.
        EXPECT_EQ(server.rows(QStringLiteral("select ztname,dj_h,cw_id from baseinfo where flag=999")),
                  (QList<QStringList>{{other(), QStringLiteral("Ffz0000001"), QString::number(bank("工商银行"))}}));
        EXPECT_EQ(v(QStringLiteral("select convert(char(10),expand16,120) from baseinfo where id=%1").arg(target().owner)),
                  QStringLiteral("2024-06-15"));
    }

    // --- 业主房源费用支出: a new slip for the owner of the owner page, or picked in the list
    void slipFromOwnerPage()
    {
        PickedId = QString::number(target().owner);
        PickedCode = QStringLiteral("A#101");
        PickedInfo = QStringLiteral("2024-05-15");
        // btnAddClick is called directly with the picked owner already set, as when the new slip
        // starts from the owner page.
        TfrmBfy_yz1 f;
        f.btnAddClick();
        EXPECT_EQ(keys(f.RzDBLookup_yh).join(QLatin1Char(',')), targetBanks());
        amount(f, QStringLiteral("35"));
        TFrmPreView preview;
        // Accepts the next modal form that the save opens, so the click returns without waiting
        // for input.
        forms.acceptNext();
        dialogs.clear();
        f.btnSave->click();
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    }
    void slipFromList()
    {
        TfrmBfy_yz f;
        // The start date is set before show, so the list covers May from its first load.
        f.DateTimePicker1->setDate(QDate(2024, 5, 1));
        f.show();
        f.btnAdd->click();
        const qint64 owner = target().owner;
        // Registered before SpeedButton4 is clicked, because the picker runs modally inside that
        // click and this callback drives it.
        forms.expect([owner](QDialog* d) {
            auto* picker = dynamic_cast<TfrmSel_yz*>(d);
            ASSERT_NE(picker, nullptr);
            ASSERT_EQ(picker->cdsYz->RecordCount(), 2);   // every account's owner of A#101
            // Both accounts' owners share A#101, so the owner is chosen by id, not by code.
            ASSERT_TRUE(locate(picker->cdsYz, owner));
            picker->btnSelect->click();
        });
        f.SpeedButton4->click();
        amount(f, QStringLiteral("35"));
        dialogs.clear();
        f.btnSave->click();
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        // A save that succeeds leaves edit mode. A refused save would keep the form editing.
        EXPECT_FALSE(f.Editing());
    }
    void slipWritten()
    {
        // Leaves out both slips the base fixture created, so only the new slip is left. A single
        // row overall also shows that mine got no slip.
        const auto slip = server.rows(QStringLiteral("select ztname,dj_h,fw_id,khname,hth from bfy_yz where id not in (%1,%2)")
                                          .arg(rows(mine()).ownerSlip)
                                          .arg(target().ownerSlip));
        ASSERT_EQ(slip.size(), 1);
        const QString owner = QString::number(target().owner);
        // fw_id and hth both hold the owner's id, and the account is other.
        EXPECT_EQ(slip[0], (QStringList{other(), QStringLiteral("BfY0000002"), owner, QStringLiteral("赵业主"), owner}));
    }
    static void amount(TfrmSlipForm& f, const QString& text)
    {
        // The fifth edit of the slip form. Its exit handler is then called so the form handles the
        // amount as it does when focus leaves the field.
        tv::widgets::DBEdit* e = f.RzDBEdit[4];
        e->setText(text);
        emit e->textEdited(text);
        f.RzDBEdit1Exit(e);
    }

    // --- 付款给业主数据纠正 / 固定支出费用支出数据纠正: a payment in each account
    void paymentsInBoth()
    {
        for (const QString& a : {mine(), other()}) {
            const qint64 base = a == mine() ? 500 : 600;
            // The markers are filled in order: %1 and %2 take the row ids (690 and 691 for other),
            // %3 the owner, %4 the account's 工商银行, %5 its expense type, %6 the account. Both
            // accounts' payments share the numbers Ffz0000001 and Gzc0000001.
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,dj_h,code,name,expand8,expand12,expand15,expand16,www_date,"
                                   "expand9,cw_id,main_tree,ztname) values"
                                   "(%1,999,'Ffz0000001','A#101','赵业主',%3,2000,'2024-04-15','2024-05-14','2024-05-15',"
                                   "'2024-05-10',%4,null,%6),"
                                   "(%2,111,'Gzc0000001','物业费',null,0,800,'2024-04-15','2024-05-14','2024-05-15',"
                                   "'2024-05-10',%4,%5,%6)")
                        .arg(base + 90)
                        .arg(base + 91)
                        .arg(rows(a).owner)
                        .arg(base + 80)
                        .arg(base + 85)
                        .arg(quoted(a)));
        }
    }
    // Shared by both correction lists. List must provide payments(), the bank and type lookups,
    // and the edit and save buttons used here.
    template <class List>
    void correctPayment(qint64 id)
    {
        List f;
        f.DateTimePicker1->setDate(QDate(2024, 5, 1));
        f.show();
        // One payment per account with the same number. The list shows both, and the edit must
        // stay on the row of the account chosen.
        ASSERT_EQ(f.payments()->RecordCount(), 2);
        ASSERT_TRUE(locate(f.payments(), id));
        f.btnEdit->click();
        ASSERT_TRUE(f.Editing());
        EXPECT_EQ(keys(f.RzDBLookup_yh).join(QLatin1Char(',')), targetBanks());
        // Entry 1 is 建设银行 (681), which paymentBankWritten expects afterwards.
        f.RzDBLookup_yh->setCurrentIndex(1);
        // Only the fixed-payment list has a type lookup. It must offer only other's 物业费 (685), not
        // mine's 585.
        if constexpr (std::is_same_v<List, TfrmGdzc_fk1>) {
            EXPECT_EQ(keys(f.RzDBLookup_lx), QStringList{QStringLiteral("685")});
        }
        dialogs.clear();
        f.btnSave->click();
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(f.Editing());
    }
    void correctOwnerPayment() { correctPayment<TfrmYz_fk1>(690); }
    void correctFixedPayment() { correctPayment<TfrmGdzc_fk1>(691); }
    void paymentBankWritten(qint64 id)
    {
        // The row keeps its account, and its bank becomes other's 681, not mine's 581, which has
        // the same name.
        EXPECT_EQ(server.rows(QStringLiteral("select ztname,cw_id from baseinfo where id=%1").arg(id)),
                  (QList<QStringList>{{other(), QString::number(bank("建设银行"))}}));
    }
    void ownerPaymentCorrected() { paymentBankWritten(690); }
    void fixedPaymentCorrected() { paymentBankWritten(691); }

    // --- 银行资金互转: a transfer in each account to its own 建设银行
    void transfersInBoth()
    {
        for (const QString& a : {mine(), other()}) {
            const qint64 base = a == mine() ? 500 : 600;
            // Other's transfer is 695. main_tree and expand14 start null, so the values the check
            // finds were written by the correction.
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,dj_h,code,expand13,name,main_tree,expand14,expand12,expand9,"
                                   "ztname) values(%1,222,'Zhz0000001','工商银行',1000,'建设银行',null,null,300,'2024-05-10',%2)")
                        .arg(base + 95)
                        .arg(quoted(a)));
        }
    }
    void correctTransfer()
    {
        TfrmYh_hz1 f;
        f.DateTimePicker1->setDate(QDate(2024, 5, 1));
        f.show();
        ASSERT_EQ(f.transfers()->RecordCount(), 2);
        ASSERT_TRUE(locate(f.transfers(), 695));
        f.btnEdit->click();
        ASSERT_TRUE(f.Editing());
        // Compares names only, and these two names exist in both accounts. The missing 农业银行 shows
        // that mine's banks are not offered.
        EXPECT_EQ(texts(f.RzDBComboBox1), (QStringList{QStringLiteral("工商银行"), QStringLiteral("建设银行")}));
        // Leaving 转入银行名称 with the name it has: the bank of that name in the transfer's account.
        f.RzDBComboBox1Exit();
        f.btnSave->click();
        EXPECT_FALSE(f.Editing());
    }
    void transferWritten()
    {
        // expand14 is expected to be 2000, the expand12 value that SetUp gave other's 建设银行 (681).
        // Mine's bank of that name, 581, also has 2000, so main_tree is the value that tells the
        // two banks apart.
        EXPECT_EQ(v(QStringLiteral("select count(*) from baseinfo where id=695 and ztname=%1 and main_tree=%2 and expand14=2000")
                        .arg(quoted(other()))
                        .arg(bank("建设银行"))),
                  QStringLiteral("1"));
    }

    // --- 财务流水帐: audit and un-audit of the other account's "Sfd0000001"
    void auditAndUndo()
    {
        // The photo form is replaced by a plain dialog. The callback sets PhotoPath and accepts,
        // as if a photo had been taken.
        tv::core::RegisterNamedForm(QStringLiteral("Tfrm_mx_tp"), [] { return static_cast<QWidget*>(new QDialog); });
        const QString photo = prog.path() + QStringLiteral("image_dj/Sfd0000001_20240520100000.jpg");
        forms.expect([photo](QDialog* d) {
            PhotoPath = photo;
            d->accept();
        });
        TfrmStat_mx f;
        f.dtStart->setDate(QDate(2024, 4, 1));
        f.dtEnd->setDate(QDate(2024, 4, 30));
        f.show();
        // Both accounts hold Sfd0000001 in April, so the row is found by number and account
        // together.
        ASSERT_TRUE(f.cdsBill->Locate(QStringLiteral("dh;ztname"),
                                      {tv::data::Value(QStringLiteral("Sfd0000001")), tv::data::Value(other())}));
        f.btnAudit->click();
        // The audit stamps other's paid bill. Mine's copy is covered by the unchanged() check in
        // the test body.
        ASSERT_EQ(v(QStringLiteral("select js_man from cb where id=%1").arg(target().paidBill)), QStringLiteral("system"));
        // The row audited is current again: 取消审核 undoes that audit.
        EXPECT_EQ(f.cdsBill->FieldByName(QStringLiteral("ztname")).AsString(), other());
        dialogs.clear();
        f.btnUnaudit->click();
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    }
    void auditUndone()
    {
        // After the undo, the auditor and photo are empty, and js_date reads 2024-05-20.
        EXPECT_EQ(server.rows(QStringLiteral("select isnull(js_man,''),isnull(dh_image,''),convert(char(10),js_date,120) "
                                             "from cb where id=%1")
                                  .arg(target().paidBill)),
                  (QList<QStringList>{{QString(), QString(), QStringLiteral("2024-05-20")}}));
    }

    // --- 数据整理 and 系统错误智能识别 of the account the head office names: both
    // accounts' A#101 flagged vacant although let, and paid until July, so
    // the May bill lies behind it.
    void faultsInBoth()
    {
        // Both accounts' A#101 get the same fault, so a repair that ignored the account named
        // would also change mine's house. unchanged() catches that.
        for (const QString& a : {mine(), other()})
            ExecSql(QStringLiteral("update baseinfo set expand10=0,zjyxq='2024-07-15' where id=%1").arg(rows(a).house101));
    }
    void tidyUp()
    {
        TfrmKzt k;
        // Answers are queued before the click because the dialogs open modally inside it: one yes,
        // then the account name, then six more yeses for the confirmations that follow.
        dialogs.yes();
        dialogs.inputText(other());
        for (int i = 0; i < 6; ++i)
            dialogs.yes();
        k.btn_sjzl->click();
        // Taking last() of an empty list would be invalid, so an empty list becomes an empty
        // string and fails the check below.
        const QString said = dialogs.texts().isEmpty() ? QString() : dialogs.texts().last();
        EXPECT_TRUE(said.startsWith(QStringLiteral("数据整理完成!"))) << said.toStdString();
    }
    void tidied()
    {
        EXPECT_EQ(v(QStringLiteral("select expand10 from baseinfo where id=%1").arg(target().house101)), QStringLiteral("1"));
    }
    void repair()
    {
        TfrmCwfx f;
        dialogs.inputText(other());
        dialogs.yes().yes();
        f.btnScan->click();
        // Only other's unpaid bill is listed, although mine's house has the same fault.
        ASSERT_EQ(f.ADOQuery4->RecordCount(), 1);
        EXPECT_EQ(f.ADOQuery4->FieldByName(QStringLiteral("id")).AsInteger(), target().unpaidBill);
        // The yes is queued before the delete button so its confirmation is answered.
        dialogs.yes();
        f.btnDel4->click();
    }
    void repaired()
    {
        EXPECT_EQ(v(QStringLiteral("select expand10 from baseinfo where id=%1").arg(target().house101)), QStringLiteral("1"));
        EXPECT_EQ(v(QStringLiteral("select count(*) from cb where id=%1").arg(target().unpaidBill)), QStringLiteral("0"));
        // A single log row, written under other with the house's code.
        EXPECT_EQ(server.rows(QStringLiteral("select ztname,fw_code from log1 where dz='删除结算'")),
                  (QList<QStringList>{{other(), QStringLiteral("A#101")}}));
    }

    // --- 未开门 marks of the mall view: both accounts' A#101 marked today
    void marksInBoth()
    {
        for (const QString& a : {mine(), other()}) {
            const qint64 base = a == mine() ? 500 : 600;
            // Other gets building 696 and mark 697, mine 596 and 597. %3 fills both account
            // markers, and the update below sets the mark's house code and date.
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(%1,16,'A区','A',%3),"
                                   "(%2,10,'未开门',null,%3)")
                        .arg(base + 96)
                        .arg(base + 97)
                        .arg(quoted(a)));
            ExecSql(QStringLiteral("update baseinfo set expand1='A#101',expand9='2024-05-20' where id=%1").arg(base + 97));
        }
    }
    void unmarkAndMark()
    {
        FunctionCode = 18;
        PrevFunctionCode = 3;
        TfrmBaseinfo form;
        form.FormShow();
        form.PageControl2->setCurrentIndex(1);
        // Each account's buildings under its account: the other account's building A.
        ASSERT_EQ(form.TreeView1->topLevelItemCount(), 2);
        QTreeWidgetItem* accountNode = form.TreeView1->topLevelItem(1);
        ASSERT_EQ(accountNode->text(0), other());
        ASSERT_EQ(accountNode->childCount(), 1);
        form.TreeView1->setCurrentItem(accountNode->child(0));
        form.TreeView1Click();
        QList<QToolButton*> buttons;
        // Only the buttons visible for the building clicked are counted.
        for (QToolButton* b : form.ToolBar1->findChildren<QToolButton*>())
            if (b->isVisibleTo(form.ToolBar1))
                buttons << b;
        // That account's houses of building A, in display order: its A#101 first.
        ASSERT_EQ(buttons.size(), 2);
        QToolButton* house = buttons[0];
        ASSERT_EQ(house->property("houseCode").toString(), QStringLiteral("A#101"));
        EXPECT_TRUE(house->property("marked").toBool());
        // The press makes this button the current house, then N_qxbs removes its mark. Other's
        // mark row 697 must be gone, and mine's 597 stays, as unchanged() checks.
        form.HouseButtonMouseDown(house);
        form.N_qxbs->trigger();
        ASSERT_EQ(v(QStringLiteral("select count(*) from baseinfo where id=697")), QStringLiteral("0"));
        // The buttons are collected again after the unmark before the first one is marked again
        // with N_wkm.
        buttons.clear();
        for (QToolButton* b : form.ToolBar1->findChildren<QToolButton*>())
            if (b->isVisibleTo(form.ToolBar1))
                buttons << b;
        ASSERT_EQ(buttons.size(), 2);
        form.HouseButtonMouseDown(buttons[0]);
        form.N_wkm->trigger();
    }
    void marked()
    {
        // id>697 skips both seeded marks, leaving only the mark made by N_wkm.
        const auto mark = server.rows(QStringLiteral("select ztname,bm_id,expand1,expand2 from baseinfo where flag=10 and id>697"));
        ASSERT_EQ(mark.size(), 1);
        EXPECT_EQ(mark[0], (QStringList{other(), QString::number(target().house101), QStringLiteral("A#101"), QStringLiteral("张三")}));
    }

    // --- 其他收入 of a house the head office picks among every account's
    void incomeTypes()
    {
        // Other's 停车费 is 686 and mine's is 586.
        for (const QString& a : {mine(), other()})
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(%1,114,'停车费',%2)")
                        .arg(a == mine() ? 586 : 686)
                        .arg(quoted(a)));
    }
    void incomeForPickedHouse()
    {
        FunctionCode = 17;
        PrevFunctionCode = 3;
        // Lookups are loaded again after the function codes are set, before the form opens.
        LoadSessionLookups();
        const qint64 house = target().house101;
        tv::core::RegisterNamedForm(QStringLiteral("TfrmSel_fw"), [] { return static_cast<QWidget*>(new QDialog); });
        // The house picker returns other's A#101. Its code matches mine's house, so only the id
        // says which house it is.
        forms.expect([house](QDialog* d) {
            PickedHouseId = QString::number(house);
            PickedCode = QStringLiteral("A#101");
            PickedInfo = QStringLiteral("A栋101");
            d->accept();
        });
        TfrmBaseinfo form;
        form.FormShow();
        form.btnAdd->click();
        form.btn_sel_sr->click();
        ClientDataSet* ds = DM->cdsSbpc;
        // The type and bank are written straight into the data set as other's 686 and 680, without
        // going through the boxes.
        ds->FieldByName(QStringLiteral("main_tree")).setAsInteger(686);
        ds->FieldByName(QStringLiteral("cw_id")).setAsInteger(bank("工商银行"));
        auto* amount = tvtest::child<QLineEdit>(&form, QStringLiteral("RzDBEdit_srje"));
        amount->setText(QStringLiteral("120"));
        emit amount->textEdited(amount->text());
        dialogs.clear();
        form.btnSave->click();
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(form.Editing());
    }
    void incomeWritten()
    {
        // One income row overall: other's account, its first number, and the picked house's id and
        // code.
        EXPECT_EQ(server.rows(QStringLiteral("select ztname,dj_h,bm_id,code,expand3 from baseinfo where flag=8")),
                  (QList<QStringList>{{other(), QStringLiteral("Srd0000001"), QString::number(target().house101),
                                       QStringLiteral("A#101"), QStringLiteral("张三")}}));
        // The log of the save carries the row's account, not the head office.
        EXPECT_EQ(server.rows(QStringLiteral("select ztname,dz from log1 where gn='基础资料'")),
                  (QList<QStringList>{{other(), QStringLiteral("新增")}}));
    }

    // --- the base-data controller: a bank of the other account renamed to a
    // name only the first account uses
    void renameBank()
    {
        // Opened through dsAq on the server, on other's 建设银行 (681).
        ClientDataSet ds;
        ds.setRemoteServer(DM->socket_data);
        ds.setProviderName(QStringLiteral("dsAq"));
        OpenSql(QStringLiteral("select * from baseinfo where id=%1").arg(bank("建设银行")), &ds);
        ds.Edit();
        ds.FieldByName(QStringLiteral("code")).setAsString(QStringLiteral("农业银行"));
        dialogs.clear();
        // The test expects the rename to be saved with no dialog, although mine's 582 already has
        // the name 农业银行.
        EXPECT_TRUE(CtrBaseinfo()->SaveRecord(305, &ds, QStringLiteral("农业银行"), QStringLiteral("建设银行"),
                                              QStringLiteral("银行"), QString(), QString(), nullptr, false));
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    }
    void bankRenamed()
    {
        // Only the code changes. The log row names other and the action 修改.
        EXPECT_EQ(v(QStringLiteral("select code from baseinfo where id=%1").arg(bank("建设银行"))), QStringLiteral("农业银行"));
        EXPECT_EQ(server.rows(QStringLiteral("select ztname,dz from log1 where gn='基础资料'")),
                  (QList<QStringList>{{other(), QStringLiteral("修改")}}));
    }
};

TEST_P(HeadOfficeRecords, TheOtherAccountStaysAsItWasAndTheWritesCarryTheRowsAccount)
{
    // A snapshot of mine is taken before the session moves to the head office, and is compared
    // once every write is done.
    const Snapshot before = snapshot(mine());
    headOffice();
    (this->*GetParam().act)();
    // The check and the unchanged() comparison run as the own account, whatever the act left the
    // session as.
    ownAccount();
    (this->*GetParam().check)();
    EXPECT_TRUE(unchanged(mine(), before));
}

// One entry per head-office action. A nullptr setUp means the base rows are enough.
const Case kCases[] = {
    {"OwnerPayment", nullptr, &HeadOfficeRecords::ownerPayment, &HeadOfficeRecords::ownerPaymentWritten},
    {"OwnerSlipFromTheOwnerPage", nullptr, &HeadOfficeRecords::slipFromOwnerPage, &HeadOfficeRecords::slipWritten},
    {"OwnerSlipPickedInTheList", nullptr, &HeadOfficeRecords::slipFromList, &HeadOfficeRecords::slipWritten},
    {"OwnerPaymentCorrection", &HeadOfficeRecords::paymentsInBoth, &HeadOfficeRecords::correctOwnerPayment,
     &HeadOfficeRecords::ownerPaymentCorrected},
    {"FixedPaymentCorrection", &HeadOfficeRecords::paymentsInBoth, &HeadOfficeRecords::correctFixedPayment,
     &HeadOfficeRecords::fixedPaymentCorrected},
    {"BankTransferCorrection", &HeadOfficeRecords::transfersInBoth, &HeadOfficeRecords::correctTransfer,
     &HeadOfficeRecords::transferWritten},
    {"JournalAuditAndUnaudit", nullptr, &HeadOfficeRecords::auditAndUndo, &HeadOfficeRecords::auditUndone},
    {"DataTidyUp", &HeadOfficeRecords::faultsInBoth, &HeadOfficeRecords::tidyUp, &HeadOfficeRecords::tidied},
    {"ConsistencyRepairs", &HeadOfficeRecords::faultsInBoth, &HeadOfficeRecords::repair, &HeadOfficeRecords::repaired},
    {"NotOpenedMarks", &HeadOfficeRecords::marksInBoth, &HeadOfficeRecords::unmarkAndMark, &HeadOfficeRecords::marked},
    {"BaseDataCodeAndLog", nullptr, &HeadOfficeRecords::renameBank, &HeadOfficeRecords::bankRenamed},
    {"IncomeOfAPickedHouse", &HeadOfficeRecords::incomeTypes, &HeadOfficeRecords::incomeForPickedHouse,
     &HeadOfficeRecords::incomeWritten},
};

// Each case is named after its Case name instead of an index.
INSTANTIATE_TEST_SUITE_P(Actions, HeadOfficeRecords, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class HeadOfficeIntegrity : public TwoAccounts {};

// The head office's integrity analysis scores every account, each by its own
// current tenants: a name current in one account scores no bills of the other.
TEST_F(HeadOfficeIntegrity, EachAccountIsScoredByItsOwnCurrentTenants)
{
    // Other's A#101 tenancy stops being current, so its tenant's name is current only in mine.
    ExecSql(QStringLiteral("update client_into set istrue=0 where id=%1").arg(rows(other()).tenancy101));
    headOffice();
    TfrmCxzs form;
    form.show();
    form.BitBtn1->click();
    ownAccount();
    // Only mine's row is scored. Other's bills of the same name are left out because that tenant
    // is not current there.
    EXPECT_EQ(server.rows(QStringLiteral("select ztname,fw_code,lxr from cx_zs order by ztname")),
              (QList<QStringList>{{mine(), QStringLiteral("A#101"), QStringLiteral("张三")}}));
}

} // namespace
