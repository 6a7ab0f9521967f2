#pragma once
// uQry_fwsb — 房屋设备查看 `TfrmQry_fwsb` (function 201): every house of the
// account with the quantities of its twenty equipment items, captioned with
// the names set in fields.ini; rented houses green; footer sums.
#include "records/statistics/uBase_Qry.h"

#include <QString>

namespace tv::records {
// Every house of the account.
QString HouseDevicesSql();
}

class TfrmQry_fwsb : public TfrmBase_Qry {
    Q_OBJECT
public:
    explicit TfrmQry_fwsb(QWidget* parent = nullptr);

    void ToolButton3Click() override;
    void FormShow() override;
};
