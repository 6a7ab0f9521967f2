/*
 * Defines the process-wide session state, which covers the login, permissions, settings, captions
 * and the last pick. It also derives the SQL account filters from the working account.
 * SetAccountName fixes both the login account and the working one, and SetWorkingAccount changes
 * only the working one; both rebuild ZtAndClause, ZtWhereClause and ZtAliasClause. ResetSession
 * returns every value defined here to its initial state. At static initialisation the report
 * engine is given a lookup for the configured captions.
 */
#include "Session.h"
#include "SqlText.h"

#include "platform/report/ReportValues.h"

QString ZtName;
QString LoginZtName;
QString ZtAndClause;
QString ZtWhereClause;
QString ZtAliasClause;
QString LoginPhone;
QString LoginPassword;
QString OperatorCode;
bool LoginCancelled = false;
bool DashboardLoaded = false;

bool CanViewJournal = false;
bool CanCorrectCharges = false;
bool CanAudit = false;
bool CanCollectRent = false;
bool CanForceChange = false;
bool CanEditPaidBills = false;

int FunctionCode = 0;
int PrevFunctionCode = 0;
QString FunctionTitle;

QString CompanyName;
QString DefaultSettleDay;
QString SettleAdvanceDays;
QString YearIdleAlarmPct;
QString MonthIdleAlarmPct;
QString NotOpenedAlarmPct;
QString ContractDueDays;
bool IsCb = false;

QString ProgramDir;
QString IpSetting;
QString AccountServerAddress;
QString AccountServerHost;
QString DataServerAddress;
QString DataServerHost;
QString ServerPort;
QString AccountServerName;
QString DataServerName;
QString SfZj;
QString NoUtilityCharging;
QString MeterComPort;
QString DepositName1;
QString DepositName2;
QString FeeName0;
QString FeeName01;
QString FeeName1;
QString FeeName2;
QString FeeName3;
QString FeeName4;
QString FeeName5;
QString FeeName6;
QString WaterItemName;
QString PowerItemName;
QString SmsCorpId;
QString SmsAccount;
QString SmsPassword;
std::array<QString, 20> EquipmentNames;

QString PickedId;
QString PickedName;
QString PickedPhone;
QString PickedIdNo;
QString PickedCode;
QString PickedInfo;
QString PickedHouseId;
QString PickedDxze;
QString PickedMeterNo;
QString PickedExpand6;
QString PickedYskye;
QDateTime PickedPaidUntil;
QString OldCode;
QString PhotoPath;
int HousePickMode = 0;
bool DocLookupMode = false;
QString DocLookupAccount;

// Filters on the account held in DocLookupAccount. When that is blank it falls back to the working
// account, as RowAccountClause does.
QString DocLookupClause()
{
    return RowAccountClause(DocLookupAccount);
}

QString RowAccount(const QString& rowZtname)
{
    // A blank or all-space ztname means the working account. Any other value is returned
    // untrimmed.
    return rowZtname.trimmed().isEmpty() ? ZtName : rowZtname;
}

QString RowAccountClause(const QString& rowZtname, const QString& alias)
{
    // A blank row account with no session clause (head office) gives no filter at all. A blank row
    // account at a desk filters on ZtName. For rowZtname "B" and alias "a" the result is " and
    // a.ztname=" plus SqlText("B").
    const bool own = !rowZtname.trimmed().isEmpty();
    if (!own && ZtAndClause.isEmpty())
        return {};
    const QString column = alias.isEmpty() ? QStringLiteral("ztname") : alias + QStringLiteral(".ztname");
    return QStringLiteral(" and ") + column + QLatin1Char('=') + SqlText(own ? rowZtname : ZtName);
}
bool ReadingsConfirmed = false;
bool PaymentConfirmed = false;

void SetAccountName(const QString& name)
{
    LoginZtName = name;
    SetWorkingAccount(name);
}

