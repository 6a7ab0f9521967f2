/*
 * Keeps the client's shared data module: the account-server and data-server connections, the named
 * datasets the forms share, the styles, and the settings read from login.ini and fields.ini. The
 * free functions send SQL to the data server, load the session's lookups and settings, and apply
 * an operator's rights. The TDM constructor sets DM, wires the refusal texts, and builds the
 * connections and datasets; DataModuleCreate then reads the settings and opens the layout
 * database. Every call here goes through DM, so a TDM must exist first. SetReconnectConnection
 * moves the module's and the forms' datasets onto a replacement data-server connection.
 */
#include "DataModule.h"
#include "FormDataSet.h"

#include "CoreUi.h"
#include "FormRegistry.h"

#include "classlib/csAllClass.h"
#include "classlib/csFileBase.h"
#include "core/RefusalText.h"
#include "platform/widgets/GridView.h"
#include "platform/system/Desktop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QSqlError>
#include <QToolButton>
#include <algorithm>
#include <vector>

// Set by the first TDM built and cleared when that one is destroyed. ExecSql, OpenSql, GetMaxId
// and the connect calls dereference it directly, so they need a live TDM.
TDM* DM = nullptr;

namespace {
const QString kLogin = QStringLiteral("login.ini");
const QString kFields = QStringLiteral("fields.ini");
const QString kLoginSection = QStringLiteral("login1");
const QString kFieldsSection = QStringLiteral("Ffield");

// Reads a key of section login1 from login.ini in ProgramDir, so ProgramDir must be set first;
// DataModuleCreate sets it before any read.
QString readLogin(const QString& key)
{
    return GetAllClass()->FilePart->ReadIniString(ProgramDir + kLogin, kLoginSection, key);
}

// Reads a key of section Ffield from fields.ini in ProgramDir.
QString readFields(const QString& key)
{
    return GetAllClass()->FilePart->ReadIniString(ProgramDir + kFields, kFieldsSection, key);
}

} // namespace

// Checks login.ini, then fields.ini. Returns a message for the first one that exists but cannot be
// read (a folder, or a file that will not open), and an empty string when both are readable or
// missing. A missing file is no failure here. programDir is joined by plain concatenation, so it
// needs its trailing separator.
QString UnreadableSettingsFile(const QString& programDir)
{
    for (const QString& name : {kLogin, kFields}) {
        const QString path = programDir + name;
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        QString why;
        if (info.isDir()) {
            why = QStringLiteral("这是一个文件夹，不是文件");
        } else if (QFile f(path); !f.open(QIODevice::ReadOnly)) {
            // A file that will not open is told apart by whether the user lacks read permission or
            // it fails for another reason.
            why = info.isReadable() ? QStringLiteral("文件无法打开") : QStringLiteral("当前用户没有读取权限");
        }
        if (!why.isEmpty())
            return QStringLiteral("无法读取设置文件") + QDir::toNativeSeparators(path) + QStringLiteral("：") + why
                   + QStringLiteral("。本系统将退出！");
    }
    return {};
}

namespace {

// The phone number whose account was last checked and loaded on the data server.
QString g_loadedPhone;
// Set once a data-server login has loaded the lookups; together with g_loadedPhone it lets
// ConnectDataServer skip a second load for the same phone.
bool g_loaded = false;
} // namespace

