#pragma once
// uStat_mx_tj1 — 盈收统计报表 `TfrmStat_mx_tj1`: per house and client, the
// month's takings less deposits, from every money movement (FGetMx2).
#include "records/statistics/uStat_mx_tj.h"

class TfrmStat_mx_tj1 : public TStatisticsWindow {
    Q_OBJECT
public:
    explicit TfrmStat_mx_tj1(QWidget* parent = nullptr);

protected:
    void addColumns() override;
    void hideUtilities() override;
    void fill(const QString& month) override;
    QString listSql() const override;
    QString buildingSql(const QString& label, const QString& account) const override;
};
