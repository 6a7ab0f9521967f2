#pragma once
// The server refused a unit of work (SocketConnection::applyUnit) at one of its
// steps: a guard that no longer holds. Nothing of the unit was kept. step() is
// the refusing step's position in the list that was sent. Any other failure of
// the unit raises a plain RemoteError.
#include "platform/remote/SocketConnection.h"

namespace tv::remote {

class UnitRefusal : public RemoteError {
public:
    UnitRefusal(const QString& what, int step) : RemoteError(what), step_(step) {}
    int step() const { return step_; }

private:
    int step_;
};

} // namespace tv::remote
