#pragma once
// uYh_hz1 — 银行资金互转: the transfers between the account's banks (baseinfo
// kind 222) of a date range, corrected and deleted (base-data editor, bank
// menu 银行互转查询).
#include "records/payments/CorrectionList.h"

namespace tv::widgets {
class DBComboBox;
class DBDateEdit;
class DBMemo;
class DBNumberEdit;
class DBText;
}

class TfrmYh_hz1 : public TfrmCorrectionList {
    Q_OBJECT
public:
    explicit TfrmYh_hz1(QWidget* parent = nullptr);

    tv::widgets::DBText* lblCode = nullptr;      // 转出银行名称
    tv::widgets::DBText* lblCk1 = nullptr;       // 转出银行目前存款
    tv::widgets::DBComboBox* RzDBComboBox1 = nullptr;   // 转入银行名称
    tv::widgets::DBText* lblCk2 = nullptr;       // 转入银行目前存款
    tv::widgets::DBNumberEdit* RzDBEdit1 = nullptr;     // 转出金额
    tv::widgets::DBDateEdit* RzDBDate1 = nullptr;       // 转出日期
    tv::widgets::DBMemo* RzDBMemo1 = nullptr;           // 详细说明

    tv::data::ClientDataSet* transfers() const { return list_; }

    void btnDelClick() override;
    // Leaving 转入银行名称: the bank of that name gives main_tree and expand14.
    void RzDBComboBox1Exit();

protected:
    void firstShow() override;
    void openList(const QDate& start, const QDate& end) override;
    QWidget* firstEdit() const override;
    QWidget* savePark() const override;
    // The banks offered, and the one a typed name finds, are those of the
    // transfer's own account.
    void rowAccountChanged(const QString& account) override;

private:
    void fillBanks(const QString& accountClause);
    tv::data::ClientDataSet* banks_ = nullptr;
    tv::data::ClientDataSet* cdsPublic = nullptr;
};

namespace tv::records {
inline constexpr int kBankTransferFlag = 222;
QString BankTransfersSql(const QDate& start, const QDate& end, const QString& ztAndClause);
QString BankTransferByNumberSql(const QString& number, const QString& ztAndClause);
QString BankByNameSql(const QString& name, const QString& ztAndClause);
}
