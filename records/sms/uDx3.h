#pragma once
// uDx3 — 合同到期短信提醒: one typed reminder by SMS to the chosen tenants whose
// contract ends soon.
#include "records/sms/SmsBatchForm.h"

#include <QHash>

class TfrmDx3 : public SmsBatchForm {
    Q_OBJECT
public:
    explicit TfrmDx3(QWidget* parent = nullptr);
    ~TfrmDx3() override;

    tv::data::ClientDataSet* cdsBill = nullptr;

protected:
    void FormShow() override;
    void loadAll() override;
    void selectAll() override;
    void selectNone() override;
    tv::data::ClientDataSet* listDataSet() const override { return cdsBill; }
    QString markTable() const override { return QStringLiteral("fw_data_xzl_my..client_into"); }
    QString leftOutReason() const override { return QStringLiteral("租约已结束"); }
    bool prepareBatch() override;
    QString batchSql(const QString& chosen) const override;
    SmsBatchRow rowOf(tv::data::ClientDataSet& row) const override;
    QString logTitle() const override { return QStringLiteral("短信群发合同到期"); }

private:
    // The contract-due days the list was filled with, by account: at a desk
    // its own, at the head office each account's own (its desk's setting).
    QHash<QString, QString> dueDays_;
    static QString ContractsDueSql(const QHash<QString, QString>& daysByAccount);
};
