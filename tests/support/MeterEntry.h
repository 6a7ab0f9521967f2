#pragma once
// 每月抄表 as the operator starts it: a new reading appended to the unpaid
// readings, house 501 (A#101, N501, building A, paid until 2024-05-15) picked.
//   tvtest::NewReadingOfA101(DM->cdsCb);
// Header only: the tests that use it link the tenancy library.
#include "tenancy/readings/MeterReadings.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace tvtest {

inline void NewReadingOfA101(tv::data::ClientDataSet* cb)
{
    OpenSql(UnpaidReadingsAllSql(), cb);
    AppendReading(cb);
    PickedHouseId = QStringLiteral("501");
    PickedCode = QStringLiteral("A#101");
    PickedDxze = QStringLiteral("N501");
    PickedInfo = QStringLiteral("A");
    PickedExpand6.clear();
    PickedMeterNo.clear();
    PickedPaidUntil = QDateTime(QDate(2024, 5, 15), QTime());
    TakePickedHouse(cb);
}

} // namespace tvtest
