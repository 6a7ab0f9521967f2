#pragma once
// One save that writes more than one statement or dataset: every step goes to
// the data server in one request and is applied in one transaction, all or
// nothing.
//
//   tv::core::UnitOfWork uow;
//   uow.exec("update fw_data_xzl_my..baseinfo set expand10=1 where id=" + SqlInteger(houseId)
//                + " and expand10=0",
//            1, "该房屋已经出租！");                 // refused unless exactly one row changed
//   uow.require("select 1 from ... where ...", "客户已不存在！");   // refused when no row
//   uow.apply(*DM->cdsClient_into);               // the dataset's change log, as ApplyUpdates(-1)
//   uow.commit();                                 // throws with the server's or the refusal's text
//
// Steps run in the order they were added. Statements go through the same SQL
// translation as ExecSql. A dataset's change log is taken when commit() sends
// the unit; on success every dataset's log is merged (as after ApplyUpdates),
// on a refusal or failure every log stays exactly as it was.
#include "platform/data/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"

#include <QPointer>
#include <QString>
#include <stdexcept>
#include <vector>

namespace tv::core {

// A unit the server refused, or that could not be sent: what() is the text to show.
class UnitOfWorkError : public std::runtime_error {
public:
    explicit UnitOfWorkError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

class UnitOfWork {
public:
    // On the data module's data-server connection (DM->socket_data at commit).
    UnitOfWork();
    // On a given connection (tests, the account server).
    explicit UnitOfWork(tv::remote::SocketConnection* connection);

    void exec(const QString& sql);
    // Refused with `refusal` when the statement does not change exactly `expectedRows` rows.
    void exec(const QString& sql, int expectedRows, const QString& refusal);
    // Refused with `refusal` when the query returns no row.
    void require(const QString& selectSql, const QString& refusal);
    // The dataset's change log to its provider (nothing when the log is empty).
    void apply(tv::data::ClientDataSet& dataSet);

    bool isEmpty() const { return steps_.empty(); }
    // Sends the unit and waits for the server; throws UnitOfWorkError. A unit
    // is sent once: the steps are cleared after a successful commit.
    void commit();

private:
    struct Step {
        tv::remote::Value step;                       // exec and require
        QPointer<tv::data::ClientDataSet> dataSet;    // apply
    };
    tv::remote::SocketConnection* connection() const;

    bool useDataModule_ = true;
    QPointer<tv::remote::SocketConnection> connection_;
    std::vector<Step> steps_;
};

} // namespace tv::core
