/*
 * Builds the named widgets, grid columns and menus, print sets and check steps that the list and
 * payment forms share; every created object gets the given owner or parent, so Qt deletes it with
 * the form. The list steps work as a pair: LoadList fills a dataset and has ListFilledHere stamp
 * the current account view on it as dynamic properties, and ReadListAgain reads those properties
 * back to run a reload inside an AccountScope of that view. The check and picker helpers show
 * their own message through tv::core::Info and return bool, so callers chain them with &&.
 */
#include "tenancy/shared/ListFormSupport.h"
#include "tenancy/shared/ReadingCorrection.h"

#include "classlib/csAllClass.h"
#include "classlib/csForm.h"
#include "core/AccountContext.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_Records.h"
#include "core/FormDataSet.h"
#include "core/FormRegistry.h"
#include "core/GridColumnChooser.h"
#include "core/Session.h"
#include "core/U_Preview.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using tv::data::ClientDataSet;

// --- controls ---------------------------------------------------------------------------

tv::widgets::DataSource* NamedDataSource(QObject* owner, const char* name, ClientDataSet* dataSet)
{
    auto* s = new tv::widgets::DataSource(dataSet, owner);
    s->setObjectName(QString::fromLatin1(name));
    return s;
}

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption, bool enabled)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setEnabled(enabled);
    return b;
}

QPushButton* TaggedButton(QWidget* parent, const char* name, const QString& caption, int tag, bool enabled)
{
    QPushButton* b = NamedButton(parent, name, caption, enabled);
    SetTag(b, tag);
    SetVclClass(b, "TBitBtn");
    return b;
}

QLineEdit* DocNumberEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("edt_dh"));
    e->hide();
    return e;
}

int AddGridColumn(tv::widgets::GridView* grid, const QString& caption, const char* field, int width,
                  const QString& displayFormat)
{
    // Members not named in the initializer keep their defaults; an empty displayFormat is passed
    // through as given.
    return grid->addColumn(
        {.caption = caption, .fieldName = QString::fromLatin1(field), .width = width, .displayFormat = displayFormat});
}

void HideGridColumns(tv::widgets::GridView* grid, std::initializer_list<int> columns)
{
    // Each column is hidden both in the column's own visible flag and in the view, so the column
    // model and the grid agree.
    for (int c : columns) {
        grid->column(c).visible = false;
        grid->setColumnHidden(c, true);
    }
}

