#pragma once
// The data module: the two server connections, the client datasets the forms
// share, the local grid-layout file and the shared cell styles. It reads
// login.ini and fields.ini into the session state when it is created.
#include "core/Session.h"
#include "core/SqlText.h"

#include "platform/data/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "platform/widgets/CellStyle.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <memory>
#include <vector>

// A shared grid cell style: background and text colour. The very type a
// grid's style callback returns, so a form's colour rule hands back
// DM->StylePink and the like.
using TcxStyle = tv::widgets::CellStyle;

class TDM : public QObject {
    Q_OBJECT
public:
    // programDir: the program folder; empty means the folder of the program file.
    explicit TDM(const QString& programDir = QString(), QObject* parent = nullptr);
    ~TDM() override;

    using Connection = tv::remote::SocketConnection;
    using DataSet = tv::data::ClientDataSet;

    // Server connections. socket_data refers to the replacement after a
    // rebuild of the data-server connection; every connection is owned here.
    Connection* Socket = nullptr;      // account server
    Connection* socket_data = nullptr; // data server
    // Every connection that still exists (for shut-down).
    std::vector<Connection*> Connections() const;
    // Makes a new data-server connection the current one; the previous
    // replacement (not the original) is released.
    void SetReconnectConnection(std::unique_ptr<Connection> connection);
    Connection* ReconnectConnection() const { return reconnect_.get(); }

    // Local layout file bd_fields.mdb; closed when it could not be opened.
    QString ADOFieldsConnectionName() const { return layoutConnection_; }
    QSqlDatabase ADOFields() const;
    bool LayoutOpen() const;

    DataSet* cdsPublic = nullptr;
    DataSet* cdsTemp = nullptr;
    DataSet* cdsPublic1 = nullptr;
    DataSet* cdspublic2 = nullptr;
    DataSet* cdsTemp1 = nullptr;
    DataSet* cdsOpr = nullptr;
    DataSet* cdsCs = nullptr;
    DataSet* cdsWhtype = nullptr;
    DataSet* cdsQtsr_type = nullptr;
    DataSet* cdszh_type = nullptr;   // tenant types (kind 115)
    DataSet* cdsHx = nullptr;
    DataSet* cdsAdd = nullptr;
    DataSet* cdsSflx = nullptr;
    DataSet* cdsClient = nullptr;
    DataSet* cdsFw = nullptr;
    DataSet* cdsClient_into = nullptr;
    DataSet* cdsCb = nullptr;
    DataSet* cdsTf = nullptr;
    DataSet* cdsBfy = nullptr;
    DataSet* cdsKhsj = nullptr;
    DataSet* cdsSbpc = nullptr;
    DataSet* cdsWh = nullptr;
    DataSet* cdsYz = nullptr;
    DataSet* cdsYz_fk = nullptr;
    DataSet* cdsGdzc = nullptr;
    DataSet* cdsGdzc_fk = nullptr;
    DataSet* cdsYhhz = nullptr;
    DataSet* cdsBfy_yz = nullptr;
    DataSet* cdsHmd_my = nullptr;
    DataSet* cdsHmd_lm = nullptr;
    // Every dataset above, in declaration order.
    std::vector<DataSet*> DataSets() const;

    // The five shared cell styles, owned here for the module's life; every one
    // has maroon text. Grids point at them (column styles, style callbacks).
    TcxStyle* StyleCream = nullptr;
    TcxStyle* StyleYellow = nullptr;
    TcxStyle* StyleMoneyGreen = nullptr;
    TcxStyle* StylePink = nullptr;
    TcxStyle* StyleMaroonText = nullptr;

    // A call on the account server (Socket).
    tv::remote::Value CallAccount(const QString& method, std::vector<tv::remote::CallArg> args);

private:
    void DataModuleCreate(const QString& programDir);
    DataSet* makeDataSet(const char* name, const char* provider);

    std::unique_ptr<Connection> reconnect_;
    std::vector<DataSet*> dataSets_;
    std::vector<std::unique_ptr<TcxStyle>> styles_;
    QString layoutConnection_;
};

extern TDM* DM;

// Opens the local layout file; a failure leaves it closed, silently.
void OpenLayoutDatabase();

// Remote data access on the data server.
void ExecSql(const QString& sql);
// The data argument is copied and never changed; callers leave it empty.
void OpenSql(const QString& sql, const tv::remote::Value& data, tv::data::ClientDataSet* dataSet);
void OpenSql(const QString& sql, tv::data::ClientDataSet* dataSet);
// A query sent to the data server at once and loaded when wanted: a form
// opening with several queries sends them together, and the server reads
// the next while the form puts the first to use. An answer not loaded is
// dropped. The answers come in the order sent.
class SentQuery {
public:
    explicit SentQuery(const QString& sql);
    ~SentQuery();
    SentQuery(const SentQuery&) = delete;
    SentQuery& operator=(const SentQuery&) = delete;
    // Waits for the answer (once) and holds it.
    void receive();
    // The answer loaded into the dataset, as OpenSql loads it.
    void loadInto(tv::data::ClientDataSet* dataSet);

private:
    QPointer<TDM::Connection> connection_;
    qint64 ticket_ = 0;
    bool received_ = false;
    tv::remote::Value packet_;
};
// "" when login.ini and fields.ini can be read (or are not there); else the
// message naming the file and why, for the start-up to show before it ends:
// the client never runs on the empty values of a file it could not read.
QString UnreadableSettingsFile(const QString& programDir);
bool OpenSqlHasRows(const QString& sql, tv::data::ClientDataSet* dataSet);
int GetMaxId(const QString& tableName);
// The server's reply to the id request as a number ("0042" is 42); raises on
// an empty or non-numeric reply.
int MaxIdFromReply(const QString& reply);
// Connects the data server and loads the account; false when it failed (the
// client is then ending). The text is written back under login.ini's ip key.
bool ConnectDataServer(const QString& ip);

// The port setting as a number; raises when it is not one.
int ServerPortNumber();
// Connects the account server when it is not connected.
void ConnectAccountServer(int port);

// Account parameters, lookups and the operator's rights.
void LoadSessionLookups();
void LoadSystemParams();
// The settings a desk reads from its account's row of cs (company name,
// settle day, alarm rates, ...) for the account the session works in now: the
// head office working in an account's row uses that account's, as its desk.
void LoadWorkingAccountParams();
// The session's own settings row (cs): the head office's is its own, not the
// first of every account's.
QString SettingsRowSql();
// The operator row is found by code and account; Password is not compared
// (the callers pass the empty text).
void OperatorLogin(const QString& Code, const QString& Password, const QString& Account);
