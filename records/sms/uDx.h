#pragma once
// uDx — 短信群发收费通知: charge notices by SMS for the unpaid bills (function 300),
// with the history of the notices sent.
#include "records/sms/SmsBatchForm.h"

class QPushButton;

// The notice text of the bill on the current row of rows: one 元 after the
// amount, whether or not dx2 begins with it.
QString ChargeNoticeText(tv::data::ClientDataSet& rows, const QString& dx1, const QString& dx2);
// The SMS log row of the bill on the current row, sent to phone, in the
// bill's own account.
QString ChargeNoticeLogSql(tv::data::ClientDataSet& rows, const QString& phone);

class TfrmDx : public SmsBatchForm {
    Q_OBJECT
public:
    explicit TfrmDx(QWidget* parent = nullptr);
    ~TfrmDx() override;

    QPushButton* btnClear = nullptr;   // 清除历史短信记录
    tv::widgets::GridView* cxGridDBTableView2 = nullptr;   // history
    tv::widgets::DataSource* dsDx = nullptr;
    tv::data::ClientDataSet* cdsDx = nullptr;

protected:
    void loadAll() override;
    void selectAll() override;
    void selectNone() override;
    tv::data::ClientDataSet* listDataSet() const override;
    QString markTable() const override { return QStringLiteral("cb"); }
    QString leftOutReason() const override { return QStringLiteral("账单已收费或已不是当前的账单"); }
    bool prepareBatch() override;
    QString batchSql(const QString& chosen) const override;
    SmsBatchRow rowOf(tv::data::ClientDataSet& row) const override;
    void recordAccepted(tv::data::ClientDataSet& row) override;
    QString logTitle() const override { return QStringLiteral("短信群发收费通知"); }
    void afterBatch() override;

private:
    void loadBills();
    void loadHistory();
    void btnClearClick();

    QString dx1_, dx2_;
};
