#pragma once
// What the list and payment forms have in common, so that each form keeps
// only what is its own (its controls, its checks, its saves):
//
//   class TfrmXxx : public EditCycleForm { ... };       // first showing, exit rules, editing flag
//   BitBtn17 = TaggedButton(this, "BitBtn17", QStringLiteral("编辑"), kTag);
//   const int c = AddGridColumn(grid, QStringLiteral("房号"), "fw_code");
//   auto menu = AddGridMenu(this, grid);                 // PopupMenu1 with N1 "Excel数据导出"
//   MakePrintSet(this, "cdsTzd", "dsPublic", cdsTzd, frReport1, frDBDataSet1);
//   ...
//   if (!RequireRows(cds, QStringLiteral("没有可编辑的数据！")) || !CanEditAudited(cds)) return;
//   saveEditing(RzDBMemo1, [this] { return RequireBank(cbxBank) && (SaveIt(), true); });
//   SetFeeMemos(frReport1, true); PreviewReport(frReport1);
//
// Nothing here knows a particular form; records forms may use it as well. The
// forward declarations below are the ones the forms' own headers rely on.
#include "core/EditCycle.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <initializer_list>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TfrDBDataSet;
class TfrReport;

namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class DataSource;
class DBEdit;
class GridView;
}

// --- controls ---------------------------------------------------------------------------

// The form's data source over one of the data module's datasets.
tv::widgets::DataSource* NamedDataSource(QObject* owner, const char* name, tv::data::ClientDataSet* dataSet);
// A push button under its designer name.
QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption, bool enabled = true);
// A push button of the edit cycle: designer name, function-code Tag, marked as
// a bit button so that ToggleEditControls switches it.
QPushButton* TaggedButton(QWidget* parent, const char* name, const QString& caption, int tag, bool enabled = true);
// edt_dh, hidden: the document number the journal hands over (DocLookupMode).
QLineEdit* DocNumberEdit(QWidget* parent);

// Adds a column over `field`; gives its index.
int AddGridColumn(tv::widgets::GridView* grid, const QString& caption, const char* field, int width = 80,
                  const QString& displayFormat = QString());
// Hides columns for good (the column chooser does not offer them back as visible).
void HideGridColumns(tv::widgets::GridView* grid, std::initializer_list<int> columns);
template <typename Columns>
void HideGridColumns(tv::widgets::GridView* grid, const Columns& columns)
{
    for (int c : columns)
        HideGridColumns(grid, {c});
}

// The grid's context menu "PopupMenu1" with "N1", the grid's export to Excel.
struct GridMenu {
    QMenu* menu = nullptr;
    QAction* exportEntry = nullptr;
};
GridMenu AddGridMenu(QWidget* form, tv::widgets::GridView* grid,
                     const QString& exportCaption = QStringLiteral("Excel数据导出"));
// "N2" 自定义显示字段 in that menu: the column chooser of a table view.
QAction* AddColumnChooserItem(QWidget* form, tv::widgets::GridView* grid, QMenu* menu);

// --- printing ---------------------------------------------------------------------------

// The rows a form prints (its own dataset `rowsName` over `provider` on the
// data server), the report "frReport1" and its band "frDBDataSet1" over them.
void MakePrintSet(QObject* owner, const char* rowsName, const char* provider, tv::data::ClientDataSet*& rows,
                  TfrReport*& report, TfrDBDataSet*& band);

// The eight fee names of the settings (FeeName0, FeeName01, FeeName1..6), in
// the order of the bill's fee columns kBillFeeFields.
QStringList FeeNames();
inline constexpr const char* kBillFeeFields[8] = {"dsf", "swf", "field1", "field2", "field3", "field4", "field5", "field6"};

// Memo_f1..Memo_f8 take the fee names followed by "：" (withCopies: also
// Memo_f1a..Memo_f8a); withUtilities: Memo_ls and Memo_db the water and power names.
void SetFeeMemos(TfrReport* report, bool withCopies, bool withUtilities = true);
// Prepares the report and shows it in the program's preview window, modally;
// false when preparing failed (its message has been shown).
bool PreviewReport(TfrReport* report);

// --- steps ------------------------------------------------------------------------------

// Opens `sql` into a list's dataset; a failure is shown and gives false.
// The list remembers the account it was filled in (ListFilledHere).
bool LoadList(const QString& sql, tv::data::ClientDataSet* dataSet);

// A list keeps the account it was filled in. An action on one of its rows
// works in that row's account (an AccountScope around it), and the list read
// again as the action ends would otherwise show that account's rows only: at
// the head office one account's houses, with the other accounts' tenants
// gone from the look-ups. ListFilledHere notes the view worked in as a
// list is filled (an account's rows, or at the head office every account's);
// ReadListAgain runs `read` (which makes and sends the list's statements) in
// the view the list was last filled in — after an action on a row of the
// head office's own (worked on as 总公司's desk) too. At a desk, or for a
// list never filled, `read` runs as it is.
void ListFilledHere(tv::data::ClientDataSet* list);
void ReadListAgain(const tv::data::ClientDataSet* list, const std::function<void()>& read);
// True when the dataset is open and has rows; else `message` (if any) is shown.
bool RequireRows(tv::data::ClientDataSet* dataSet, const QString& message = QString());
// A field's text, trimmed; "" when the row has no such field.
QString FieldText(tv::data::ClientDataSet& dataSet, const char* field);
// True when a check gave no refusal; else its refusal is shown.
bool NotRefused(const QString& refusal);
// "请选择对应银行！" while no bank is chosen.
bool RequireBank(const QComboBox* bank);

// The exit rule of an amount or reading edit: an emptied edit becomes "0",
// in the row too; false when its text is no number (the message was shown,
// the row and the edit keep the value from before the typing).
bool TakeNumber(tv::widgets::DBEdit* edit);

// The house picker (TfrmSel_fw or what `picker` makes) with the hand-over
// values PickedHouseId, PickedCode and PickedInfo cleared first, so that a
// cancelled pick hands nothing over; true when a house was picked.
bool PickHouse(const std::function<QWidget*()>& picker);
// The client picker the same way: PickedId, PickedName, PickedPhone and
// PickedIdNo cleared first; true when a client was picked.
bool PickClient(const std::function<QWidget*()>& picker);

// 修改水电刻度 of the current bill: only its lock holder may change a locked
// bill's readings, an audited one asks first; then TfrmEdit_sdkd by name,
// modally under `title`. The caller has checked rows and rights.
void OpenBillReadingCorrection(tv::data::ClientDataSet* bills, const QString& title = QString());
