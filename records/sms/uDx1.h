#pragma once
// uDx1 — 短信群发祝福: one typed greeting by SMS to every chosen client; each
// client counts the greetings the gateway took.
#include "records/sms/SmsBatchForm.h"

#include <QStringList>

class TfrmDx1 : public SmsBatchForm {
    Q_OBJECT
public:
    explicit TfrmDx1(QWidget* parent = nullptr);
    ~TfrmDx1() override;

    tv::data::ClientDataSet* cdsBill = nullptr;

protected:
    void loadAll() override;
    void selectAll() override;
    void selectNone() override;
    tv::data::ClientDataSet* listDataSet() const override { return cdsBill; }
    QString markTable() const override { return QStringLiteral("baseinfo"); }
    bool prepareBatch() override;
    QString batchSql(const QString& chosen) const override;
    SmsBatchRow rowOf(tv::data::ClientDataSet& row) const override;
    void recordAccepted(tv::data::ClientDataSet& row) override;
    QString logTitle() const override { return QStringLiteral("短信群发祝福"); }
    void afterBatch() override;

private:
    // The list is read by `sql` (the current clients, or with the former ones).
    void readList(const QString& sql);
    QString listSql_;
};

// Shows the text entry and gives the typed text; empty when none was typed.
QString AskSmsText();