// The first TDM becomes DM; a later one leaves DM pointing at the first.
TDM::TDM(const QString& programDir, QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    if (!DM)
        DM = this;
    // Every dataset's refused change reads as the operator's text.
    tv::data::ClientDataSet::SetReasonText(
        [](const QString& reason, const tv::data::ClientDataSet& dataSet) { return tv::core::RefusalText(reason, {&dataSet}); });
    // And so does a server's reason no handler caught.
    tv::ui::SetErrorText([](const QString& reason) { return tv::core::RefusalText(reason); });
    // A lost connection is told once per action, by the first call it failed.
    tv::ui::Dialogs::setCauseOf([](const QString& text) {
        // Both connection texts map to the same cause, "connection"; any other text gets no cause.
        return text.contains(tv::remote::text::notConnected()) || text.contains(tv::remote::text::connectionClosed())
                   ? QStringLiteral("connection")
                   : QString();
    });
    // Both connections are children of the module and start on port 1010. ConnectAccountServer
    // later sets the port its caller gives, and ConnectDataServer the port from ServerPortNumber.
    Socket = new Connection(this);
    Socket->setObjectName(QStringLiteral("Socket"));
    Socket->setPort(1010);
    socket_data = new Connection(this);
    socket_data->setObjectName(QStringLiteral("socket_data"));
    socket_data->setPort(1010);

    // Each dataset is bound to the data-server connection and owned through dataSets_, which the
    // destructor frees. The first argument is its object name, the second its provider name.
    cdsPublic = makeDataSet("cdsPublic", "dsPublic");
    cdsTemp = makeDataSet("cdsTemp", "dsTemp");
    cdsPublic1 = makeDataSet("cdsPublic1", "dsPublic1");
    cdspublic2 = makeDataSet("cdspublic2", "dspublic2");
    cdsTemp1 = makeDataSet("cdsTemp1", "dsTemp1");
    cdsOpr = makeDataSet("cdsOpr", "dsOpr");
    cdsCs = makeDataSet("cdsCs", "dsCs");
    cdsWhtype = makeDataSet("cdsWhtype", "dsWhtype");
    cdsQtsr_type = makeDataSet("cdsQtsr_type", "dsQtsr_type");
    cdszh_type = makeDataSet("cdszh_type", "dszh_type");
    cdsHx = makeDataSet("cdsHx", "dsHx");
    cdsAdd = makeDataSet("cdsAdd", "dsAdd");
    cdsSflx = makeDataSet("cdsSflx", "dsAq");
    cdsClient = makeDataSet("cdsClient", "dsClient");
    cdsFw = makeDataSet("cdsFw", "dsFw");
    cdsClient_into = makeDataSet("cdsClient_into", "dsClient_into");
    cdsCb = makeDataSet("cdsCb", "dsCb");
    cdsTf = makeDataSet("cdsTf", "dsTf");
    cdsBfy = makeDataSet("cdsBfy", "dsBfy");
    cdsKhsj = makeDataSet("cdsKhsj", "dsKhsj");
    cdsSbpc = makeDataSet("cdsSbpc", "dsSbpc");
    cdsWh = makeDataSet("cdsWh", "dsWh");
    cdsYz = makeDataSet("cdsYz", "dsYz");
    cdsYz_fk = makeDataSet("cdsYz_fk", "dsYz_fk");
    cdsGdzc = makeDataSet("cdsGdzc", "dsGdzc");
    cdsGdzc_fk = makeDataSet("cdsGdzc_fk", "dsGdzc_fk");
    cdsYhhz = makeDataSet("cdsYhhz", "dsYhhz");
    cdsBfy_yz = makeDataSet("cdsBfy_yz", "dsBfy_yz");
    cdsHmd_my = makeDataSet("cdsHmd_my", "dsHmd_my");
    cdsHmd_lm = makeDataSet("cdsHmd_lm", "dsHmd");
    // Only this dataset talks to the account server. SetReconnectConnection never moves it,
    // because it points at neither socket_data child nor a replacement.
    cdsHmd_lm->setRemoteServer(Socket); // the shared blacklist lives on the account server

    // Runs after the connections and datasets exist; it sets ProgramDir and the layout connection
    // name that the destructor uses.
    DataModuleCreate(programDir);
}

