#include "Reconnect.h"

#include "CoreUi.h"
#include "DataModule.h"
#include "Session.h"

#include "platform/ui/Dialogs.h"

#include <memory>

namespace {
bool g_running = false;

// Marks the data module's current data-server connection as lost, so the next
// tick starts again; a failure here changes nothing.
void markLost()
{
    try {
        if (DM && DM->socket_data)
            DM->socket_data->setConnected(false);
    } catch (...) {
    }
}

struct RunningGuard {
    RunningGuard() { g_running = true; }
    ~RunningGuard() { g_running = false; }
};
} // namespace

bool ReconnectRunning()
{
    return g_running;
}

void ReconnectDataServer()
{
    // A rebuild never runs inside another: while the success box is open the
    // timer keeps ticking, and a nested rebuild would release the connection
    // the outer one is about to check the database on.
    if (g_running || !DM)
        return;
    // A box still open (the lost connection's own "未连接到应用服务器"
    // among them): the rebuild waits for a tick after it was closed, so
    // its success box never opens on top of another.
    if (tv::ui::Dialogs::openCount() > 0)
        return;
    RunningGuard guard;

    auto connection = std::make_unique<TDM::Connection>();
    connection->setObjectName(QStringLiteral("ReconnectConnection"));
    if (!DataServerAddress.isEmpty()) {
        connection->setAddress(DataServerAddress);
    } else {
        connection->setAddress(QString());
        connection->setHost(DataServerHost);
    }
    connection->setPort(ServerPortNumber()); // not a number: raises, the new connection is discarded
    connection->setServerName(DataServerName);
    connection->setCredentials(LoginPhone, LoginPassword);
    try {
        connection->setConnected(true);
    } catch (const tv::remote::LoginRefused&) {
        // The server is back but no longer takes the account: as for an
        // account whose database went.
        markLost();
        tv::core::Info(QStringLiteral("网络重新连接成功！"));
        tv::core::Info(QStringLiteral("数据库不存在，请联系供应商！"));
        tv::core::RequestEnd();
        return;
    } catch (...) {
        markLost(); // silent: retried at the next tick
        return;
    }

    // The previous replacement is released only now that this one is up.
    DM->SetReconnectConnection(std::move(connection));
    // A later loss is news again.
    tv::ui::Dialogs::newAction();
    try {
        tv::core::Info(QStringLiteral("网络重新连接成功！"));
        QString phone = LoginPhone;
        const QString reply = DM->socket_data
                                  ->call(QStringLiteral("FOnConnADO_fw"),
                                         {QStringLiteral("fw_data_xzl_my"), tv::remote::textRef(phone)})
                                  .toText();
        if (reply == QStringLiteral("0")) {
            tv::core::Info(QStringLiteral("数据库不存在，请联系供应商！"));
            tv::core::RequestEnd();
        }
    } catch (...) {
        markLost();
    }
}