void SetWorkingAccount(const QString& name)
{
    ZtName = name;
    // At the head office all three clauses are emptied, so statements that append them see every
    // account's rows.
    if (name == HeadOfficeName) {
        ZtAndClause.clear();
        ZtWhereClause.clear();
        ZtAliasClause.clear();
        return;
    }
    // The name is quoted once through SqlText, and the same literal goes into all three clause
    // forms, so they always agree.
    const QString literal = SqlText(name);
    ZtAndClause = QStringLiteral(" and ztname=") + literal;
    ZtWhereClause = QStringLiteral(" where ztname=") + literal;
    ZtAliasClause = QStringLiteral(" and a.ztname=") + literal;
}

void ResetSession()
{
    // Clears the server addresses, the program folder and the configured captions as well. These
    // stay empty until they are set again, and the report captions fall back to their defaults.
    for (QString* s : {&ZtName, &LoginZtName, &ZtAndClause, &ZtWhereClause, &ZtAliasClause, &LoginPhone, &LoginPassword,
                       &OperatorCode, &FunctionTitle, &CompanyName, &DefaultSettleDay, &SettleAdvanceDays,
                       &YearIdleAlarmPct, &MonthIdleAlarmPct, &NotOpenedAlarmPct, &ContractDueDays, &ProgramDir,
                       &IpSetting, &AccountServerAddress, &AccountServerHost, &DataServerAddress, &DataServerHost,
                       &ServerPort, &AccountServerName, &DataServerName, &SfZj, &NoUtilityCharging, &MeterComPort,
                       &DepositName1, &DepositName2, &FeeName0, &FeeName01, &FeeName1, &FeeName2, &FeeName3,
                       &FeeName4, &FeeName5, &FeeName6, &WaterItemName, &PowerItemName, &SmsCorpId, &SmsAccount,
                       &SmsPassword, &PickedId, &PickedName, &PickedPhone, &PickedIdNo, &PickedCode, &PickedInfo,
                       &PickedHouseId, &PickedDxze, &PickedMeterNo, &PickedExpand6, &PickedYskye, &OldCode, &PhotoPath, &DocLookupAccount})
        s->clear();
    for (QString& e : EquipmentNames)
        e.clear();
    PickedPaidUntil = QDateTime();
    LoginCancelled = DashboardLoaded = false;
    CanViewJournal = CanCorrectCharges = CanAudit = CanCollectRent = CanForceChange = CanEditPaidBills = false;
    FunctionCode = PrevFunctionCode = 0;
    IsCb = false;
    HousePickMode = 0;
    DocLookupMode = ReadingsConfirmed = false;
    PaymentConfirmed = false;
}

// The configured captions are there for every report, whichever form prepares
// it: a template shows them as [FeeName0], [DepositName1], [WaterItemName]...
// A caption left empty in the settings prints a plain one instead of nothing.
namespace {

// The registration runs during static initialisation of this file, before main. The captions are
// read through pointers at each lookup, so values loaded from the settings later still show. Names
// match case-insensitively, an empty CompanyName stays empty because its fallback is empty, and
// any unlisted name gives std::nullopt.
const bool kReportCaptions = [] {
    tv::report::setReportValues([](const QString& name) -> std::optional<QString> {
        struct Caption {
            const char* name;
            const QString* value;
            const char* fallback;
        };
        static const Caption captions[] = {
            {"FeeName0", &FeeName0, "费用一"},          {"FeeName01", &FeeName01, "费用二"},
            {"FeeName1", &FeeName1, "费用三"},          {"FeeName2", &FeeName2, "费用四"},
            {"FeeName3", &FeeName3, "费用五"},          {"FeeName4", &FeeName4, "费用六"},
            {"FeeName5", &FeeName5, "费用七"},          {"FeeName6", &FeeName6, "费用八"},
            {"DepositName1", &DepositName1, "押金一"},  {"DepositName2", &DepositName2, "押金二"},
            {"WaterItemName", &WaterItemName, "水费"}, {"PowerItemName", &PowerItemName, "电费"},
            {"CompanyName", &CompanyName, ""},
        };
        for (const Caption& c : captions)
            if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
                return c.value->isEmpty() ? QString::fromUtf8(c.fallback) : *c.value;
        return std::nullopt;
    });
    return true;
}();

} // namespace
