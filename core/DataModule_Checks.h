#pragma once
// Small shared helpers of the editing forms: input checks with their standard
// messages, single-row lookups on the server (through DM->cdsPublic, whose
// rows each lookup replaces), two text conversions and the switching of a
// form's controls between browse mode and edit mode.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class QWidget;

// --- input checks ("提示信息" box on failure)
bool IsNumeric(const QString& text);
bool RequireValue(const QString& value, const QString& caption);
bool RequireValues(const QStringList& values, const QStringList& captions);

// --- lookups; codes are quoted, flags and ids must be whole numbers
// Codes are unique inside one account: account is the account of the row the
// code is for (RowAccountClause; empty: the session's).
bool IsCodeFree(int flag, const QString& code, const QString& account = QString());
bool IsCodeUniqueExcept(int flag, const QString& code, const QString& oldCode, const QString& account = QString());
// The rows of the kind other than ownId holding code (its building number for
// buildings): the query a save's unit forbids, so two desks cannot both take it.
QString CodeHoldersSql(int flag, const QString& code, qint64 ownId, const QString& account = QString());
bool CanDeleteCategory(int kind, qint64 id);
// The rows using a category (a house type's houses), for the delete's unit
// to forbid; "" for a kind nothing refers to.
QString CategoryUsersSql(int kind, qint64 id);
bool IsHouseVacant(const QString& houseId);   // an id that is no whole number gives false
// The caller's clause follows "select * from fw_data_xzl_my..client_into " as
// it is: callers build it from ids and ZtAndClause only.
void GetChargeType(const QString& whereClause, QString& chargeType);
// The building of that number in account (the house's; empty: the session's).
void ReadBuildingExpand18(const QString& buildingNo, QString& value, const QString& account = QString());
void ReadBuildingTp1(const QString& buildingNo, QString& value, const QString& account = QString());

// --- text conversions
void NormalizeDateText(int part, const QString& text, bool whole, QString& result);
double PickFirstDate(double amount, const QDateTime& date);

// --- form state
// A control's function-code tag and the platform class it stands for are
// dynamic properties: "Tag" (int) and "vclClass" (kVclClassProperty: "TBitBtn",
// "TRzBitBtn", "TSpeedButton", "TButton", ...). A form marks each push button
// of its edit cycle that is a bit button with SetVclClass(button, "TBitBtn");
// ToggleEditControls toggles no push button without that mark. Group boxes
// (TGroupBox) and GridViews (TcxGrid) need no mark; a "vclClass" of another
// kind on them keeps them out too.
inline constexpr const char* kVclClassProperty = "vclClass";
void SetTag(QWidget* control, int tag);
int TagOf(const QWidget* control);
void SetVclClass(QWidget* control, const char* vclClass);
// Inverts Enabled of the form's bit buttons (marked "TBitBtn"), grids and
// group boxes (with onlyTagged, only of those whose Tag is FunctionCode).
void ToggleEditControls(QWidget* form, bool onlyTagged);
void SetMenuItemsEnabled(QMenu* menu, bool enabled);

// --- the smart meters' serial port
// The meter client registers how its port is closed: true when closed, else
// false with the error text. Until one is registered no port was ever opened.
using MeterPortCloser = std::function<bool(QString& error)>;
void SetMeterPortCloser(MeterPortCloser closer);
void CloseMeterPortIfSet();
