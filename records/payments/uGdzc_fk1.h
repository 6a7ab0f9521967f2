#pragma once
// uGdzc_fk1 — 固定支出费用支出数据纠正: the fixed-expense payments of a period
// (or the one the journal names), corrected, deleted and exported.
#include "records/payments/uYz_fk1.h"

class TfrmGdzc_fk1 : public TfrmPaymentList {
    Q_OBJECT
public:
    explicit TfrmGdzc_fk1(QWidget* parent = nullptr);
    tv::widgets::DBLookupComboBox* RzDBLookup_lx = nullptr;   // 支出类型

protected:
    void firstShow() override;
    QString searchSql(const QDate& start, const QDate& end) const override;
    QWidget* firstEdit() const override;
    // The types offered are those of the payment's own account.
    void rowAccountChanged(const QString& account) override;

private:
    tv::data::ClientDataSet* types_ = nullptr;      // every type the list shows
    tv::data::ClientDataSet* typesOffered_ = nullptr;
};
