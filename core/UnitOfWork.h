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
// Two operators: every condition the save depends on is a step of its own
// unit (require, forbid, exec with the expected rows), never a query made
// before it; the server runs the unit in one write transaction, so a guard
// still holds when the last step writes. A value the operator saw goes into
// the where of its update (SeenDate, SeenAmount, execSeen); a document number
// is provisional until its unit takes it (requireFreeNumber, and
// SaveWithFreeNumber in DataModule_DocNo.h); a plan shown before it is
// applied goes through PlanApply.
//
// Steps run in the order they were added. Statements go through the same SQL
// translation as ExecSql. A dataset's change log is taken when commit() sends
// the unit; on success every dataset's log is merged (as after ApplyUpdates),
// on a refusal or failure every log stays exactly as it was.
#include "core/RefusalText.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace tv::core {

// A unit the server refused, or that could not be sent: what() is the text to show.
class UnitOfWorkError : public std::runtime_error {
public:
    explicit UnitOfWorkError(const QString& text, bool refused = false)
        : std::runtime_error(text.toStdString()), refused_(refused) {}
    QString text() const { return QString::fromUtf8(what()); }
    // A guard of the unit refused it (the data changed meanwhile), as against
    // a failure (SQL error, lost connection).
    bool refused() const { return refused_; }

private:
    bool refused_ = false;
};

// A provisional document number another document of the account took
// meanwhile (requireFreeNumber refused the unit).
class DocumentNumberTaken : public UnitOfWorkError {
public:
    DocumentNumberTaken(const QString& text, const QString& number) : UnitOfWorkError(text, true), number_(number) {}
    QString number() const { return number_; }

private:
    QString number_;
};

// Conditions on a value the operator saw, each " and ..." to append to an
// update's where:
// a date column on the day seen (an invalid date: the column is null or the
// empty date 1900-01-01),
QString SeenDate(const QString& column, const QDate& seen);
inline QString SeenDate(const QString& column, const QDateTime& seen) { return SeenDate(column, seen.date()); }
// an amount column within half a cent of the amount seen (null reads as 0),
QString SeenAmount(const QString& column, double seen);
// a whole-number column as seen (null reads as 0),
QString SeenInteger(const QString& column, qint64 seen);
// a text column as seen (null reads as "", trailing blanks ignored).
QString SeenText(const QString& column, const QString& seen);

class UnitOfWork {
public:
    // On the data module's data-server connection (DM->socket_data at commit).
    UnitOfWork();
    // On a given connection (tests, the account server).
    explicit UnitOfWork(tv::remote::SocketConnection* connection);

    void exec(const QString& sql);
    // Refused with `refusal` when the statement does not change exactly `expectedRows` rows.
    void exec(const QString& sql, int expectedRows, const QString& refusal);
    // An update by id of a row whose values the operator saw, the seen values
    // in its where (SeenDate ...): refused unless it changes exactly one row.
    void execSeen(const QString& sql, const QString& refusal = StaleDataRefusal()) { exec(sql, 1, refusal); }
    // Refused with `refusal` when the query returns no row.
    void require(const QString& selectSql, const QString& refusal);
    // Refused with `refusal` when the query returns a row.
    void forbid(const QString& selectSql, const QString& refusal);
    // A provisional document number: refused with DocumentNumberTaken when
    // holdersSql (a query of the documents holding `number`, see
    // DocumentNumberHoldersSql) returns a row. Put it before the steps that
    // write the number, or exclude the document's own row from the query.
    void requireFreeNumber(const QString& holdersSql, const QString& number);
    // The dataset's change log to its provider (nothing when the log is empty).
    void apply(tv::data::ClientDataSet& dataSet);

    bool isEmpty() const { return steps_.empty(); }
    // Sends the unit and waits for the server; throws UnitOfWorkError
    // (DocumentNumberTaken for a number guard). A unit is sent once: the
    // steps are cleared after a successful commit; a refused unit keeps them.
    void commit();

private:
    struct Step {
        tv::remote::Value step;                       // exec, require, forbid
        QPointer<tv::data::ClientDataSet> dataSet;    // apply
        QString number;                               // requireFreeNumber
    };
    tv::remote::SocketConnection* connection() const;

    bool useDataModule_ = true;
    QPointer<tv::remote::SocketConnection> connection_;
    std::vector<Step> steps_;
};

// A plan the operator saw before saying yes (tidy-up phases, repairs): each
// row's change is its own small unit whose guards say the row still holds
// what the plan showed (execSeen, exec with the expected rows, require). A
// row changed meanwhile is refused by its guard: it is skipped and counted,
// and the other rows go on. A failure (SQL error, lost connection) raises
// UnitOfWorkError; rows applied before it stay applied.
//
//   tv::core::PlanApply plan;
//   for (const Row& r : shown)
//       plan.row([&](tv::core::UnitOfWork& u) {
//           u.execSeen("update ... set zjyxq=... where id=" + SqlInteger(r.id) + SeenDate("zjyxq", r.zjyxq));
//       });
//   report(plan.applied(), plan.skipped());
class PlanApply {
public:
    PlanApply();                                                  // on the data module's connection
    explicit PlanApply(tv::remote::SocketConnection* connection); // tests, the account server

    // Builds the row's unit and commits it; false when a guard refused it.
    bool row(const std::function<void(UnitOfWork&)>& build);
    int applied() const { return applied_; }
    int skipped() const { return skipped_; }

private:
    bool useDataModule_ = true;
    QPointer<tv::remote::SocketConnection> connection_;
    int applied_ = 0;
    int skipped_ = 0;
};

} // namespace tv::core
