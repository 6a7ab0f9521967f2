#pragma once
// uYz_fk1 — 付款给业主数据纠正: the owner payments of a period (or the one the
// journal names by its document number), corrected, deleted and exported.
// TfrmPaymentList is what it shares with 固定支出费用支出数据纠正 (uGdzc_fk1).
#include "records/payments/CorrectionList.h"

class QGridLayout;

namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DBEdit;
class DBNumberEdit;
class DBDateEdit;
class DBLookupComboBox;
class DBMemo;
}

class TfrmPaymentList : public TfrmCorrectionList {
    Q_OBJECT
public:
    QLineEdit* Edit1 = nullptr;                // 业主名称 / 支出标题
    tv::widgets::DBEdit* RzDBEdit_code = nullptr;
    tv::widgets::DBNumberEdit* RzDBEdit_je = nullptr;
    tv::widgets::DBDateEdit* RzDBDate_ks = nullptr;
    tv::widgets::DBDateEdit* RzDBDate_js = nullptr;
    tv::widgets::DBDateEdit* RzDBDate_xc = nullptr;
    tv::widgets::DBDateEdit* RzDBDate_fk = nullptr;
    tv::widgets::DBLookupComboBox* RzDBLookup_yh = nullptr;   // 对应银行
    tv::widgets::DBMemo* RzDBMemo1 = nullptr;                 // 详细说明

    tv::data::ClientDataSet* payments() const { return list_; }

    void btnDelClick() override;

protected:
    TfrmPaymentList(int flag, QWidget* parent);
    void openList(const QDate& start, const QDate& end) override;
    bool rowComplete() const override;
    QWidget* savePark() const override;
    // The banks offered are those of the payment's own account.
    void rowAccountChanged(const QString& account) override;
    // The list's query outside the document-number lookup.
    virtual QString searchSql(const QDate& start, const QDate& end) const = 0;
    void addColumn(const char* caption, const char* field, int width = 80, const char* format = "");

    int flag_;
    tv::data::ClientDataSet* banks_ = nullptr;
    QGridLayout* query_ = nullptr;
    QGridLayout* input_ = nullptr;
};

class TfrmYz_fk1 : public TfrmPaymentList {
    Q_OBJECT
public:
    explicit TfrmYz_fk1(QWidget* parent = nullptr);
    QLineEdit* Edit2 = nullptr;                          // 房号
    tv::widgets::DBEdit* RzDBEdit_name = nullptr;        // 业主名称

protected:
    QString searchSql(const QDate& start, const QDate& end) const override;
    QWidget* firstEdit() const override;
};