GridMenu AddGridMenu(QWidget* form, tv::widgets::GridView* grid, const QString& exportCaption)
{
    GridMenu m;
    m.menu = new QMenu(form);
    m.menu->setObjectName(QStringLiteral("PopupMenu1"));
    m.exportEntry = m.menu->addAction(exportCaption);
    m.exportEntry->setObjectName(QStringLiteral("N1"));
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The lambda captures the raw menu pointer, not m, because m is a local returned by value and
    // a reference to it would dangle.
    QMenu* menu = m.menu;
    // The form is the connection context, so both connections are dropped when the form is
    // destroyed; the point is mapped to global coordinates through the grid's viewport.
    QObject::connect(grid, &QWidget::customContextMenuRequested, form,
                     [menu, grid](const QPoint& p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
    QObject::connect(m.exportEntry, &QAction::triggered, form, [grid] { GetAllClass()->FormPart->GridToExcel(*grid, true); });
    return m;
}

QAction* AddColumnChooserItem(QWidget* form, tv::widgets::GridView* grid, QMenu* menu)
{
    QAction* a = menu->addAction(QStringLiteral("自定义显示字段"));
    a->setObjectName(QStringLiteral("N2"));
    QObject::connect(a, &QAction::triggered, form, [form, grid] { tv::core::RunColumnChooser(form, grid); });
    return a;
}

// --- printing ---------------------------------------------------------------------------

void MakePrintSet(QObject* owner, const char* rowsName, const char* provider, ClientDataSet*& rows, TfrReport*& report,
                  TfrDBDataSet*& band)
{
    rows = FormDataSet(owner, rowsName, provider);
    report = new TfrReport(owner);
    report->setObjectName(QStringLiteral("frReport1"));
    band = new TfrDBDataSet(owner);
    band->setObjectName(QStringLiteral("frDBDataSet1"));
    band->setDataSet(rows);
    report->setDataSet(band);
}

QStringList FeeNames()
{
    return {FeeName0, FeeName01, FeeName1, FeeName2, FeeName3, FeeName4, FeeName5, FeeName6};
}

void SetFeeMemos(TfrReport* report, bool withCopies, bool withUtilities)
{
    const QStringList names = FeeNames();
    // The count of 8 matches the eight names FeeNames returns; memo numbers are 1-based, so i = 0
    // fills Memo_f1 (and Memo_f1a with copies).
    for (int i = 0; i < 8; ++i) {
        report->SetMemoText(QStringLiteral("Memo_f%1").arg(i + 1), names[i] + QStringLiteral("："));
        if (withCopies)
            report->SetMemoText(QStringLiteral("Memo_f%1a").arg(i + 1), names[i] + QStringLiteral("："));
    }
    if (!withUtilities)
        return;
    report->SetMemoText(QStringLiteral("Memo_ls"), WaterItemName);
    report->SetMemoText(QStringLiteral("Memo_db"), PowerItemName);
}

bool PreviewReport(TfrReport* report)
{
    // Without FrmPreView no preview is attached and no modal window follows ShowPreparedReport.
    if (FrmPreView)
        report->setPreview(FrmPreView->frPreview1);
    if (!report->PrepareReport())
        return false;
    report->ShowPreparedReport();
    if (FrmPreView)
        FrmPreView->ShowModal();
    return true;
}

// --- steps ------------------------------------------------------------------------------

bool LoadList(const QString& sql, ClientDataSet* dataSet)
{
    try {
        // On failure the dataset is not stamped, so it keeps the account view of its previous
        // successful fill.
        OpenSql(sql, dataSet);
    } catch (const std::exception& e) {
        ShowStepError(e);
        return false;
    }
    ListFilledHere(dataSet);
    return true;
}

namespace {
// Kept on the dataset itself: the data module's lists are shared by several
// forms, and the one that fills a list last decides what it holds.
constexpr const char* kFilledIn = "tvListFilledIn";
// Filled at the head office seeing every account (not as 总公司's own desk).
constexpr const char* kFilledEveryAccount = "tvListFilledEveryAccount";
} // namespace

void ListFilledHere(ClientDataSet* list)
{
    if (!list)
        return;
    const tv::core::ListView view = tv::core::ListViewNow();
    // Stored on the dataset object itself, so any form that later reloads this shared list sees
    // the same stamp.
    list->setProperty(kFilledIn, view.account);
    list->setProperty(kFilledEveryAccount, view.everyAccount);
}

void ReadListAgain(const ClientDataSet* list, const std::function<void()>& read)
{
    // A null list, or one never stamped, leaves the view default-constructed: property() then
    // gives an invalid QVariant, whose toString is empty and toBool false.
    tv::core::ListView view;
    if (list) {
        view.account = list->property(kFilledIn).toString();
        view.everyAccount = list->property(kFilledEveryAccount).toBool();
    }
    // The innermost scope decides: the action's row account is set aside
    // while the list is read, and taken again after it.
    const tv::core::AccountScope scope(view);
    read();
}

bool RequireRows(ClientDataSet* dataSet, const QString& message)
{
    // A closed dataset fails the same as an empty one; with an empty message it fails without
    // showing anything.
    if (dataSet->Active() && !dataSet->IsEmpty())
        return true;
    if (!message.isEmpty())
        tv::core::Info(message);
    return false;
}

QString FieldText(ClientDataSet& dataSet, const char* field)
{
    auto* f = dataSet.FindField(QLatin1String(field));
    // A missing field gives an empty string rather than throwing, so callers can test for "".
    return f ? f->AsString().trimmed() : QString();
}

bool NotRefused(const QString& refusal)
{
    if (refusal.isEmpty())
        return true;
    tv::core::Info(refusal);
    return false;
}

bool RequireBank(const QComboBox* bank)
{
    if (!bank->currentText().trimmed().isEmpty())
        return true;
    tv::core::Info(QStringLiteral("请选择对应银行！"));
    return false;
}

bool TakeNumber(tv::widgets::DBEdit* edit)
{
    // Text of only spaces counts as empty. The "0" is written to the edit and to its field before
    // checkNumber runs, so an emptied edit always passes.
    if (edit->text().trimmed().isEmpty()) {
        edit->setText(QStringLiteral("0"));
        edit->link().write([](tv::data::Field& f) { f.setAsString(QStringLiteral("0")); });
    }
    // A text that is no number is refused whole: the row keeps its value.
    return edit->checkNumber();
}

bool PickHouse(const std::function<QWidget*()>& picker)
{
    // The hand-over globals are cleared before the modal picker opens, so values left by an
    // earlier pick cannot count as a new one; success is judged by PickedHouseId alone.
    PickedHouseId.clear();
    PickedCode.clear();
    PickedInfo.clear();
    GetAllClass()->FormBasePart->ShowFormModal(picker, QString());
    return !PickedHouseId.trimmed().isEmpty();
}

bool PickClient(const std::function<QWidget*()>& picker)
{
    // Only PickedId decides success; the name, phone and ID number may stay empty after a pick.
    PickedId.clear();
    PickedName.clear();
    PickedPhone.clear();
    PickedIdNo.clear();
    GetAllClass()->FormBasePart->ShowFormModal(picker, QString());
    return !PickedId.trimmed().isEmpty();
}

void OpenBillReadingCorrection(ClientDataSet* bills, const QString& title)
{
    // CanCorrectBillReadings shows its own message when it refuses.
    if (!CanCorrectBillReadings(bills))
        return;
    const tv::core::FormFactory factory = tv::core::NamedForm(QStringLiteral("TfrmEdit_sdkd"));
    // An empty factory means no form is registered under that name.
    if (!factory) {
        tv::core::Info(QStringLiteral("没有该功能，请于供应商联系！"));
        return;
    }
    GetAllClass()->FormBasePart->ShowFormModal(factory, title);
}