TDM::~TDM()
{
    if (!layoutConnection_.isEmpty()) {
        {
            // The handle lives only inside this block, so no copy of it is still in use when
            // removeDatabase runs below.
            QSqlDatabase db = QSqlDatabase::database(layoutConnection_, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(layoutConnection_);
    }
    // Datasets go before the connections they point at.
    for (DataSet* ds : dataSets_)
        delete ds;
    dataSets_.clear();
    // Only the TDM that is DM clears it, so destroying a second module leaves the first one
    // reachable.
    if (DM == this)
        DM = nullptr;
}

// Creates a module-owned dataset with no Qt parent, freed in the destructor. It is bound to
// whatever socket_data is at this moment.
TDM::DataSet* TDM::makeDataSet(const char* name, const char* provider)
{
    auto* ds = new DataSet;
    ds->setObjectName(QString::fromLatin1(name));
    ds->setProviderName(QString::fromLatin1(provider));
    ds->setRemoteServer(socket_data);
    dataSets_.push_back(ds);
    return ds;
}

std::vector<TDM::DataSet*> TDM::DataSets() const
{
    // A copy of the module's datasets, in creation order.
    return dataSets_;
}

// Lists the account-server connection, then the socket_data child, then the replacement if any.
// The child is found by name because the socket_data member may point at the replacement instead.
std::vector<TDM::Connection*> TDM::Connections() const
{
    std::vector<Connection*> out{Socket};
    // The original data-server connection, also after a rebuild replaced it.
    if (auto* original = findChild<Connection*>(QStringLiteral("socket_data"), Qt::FindDirectChildrenOnly))
        out.push_back(original);
    if (reconnect_)
        out.push_back(reconnect_.get());
    return out;
}

namespace {

// The datasets forms own (FormDataSet): they follow the data-server
// connection made anew as the data module's own do.
std::vector<QPointer<tv::data::ClientDataSet>>& formDataSets()
{
    // QPointers, so a dataset deleted with its form reads as null and is dropped at the next
    // reconnect.
    static std::vector<QPointer<tv::data::ClientDataSet>> sets;
    return sets;
}

} // namespace

// Installs connection as the data-server replacement; nullptr returns to the socket_data child.
void TDM::SetReconnectConnection(std::unique_ptr<Connection> connection)
{
    Connection* original = findChild<Connection*>(QStringLiteral("socket_data"), Qt::FindDirectChildrenOnly);
    // previous keeps the replacement being dropped alive until the function ends, so datasets
    // still on it can be matched and moved before it is freed.
    std::unique_ptr<Connection> previous = std::move(reconnect_);
    reconnect_ = std::move(connection);
    // For example, installing nullptr after a reconnect points socket_data back at the child and
    // moves every dataset from the dropped replacement onto it.
    socket_data = reconnect_ ? reconnect_.get() : original;
    // Datasets that pointed at the replaced connection (the lost original or the
    // released replacement) now point at the current one, so their changes can
    // still be applied.
    const auto follow = [&](tv::data::ClientDataSet* ds) {
        // A dataset on the child or on the dropped replacement moves to the current connection;
        // one on the account server stays where it is.
        if ((previous && ds->RemoteServer() == previous.get()) || (original && ds->RemoteServer() == original))
            ds->setRemoteServer(socket_data);
    };
    for (DataSet* ds : dataSets_)
        follow(ds);
    auto& forms = formDataSets();
    // Dead form datasets are pruned first, so follow never receives a null pointer.
    forms.erase(std::remove_if(forms.begin(), forms.end(), [](const auto& ds) { return !ds; }), forms.end());
    for (const QPointer<tv::data::ClientDataSet>& ds : forms)
        follow(ds.data());
}

QSqlDatabase TDM::ADOFields() const
{
    // Passing false means no opening happens here; the result is an invalid database when the
    // connection was never added.
    return QSqlDatabase::database(layoutConnection_, false);
}

bool TDM::LayoutOpen() const
{
    const QSqlDatabase db = ADOFields();
    return db.isValid() && db.isOpen();
}

tv::remote::Value TDM::CallAccount(const QString& method, std::vector<tv::remote::CallArg> args)
{
    // args are handed to the account-server connection; a remote failure comes back as that call's
    // exception.
    return Socket->call(method, args);
}

void TDM::DataModuleCreate(const QString& programDir)
{
    DashboardLoaded = false;
    DocLookupMode = false;
    HousePickMode = 0;

    // An empty programDir falls back to the executable's folder. Separators become '/' and a
    // trailing '/' is added, e.g. "C:\app" becomes "C:/app/", so file names can be appended
    // directly.
    QString dir = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
    dir = QDir::fromNativeSeparators(dir);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    ProgramDir = dir;

    // maroon text ($000080) on each background
    const QColor maroon(128, 0, 0);
    // Each entry names the global pointer to fill. styles_ owns the styles and the globals point
    // into it, so they stay valid while the module lives.
    const struct {
        TcxStyle** member;
        const char* name;
        QColor background;
    } styles[] = {
        {&StyleCream, "StyleCream", QColor(240, 233, 213)},
        {&StyleYellow, "StyleYellow", QColor(255, 255, 128)},
        {&StyleMoneyGreen, "StyleMoneyGreen", QColor(192, 220, 192)},
        {&StylePink, "StylePink", QColor(241, 201, 213)},
        {&StyleMaroonText, "StyleMaroonText", QColor(255, 255, 255)},
    };
    for (const auto& s : styles) {
        auto style = std::make_unique<TcxStyle>();
        style->name = QString::fromLatin1(s.name);
        style->background = s.background;
        style->textColor = maroon;
        *s.member = style.get();
        styles_.push_back(std::move(style));
    }

    IpSetting = readLogin(QStringLiteral("ip"));
    AccountServerAddress = readLogin(QStringLiteral("server1"));
    AccountServerHost = readLogin(QStringLiteral("server2"));
    DataServerAddress = readLogin(QStringLiteral("server21"));
    DataServerHost = readLogin(QStringLiteral("server22"));
    ServerPort = readLogin(QStringLiteral("dk"));
    AccountServerName = readLogin(QStringLiteral("zjc"));
    DataServerName = readLogin(QStringLiteral("zjc1"));
    SfZj = readLogin(QStringLiteral("sf_zj"));
    // MeterComPort and the names below come from fields.ini, while NoUtilityCharging comes from
    // login.ini like the server settings.
    MeterComPort = readFields(QStringLiteral("db_dk"));
    NoUtilityCharging = readLogin(QStringLiteral("w_sd"));
    DepositName1 = readFields(QStringLiteral("yjname1"));
    DepositName2 = readFields(QStringLiteral("yjname2"));
    FeeName0 = readFields(QStringLiteral("field0"));
    FeeName01 = readFields(QStringLiteral("field01"));
    QString* fees[] = {&FeeName1, &FeeName2, &FeeName3, &FeeName4, &FeeName5, &FeeName6};
    // field1 to field6 go into FeeName1 to FeeName6 in order.
    for (int i = 0; i < 6; ++i)
        *fees[i] = readFields(QStringLiteral("field%1").arg(i + 1));
    WaterItemName = readFields(QStringLiteral("ls"));
    PowerItemName = readFields(QStringLiteral("db"));
    SmsCorpId = readFields(QStringLiteral("dx_bm"));
    SmsAccount = readFields(QStringLiteral("dx_zh"));
    SmsPassword = readFields(QStringLiteral("dx_mm"));
    // sb1 to sb20 fill EquipmentNames[0] to [19].
    for (int i = 0; i < 20; ++i)
        EquipmentNames[size_t(i)] = readFields(QStringLiteral("sb%1").arg(i + 1));

    // The name includes this object's address in hex, which gives each TDM its own layout
    // connection.
    layoutConnection_ = QStringLiteral("ADOFields_%1").arg(quintptr(this), 0, 16);
    OpenLayoutDatabase();
}

// Reopens DM's layout database: any open connection of that name is closed, the SQLite connection
// is added if missing, and it is opened only when bd_fields.mdb exists as a file in ProgramDir.
// Without DM nothing happens.
void OpenLayoutDatabase()
{
    if (!DM)
        return;
    const QString name = DM->ADOFieldsConnectionName();
    {
        // The old handle closes inside its own block before the connection is reused below.
        QSqlDatabase old = QSqlDatabase::database(name, false);
        if (old.isValid())
            old.close();
    }
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    const QString path = ProgramDir + QStringLiteral("bd_fields.mdb");
    // The layout file is never created here: without it the layouts stay off.
    if (!QFileInfo(path).isFile())
        return;
    db.setDatabaseName(path);
    // Whether this succeeded is read later through LayoutOpen.
    db.open();
}

// Creates a dataset owned by owner, freed with it, and bound to the current data-server
// connection. It is registered so a later reconnect moves it too. Without DM it has no remote
// server until one is set.
tv::data::ClientDataSet* FormDataSet(QObject* owner, const char* name, const char* provider)
{
    auto* ds = new tv::data::ClientDataSet(owner);
    ds->setObjectName(QString::fromLatin1(name));
    ds->setProviderName(QString::fromLatin1(provider));
    if (DM)
        ds->setRemoteServer(DM->socket_data);
    formDataSets().emplace_back(ds);
    return ds;
}

namespace {

// A direct call on the data server: the server's text of its failure reaches
// the operator as the operator's text, like a unit's.
template <class Call>
auto onDataServer(Call&& call)
{
    // A server error whose text RefusalText changes is rethrown as a RemoteError carrying the new
    // text. When the text comes back unchanged, the caught exception is rethrown as it is and
    // keeps its dynamic type. Other exceptions pass through untouched.
    try {
        return call();
    } catch (const tv::remote::LoginRefused&) {
        throw;   // the login's own road answers it
    } catch (const tv::remote::RemoteError& e) {
        const QString text = tv::core::RefusalText(e.text());
        if (text == e.text())
            throw;
        throw tv::remote::RemoteError(text);
    }
}

} // namespace

void ExecSql(const QString& sql)
{
    QString text = sql;
    // textRef is given a local copy, so the caller's sql is never passed by reference.
    onDataServer([&] { return DM->socket_data->call(QStringLiteral("FOnExecData"), {tv::remote::textRef(text)}); });
}

namespace {

// A query's answer into its dataset; a dataset opened after the data
// server's connection was made anew saves through the new one.
void loadAnswer(const tv::remote::Value& packet, tv::data::ClientDataSet* dataSet)
{
    // After a reconnect, the dataset is closed and moved onto the replacement before the packet is
    // loaded, so its later changes go through the live connection.
    if (DM->ReconnectConnection()) {
        if (dataSet->Active())
            dataSet->Close();
        dataSet->setRemoteServer(DM->ReconnectConnection());
    }
    dataSet->setData(packet);
}

} // namespace

// Sends sql with data as the in/out packet; the server's answer lands in packet and is then
// loaded. On a server failure nothing is loaded and the dataset keeps what it held.
void OpenSql(const QString& sql, const tv::remote::Value& data, tv::data::ClientDataSet* dataSet)
{
    tv::remote::Value packet = data;
    QString text = sql;
    onDataServer([&] {
        return DM->socket_data->call(QStringLiteral("FOnOpenData"), {tv::remote::textRef(text), tv::remote::varRef(packet)});
    });
    loadAnswer(packet, dataSet);
}

// Sends the query at once and keeps the connection and ticket; receive or loadInto picks up the
// answer later, so other work can run while the server answers.
SentQuery::SentQuery(const QString& sql) : connection_(DM->socket_data)
{
    QString text = sql;
    ticket_ = connection_->sendCall(QStringLiteral("FOnOpenData"), {tv::remote::textRef(text), tv::remote::varRef(packet_)});
}

SentQuery::~SentQuery()
{
    // A query never received makes the connection forget its ticket.
    if (!received_ && connection_)
        connection_->forgetCall(ticket_);
}

void SentQuery::receive()
{
    if (received_)
        return;
    // Marked before anything can throw: a failed receive is not retried, a second call returns at
    // once, and the destructor does not forget the ticket.
    received_ = true;
    // The connection has gone since the query was sent, which is reported as a closed connection.
    if (!connection_)
        throw tv::remote::RemoteError(tv::remote::text::connectionClosed());
    QString text;
    // The answer lands in packet_, which loadInto then loads.
    onDataServer([&] { return connection_->receiveCall(ticket_, {tv::remote::textRef(text), tv::remote::varRef(packet_)}); });
}

void SentQuery::loadInto(tv::data::ClientDataSet* dataSet)
{
    receive();
    loadAnswer(packet_, dataSet);
}

void OpenSql(const QString& sql, tv::data::ClientDataSet* dataSet)
{
    // The same with an empty packet.
    OpenSql(sql, tv::remote::Value(), dataSet);
}

bool OpenSqlHasRows(const QString& sql, tv::data::ClientDataSet* dataSet)
{
    OpenSql(sql, tv::remote::Value(), dataSet);
    // True when the query returned at least one row.
    return dataSet->RecordCount() > 0;
}

// Turns the server's reply into an int: " 42 " gives 42, while "" or "4a" throws runtime_error
// quoting the reply.
int MaxIdFromReply(const QString& reply)
{
    bool ok = false;
    const int id = reply.trimmed().toInt(&ok);
    if (!ok || reply.trimmed().isEmpty())
        throw std::runtime_error(QStringLiteral("“%1”不是有效的整数").arg(reply).toStdString());
    return id;
}

int GetMaxId(const QString& tableName)
{
    QString name = tableName;
    // The reply text is parsed by MaxIdFromReply, so a reply that is not a number throws.
    return MaxIdFromReply(
        onDataServer([&] { return DM->socket_data->call(QStringLiteral("FGetMaxid"), {tv::remote::textRef(name)}); })
            .toText());
}

int ServerPortNumber()
{
    bool ok = false;
    // ServerPort comes from login.ini's key dk and is trimmed: "1010 " gives 1010, and "" throws.
    const int port = ServerPort.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("“%1”不是有效的整数").arg(ServerPort).toStdString());
    return port;
}

void ConnectAccountServer(int port)
{
    TDM::Connection* c = DM->Socket;
    // Already connected means nothing changes, so a new port or address applies only after a
    // disconnect.
    if (c->Connected())
        return;
    // An address from server1 takes precedence; otherwise the address is cleared and the host from
    // server2 is used.
    if (!AccountServerAddress.isEmpty()) {
        c->setAddress(AccountServerAddress);
    } else {
        c->setAddress(QString());
        c->setHost(AccountServerHost);
    }
    c->setPort(port);
    c->setServerName(AccountServerName);
    c->setConnected(true);
}

bool ConnectDataServer(const QString& ip)
{
    TDM::Connection* c = DM->socket_data;
    // Connected for this account already: nothing to do.
    if (c->Connected() && g_loaded && g_loadedPhone == LoginPhone)
        return true;
    // The data server opens to one account's phone and password: another
    // account typed at a later attempt opens it again with its own.
    if (c->Connected() && c->CredentialPhone() != LoginPhone)
        c->setConnected(false);
    // Address, port and server name are set only on a closed connection. A ServerPortNumber
    // failure raises before the try below and leaves the connection closed.
    if (!c->Connected()) {
        if (!DataServerAddress.isEmpty()) {
            c->setAddress(DataServerAddress);
        } else {
            c->setAddress(QString());
            c->setHost(DataServerHost);
        }
        c->setPort(ServerPortNumber()); // a port that is not a number raises to the caller
        c->setServerName(DataServerName);
    }
    // Credentials are set on every call, also on a connection that is already open.
    c->setCredentials(LoginPhone, LoginPassword);
    try {
        if (!c->Connected())
            c->setConnected(true);
        QString phone = LoginPhone;
        // Asks the data server to open the account's database for this phone; a reply of "0" means
        // it does not exist.
        const QString reply = c->call(QStringLiteral("FOnConnADO_fw"), {QStringLiteral("fw_data_xzl_my"),
                                                                        tv::remote::textRef(phone)})
                                  .toText();
        if (reply == QStringLiteral("0")) {
            // Nothing is written into a database that does not exist.
            tv::core::Info(QStringLiteral("数据库不存在，请联系供应商！"));
            tv::core::RequestEnd();
            // Returns true with the end requested, so the caller sees no failure and the end
            // request stops the client.
            return true;
        }
        // The ip typed at login is saved only after the data server has accepted the account.
        GetAllClass()->FilePart->WriteIniString(ProgramDir + kLogin, kLoginSection, QStringLiteral("ip"), ip);
        // A throw from the lookups lands in the std::exception handler below, is told as a network
        // failure, and leaves g_loaded unchanged.
        LoadSessionLookups();
        g_loadedPhone = LoginPhone;
        g_loaded = true;
        return true;
    } catch (const tv::remote::LoginRefused&) {
        // The account server took the password; this data server does not hold
        // the account: its database is not here.
        tv::core::Info(QStringLiteral("数据库不存在，请联系供应商！"));
        tv::core::RequestEnd();
        return true;
    } catch (const std::exception&) {
        tv::core::Info(QStringLiteral("数据库网络不通，请检查网络！"));
        tv::core::RequestEnd();
        // The only path that returns false.
        return false;
    }
}

QString SettingsRowSql()
{
    // The cs row of the account worked in now (ZtName), quoted through SqlText.
    return QStringLiteral("select * from fw_data_xzl_my..cs where ztname=") + SqlText(ZtName);
}

void LoadSessionLookups()
{
    // Opens the cs row, then the six baseinfo lookups filtered by ZtAndClause (empty at the head
    // office seeing every account), and finally applies the settings.
    const QString csQuery = SettingsRowSql();
    OpenSql(csQuery, DM->cdsCs);
    // A new account gets its row inserted with the listed rates and read again, so later reads of
    // cdsCs find a row; a failing insert raises from ExecSql.
    if (DM->cdsCs->RecordCount() == 0) {
        const QString name = SqlText(ZtName);
        // The alarm rates as the basic settings offer them, so that a new
        // account's home page does not show every rate red.
        ExecSql(QStringLiteral("insert into fw_data_xzl_my..cs(comp,ztname,mrjz,ismoney,rs,mq,ls,ls3,rs3) values(") + name
                + QStringLiteral(",") + name + QStringLiteral(",0,1,-5,20,4,2,5)"));
        OpenSql(csQuery, DM->cdsCs);
    }
    OpenSql(QStringLiteral("select id,code,flag,ztname from fw_data_xzl_my..baseinfo where flag=22") + ZtAndClause,
            DM->cdsWhtype);
    OpenSql(QStringLiteral("select id,code,flag,ztname from fw_data_xzl_my..baseinfo where flag=114") + ZtAndClause,
            DM->cdsQtsr_type);
    OpenSql(QStringLiteral("select id,code,flag,ztname from fw_data_xzl_my..baseinfo where flag=115") + ZtAndClause,
            DM->cdszh_type);
    OpenSql(QStringLiteral("select id,code,flag,ztname from fw_data_xzl_my..baseinfo where flag = 13") + ZtAndClause,
            DM->cdsHx);
    OpenSql(QStringLiteral("select id,ztname,expand4,expand18,code,tp1,flag,name from fw_data_xzl_my..baseinfo "
                           "where flag=16")
                + ZtAndClause,
            DM->cdsAdd);
    OpenSql(QStringLiteral("select id,code,expand12,expand13,ztname from fw_data_xzl_my..baseinfo where flag=305")
                + ZtAndClause,
            DM->cdsSflx);
    // Must follow the opening of cdsCs, because it reads that row's ztname and settings.
    LoadSystemParams();
}

namespace {
// The settings of one account's row of cs; with none, the defaults.
void applySettingsRow(tv::data::ClientDataSet* cs)
{
    // A null cs stands for no row: every column reads empty and the defaults below apply.
    auto text = [cs](const char* column) { return cs ? cs->FieldByName(QString::fromLatin1(column)).AsString() : QString(); };
    CompanyName = text("comp");
    DefaultSettleDay = text("mrjz");
    SettleAdvanceDays = text("rs");
    // Empty settings fall back: settle advance 0, yearly idle 4, monthly idle 2, not opened 5, and
    // contract due 60, which also replaces "0". comp and mrjz have no default.
    if (SettleAdvanceDays.isEmpty())
        SettleAdvanceDays = QStringLiteral("0");
    YearIdleAlarmPct = text("ls");
    if (YearIdleAlarmPct.isEmpty())
        YearIdleAlarmPct = QStringLiteral("4");
    MonthIdleAlarmPct = text("ls3");
    if (MonthIdleAlarmPct.isEmpty())
        MonthIdleAlarmPct = QStringLiteral("2");
    NotOpenedAlarmPct = text("rs3");
    if (NotOpenedAlarmPct.isEmpty())
        NotOpenedAlarmPct = QStringLiteral("5");
    ContractDueDays = text("mq");
    if (ContractDueDays.isEmpty() || ContractDueDays == QStringLiteral("0"))
        ContractDueDays = QStringLiteral("60");
    // A null cs gives IsCb false.
    IsCb = cs && cs->FieldByName(QStringLiteral("iscb")).AsBoolean();
}
} // namespace

// Applies cdsCs to the session. A desk also takes ZtName and LoginZtName from the row's ztname,
// while at the head office both stay as they are.
void LoadSystemParams()
{
    tv::data::ClientDataSet* cs = DM->cdsCs;
    if (LoginZtName != HeadOfficeName)
        ZtName = LoginZtName = cs->FieldByName(QStringLiteral("ztname")).AsString();
    applySettingsRow(cs);
}

// Loads the settings of the account worked in now. The login account reuses cdsCs; another
// account's cs row is read into a local dataset. On a failed read the defaults apply, CompanyName
// becomes the account's name and the error is rethrown; apply() in AccountContext catches it and
// marks the settings unread.
void LoadWorkingAccountParams()
{
    if (!DM)
        return;
    if (ZtName == LoginZtName) {
        applySettingsRow(DM->cdsCs);
        return;
    }
    tv::data::ClientDataSet row;
    try {
        OpenSql(SettingsRowSql(), &row);
    } catch (...) {
        // Never the settings of the account worked in before: the defaults
        // of an account with no row, until its row is read.
        applySettingsRow(nullptr);
        CompanyName = ZtName;
        throw;
    }
    applySettingsRow(&row);
    // An account whose desk never logged in has no row yet; its desk's first
    // login files it under the account's name.
    if (row.RecordCount() == 0)
        CompanyName = ZtName;
}

namespace {
// A missing page or child is skipped, so a home page without a given button raises no error.
void setChildEnabled(QWidget* page, const char* name, bool on)
{
    if (!page)
        return;
    if (auto* w = page->findChild<QWidget*>(QString::fromLatin1(name)))
        w->setEnabled(on);
}
void setChildVisible(QWidget* page, const char* name, bool on)
{
    if (!page)
        return;
    if (auto* w = page->findChild<QWidget*>(QString::fromLatin1(name)))
        w->setVisible(on);
}
} // namespace

// Reads the operator's row for this code and account and applies its rights to the main window's
// tool buttons and actions, the home page's buttons, and the session's right flags. With no row
// nothing is touched, so the flags keep their values.
void OperatorLogin(const QString& Code, const QString& Password, const QString& Account)
{
    // The row by code and account only: the account's password was checked by
    // the account server, and the login asks for no operator password. An
    // operator password set later (stored hashed) must not cost the row its rights.
    // Only the account's own row: the head office's empty clauses would also
    // find another account's operator of that code.
    Q_UNUSED(Password);
    // isnull turns a null expand2 into '', so an empty Account matches rows whose expand2 is null.
    const QString sql = QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag = 9 and code = ")
                        + SqlText(Code) + QStringLiteral(" and isnull(expand2,'') =") + SqlText(Account)
                        + RowAccountClause(Account);
    tv::data::ClientDataSet* opr = DM->cdsOpr;
    OpenSql(sql, opr);
    if (opr->RecordCount() == 0)
        return;
    // Only the first matching row counts.
    opr->First();
    auto right = [opr](const char* column) { return opr->FieldByName(QString::fromLatin1(column)).AsBoolean(); };

    const tv::core::MainWindowHooks* main = tv::core::MainWindow();
    if (main)
        main->showToolButton(QStringLiteral("ToolButton6"), right("isby2"));
    CanViewJournal = right("isby7");
    if (main)
        main->showToolButton(QStringLiteral("ToolButton2"), CanViewJournal);
    CanCorrectCharges = right("isby21");
    if (main)
        main->showToolButton(QStringLiteral("ToolButton8"), CanCorrectCharges);
    CanAudit = right("expand25");

    QWidget* page = nullptr;
    if (main) {
        // The home page is created here when its hooks offer a factory, so its buttons exist
        // before their rights are set.
        if (!main->homePage()) {
            const auto& hooks = tv::core::HomePage();
            if (hooks.create)
                if (QWidget* created = hooks.create(main->window))
                    main->addHomePage(created);
        }
        page = main->homePage();
    }
    setChildEnabled(page, "RzBitBtn17", right("isby23"));
    setChildEnabled(page, "RzBitBtn8", right("isby24"));
    setChildEnabled(page, "RzBitBtn1", right("isby25"));
    setChildEnabled(page, "RzBitBtn15", right("isby26"));
    // Both buttons follow the same right, isby26, as act_sf_cb and act_plcb do below.
    setChildEnabled(page, "bitPlcb", right("isby26"));
    CanCollectRent = right("isby29");
    setChildEnabled(page, "RzBitBtn3", CanCollectRent);
    setChildEnabled(page, "RzBitBtn5", right("isby31"));
    // isby22 decides whether Label21 is shown, not whether it is enabled.
    CanForceChange = right("isby22");
    setChildVisible(page, "Label21", CanForceChange);
    CanEditPaidBills = right("isby32");

    // The shortcuts and the other ways into these functions follow the same
    // rights as their buttons.
    if (main) {
        main->enableAction(QStringLiteral("act_client_fw"), right("isby24"));
        main->enableAction(QStringLiteral("act_client_into"), CanCorrectCharges);
        main->enableAction(QStringLiteral("act_sf_cb"), right("isby26"));
        main->enableAction(QStringLiteral("act_plcb"), right("isby26"));
        main->enableAction(QStringLiteral("act_sf"), CanCollectRent);
    }
}
