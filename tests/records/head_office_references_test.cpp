// At the head office a new document moved to another account drops what that
// account does not offer, and no save stores a reference to a row of another
// account: 其他收入 as the operator meets it (新增, bank and type chosen, a
// house of the other account picked, 保存).
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "records/basedata/uBaseinfo.h"
#include "tests/support/QtValues.h"
#include "tests/support/TwoAccounts.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using tv::data::ClientDataSet;
using tv::widgets::DBLookupComboBox;

class HeadOfficeIncome : public TwoAccounts {
protected:
    // The head office's own bank and income type, named as the accounts' are.
    static constexpr qint64 kOwnBank = 7002, kOwnType = 7004;

    void SetUp() override
    {
        TwoAccounts::SetUp();
        if (HasFatalFailure())
            return;
        sameListsOtherNumbers();
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(%1,305,'工商银行','总公司'),"
                               "(%2,114,'停车费','总公司')")
                    .arg(kOwnBank)
                    .arg(kOwnType));
        headOffice();
        FunctionCode = 17;
        PrevFunctionCode = 3;
        FunctionTitle = QStringLiteral("基础资料");
        LoadSessionLookups();
        const qint64 house = rows(other()).house101;
        tv::core::RegisterNamedForm(QStringLiteral("TfrmSel_fw"), [] { return static_cast<QWidget*>(new QDialog); });
        forms.expect([house](QDialog* d) {
            PickedHouseId = QString::number(house);
            PickedCode = QStringLiteral("A#101");
            PickedInfo = QStringLiteral("A");
            d->accept();
        });
        form_ = std::make_unique<TfrmBaseinfo>();
        form_->FormShow();
    }
    void TearDown() override
    {
        form_.reset();
        tv::core::ClearFormRegistry();
        TwoAccounts::TearDown();
    }

    DBLookupComboBox* box(const char* name) const { return tvtest::child<DBLookupComboBox>(form_.get(), QString::fromLatin1(name)); }
    // The operator picks the entry of that row in the box.
    static void choose(DBLookupComboBox* b, qint64 id)
    {
        const int i = b->findData(QString::number(id));
        ASSERT_GE(i, 0) << "not offered: " << id;
        b->setCurrentIndex(i);
    }
    void typeAmount(const QString& text)
    {
        auto* amount = tvtest::child<QLineEdit>(form_.get(), QStringLiteral("RzDBEdit_srje"));
        amount->setText(text);
        emit amount->textEdited(text);
    }
    // 新增 with the head office's own bank and type chosen, then B's house.
    void newIncomeForOthersHouse()
    {
        form_->btnAdd->click();
        choose(box("cbo_srbank"), kOwnBank);
        choose(box("cbo_srlx"), kOwnType);
        ASSERT_EQ(income()->FieldByName(QStringLiteral("cw_id")).AsInteger(), kOwnBank);
        form_->btn_sel_sr->click();
        ASSERT_EQ(income()->FieldByName(QStringLiteral("ztname")).AsString(), other());
        typeAmount(QStringLiteral("120"));
    }
    static ClientDataSet* income() { return DM->cdsSbpc; }
    QList<QStringList> incomesOf(const QString& account) const
    {
        return server.rows(QStringLiteral("select dj_h,cw_id,main_tree,expand12 from baseinfo where flag=8 and ztname='%1' "
                                          "order by id")
                               .arg(account));
    }

    std::unique_ptr<TfrmBaseinfo> form_;
};

TEST_F(HeadOfficeIncome, AHouseOfAnotherAccountClearsTheChoicesThatAccountDoesNotOffer)
{
    const QList<QStringList> before = incomesOf(other());
    newIncomeForOthersHouse();
    // Bank and type are chosen again, from B's lists.
    EXPECT_TRUE(income()->FieldByName(QStringLiteral("cw_id")).IsNull());
    EXPECT_TRUE(income()->FieldByName(QStringLiteral("main_tree")).IsNull());
    EXPECT_EQ(box("cbo_srbank")->currentIndex(), -1);
    EXPECT_EQ(box("cbo_srlx")->currentIndex(), -1);
    dialogs.clear();
    form_->btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("收入类型不能为空！")});
    EXPECT_EQ(incomesOf(other()), before);

    const Lists& b = lists(other());
    choose(box("cbo_srbank"), b.bank);
    choose(box("cbo_srlx"), b.incomeType);
    dialogs.clear();
    form_->btnSave->click();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    const QList<QStringList> after = incomesOf(other());
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.last().mid(1), (QStringList{QString::number(b.bank), QString::number(b.incomeType), QStringLiteral("120")}));
}

// The backstop: a choice of another account's row that reaches 保存 (a list
// that offered it) is refused with the field's name, and nothing is stored.
TEST_F(HeadOfficeIncome, ASaveReferringToAnotherAccountsRowIsRefusedWithTheFieldsName)
{
    const QList<QStringList> before = incomesOf(other());
    newIncomeForOthersHouse();
    const Lists& b = lists(other());
    choose(box("cbo_srlx"), b.incomeType);
    income()->FieldByName(QStringLiteral("cw_id")).setAsInteger(kOwnBank);
    dialogs.clear();
    form_->btnSave->click();
    EXPECT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.texts().value(0).contains(QStringLiteral("对应银行属于其他帐套，不能保存！")))
        << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(incomesOf(other()), before);
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from baseinfo where flag=8 and cw_id=%1").arg(kOwnBank)),
              QStringLiteral("0"));
    EXPECT_TRUE(form_->Editing());
}

} // namespace
