#pragma once
// The monthly settlement (结算租金及水电) started from the house list. The
// payment feature plugs it in and the house list hands it what it needs of
// the list, so neither feature includes the other.
#include <QSet>
#include <QString>
#include <functional>

class QLabel;

struct HouseSettlementSite {
    QLabel* wait = nullptr;                                       // 费用结算中，请等待......
    std::function<void(const QString& room)> holdRoom;            // room code kept for the payment form
    std::function<void(const QString& houseId)> refillAndReturn;  // reload the list, back on that house
    QSet<qint64>* settledHere = nullptr;                          // bills the list window's settlements saved
};
using HouseSettlement = std::function<void(const HouseSettlementSite& list)>;
void SetHouseSettlement(HouseSettlement settlement);
