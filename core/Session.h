#pragma once
// Process-wide session state shared by every form: who is logged in, the
// account filter, the current function, the account parameters, the settings
// read from the INI files at start and the values a form hands back to its
// opener. Plain variables, read and written on the UI thread only.
#include <QDateTime>
#include <QString>
#include <array>

// Account and login. ZtName and the clauses are the account the session works
// in now; LoginZtName the account logged in to. They differ only while the
// head office works in one account's row (core/AccountContext).
extern QString ZtName;
extern QString LoginZtName;
extern QString ZtAndClause;
extern QString ZtWhereClause;
extern QString ZtAliasClause;
extern QString LoginPhone;
extern QString LoginPassword;
extern QString OperatorCode;
extern bool LoginCancelled;
extern bool DashboardLoaded;

// Operator rights kept for later checks
extern bool CanViewJournal;
extern bool CanCorrectCharges;
extern bool CanAudit;
extern bool CanCollectRent;
extern bool CanForceChange;
extern bool CanEditPaidBills;

// Current function
extern int FunctionCode;
extern int PrevFunctionCode;
extern QString FunctionTitle;

// Account parameters (table cs)
extern QString CompanyName;
extern QString DefaultSettleDay;
extern QString SettleAdvanceDays;
extern QString YearIdleAlarmPct;
extern QString MonthIdleAlarmPct;
extern QString NotOpenedAlarmPct;
extern QString ContractDueDays;
extern bool IsCb;

// Settings from login.ini and fields.ini
extern QString ProgramDir;
extern QString IpSetting;
extern QString AccountServerAddress;
extern QString AccountServerHost;
extern QString DataServerAddress;
extern QString DataServerHost;
extern QString ServerPort;
extern QString AccountServerName;
extern QString DataServerName;
extern QString SfZj;
extern QString NoUtilityCharging;
extern QString MeterComPort;
extern QString DepositName1;
extern QString DepositName2;
extern QString FeeName0;
extern QString FeeName01;
extern QString FeeName1;
extern QString FeeName2;
extern QString FeeName3;
extern QString FeeName4;
extern QString FeeName5;
extern QString FeeName6;
extern QString WaterItemName;
extern QString PowerItemName;
extern QString SmsCorpId;
extern QString SmsAccount;
extern QString SmsPassword;
extern std::array<QString, 20> EquipmentNames;

// Hand-over values
extern QString PickedId;
extern QString PickedName;
extern QString PickedPhone;
extern QString PickedIdNo;
extern QString PickedCode;
extern QString PickedInfo;
extern QString PickedHouseId;
extern QString PickedDxze;
extern QString PickedMeterNo;
extern QString PickedExpand6;
extern QString PickedYskye;
extern QDateTime PickedPaidUntil;
extern QString OldCode;
extern QString PhotoPath;
extern int HousePickMode;
extern bool DocLookupMode;
// The account of the journal row whose document DocLookupMode looks up (the
// head office sees every account, and document numbers restart in each).
extern QString DocLookupAccount;
// " and ztname=<DocLookupAccount>" when it is set, else ZtAndClause.
QString DocLookupClause();

// Room codes and document numbers repeat from one account to the next, and
// the head office's own clauses are empty. So a statement about one row (a
// house, a tenancy, a bill, a slip) keeps to that row's own account:
// RowAccount is the account such a row belongs to, or what is written about
// it carries (the session's account for a row that names none yet);
// RowAccountClause is " and [alias.]ztname=<that account>", empty only for a
// row without an account at the head office.
QString RowAccount(const QString& rowZtname);
QString RowAccountClause(const QString& rowZtname, const QString& alias = {});
extern bool ReadingsConfirmed;
extern bool PaymentConfirmed;

// The head-office account sees every account: no filter clauses.
inline const QString HeadOfficeName = QStringLiteral("总公司");

// Sets ZtName and the three account clauses from a typed account name: the
// account logged in to (LoginZtName) and worked in. The name reaches SQL only
// quoted; the head office gets empty clauses.
void SetAccountName(const QString& name);
// Sets ZtName and the clauses alone: the account worked in now.
void SetWorkingAccount(const QString& name);

// Puts every session value back to its start value (start-up and tests).
void ResetSession();
