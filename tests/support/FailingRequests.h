#pragma once
// The Nth request to the server fails before it leaves, as a server error
// or a dropped connection (every connection of the process counts: calls,
// change logs, units; never a hello).
//
//   tvtest::FailingRequests fail;       // installed until it goes out of scope
//   fail.count();                       // requests since the last reset()
//   fail.failAt(3, tv::remote::RequestFault::Dropped);   // the 3rd from now fails, the others go
//   ... the save ...
//   fail.failedRequest();               // "call FOnOpenData", once it failed
#include "platform/remote/SocketConnection.h"

#include <QString>

namespace tvtest {

class FailingRequests {
public:
    FailingRequests()
    {
        tv::remote::SocketConnection::setFaultHook([this](const QString& op, const QString& method) {
            ++count_;
            if (count_ != failAt_)
                return tv::remote::RequestFault::None;
            failed_ = op + QLatin1Char(' ') + method;
            return fault_;
        });
    }
    ~FailingRequests() { tv::remote::SocketConnection::setFaultHook({}); }
    FailingRequests(const FailingRequests&) = delete;
    FailingRequests& operator=(const FailingRequests&) = delete;

    int count() const { return count_; }
    void reset()
    {
        count_ = 0;
        failAt_ = 0;
        failed_.clear();
    }
    void failAt(int n, tv::remote::RequestFault fault)
    {
        reset();
        failAt_ = n;
        fault_ = fault;
    }
    QString failedRequest() const { return failed_; }

private:
    int count_ = 0;
    int failAt_ = 0;
    tv::remote::RequestFault fault_ = tv::remote::RequestFault::None;
    QString failed_;
};

} // namespace tvtest
