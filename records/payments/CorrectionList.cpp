/*
 * Shared helpers for period lists whose rows are corrected in place, and TfrmCorrectionList, an
 * EditCycleForm over one list data set. The period box gives two date pickers that start at today.
 * BitBtn22Click checks their order and any unsaved edit before openList reloads. The row checks
 * gate editing and deleting on a present row that CanEditAudited allows. Row moves and resets go
 * to followRowAccount, which calls rowAccountChanged only when the row's ztname changes.
 * setEditing switches which side of the form is enabled.
 */
#include "records/payments/CorrectionList.h"

#include "classlib/csAllClass.h"
#include "classlib/csForm.h"
#include "core/CoreUi.h"
#include "core/DataModule_Records.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/GridView.h"
#include "records/payments/OwnerPayments.h"
#include "records/shared/FormParts.h"
#include "tenancy/shared/ListFormSupport.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tv::records {

QDateEdit* PeriodDateEdit(QWidget* parent, const char* name, const QDate& date)
{
    auto* d = new QDateEdit(date, parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

// The fixed names GroupBox1, DateTimePicker1 and DateTimePicker2 let forms find these controls by
// name. Both dates start at today.
PeriodQueryBox MakePeriodQueryBox(QWidget* form, const char* title)
{
    PeriodQueryBox q;
    q.box = new QGroupBox(QString::fromUtf8(title), form);
    q.box->setObjectName(QStringLiteral("GroupBox1"));
    q.row = new QHBoxLayout(q.box);
    const QDate today = tv::system::Clock::now().date();
    q.row->addWidget(new QLabel(QStringLiteral("开始日期"), q.box));
    q.start = PeriodDateEdit(q.box, "DateTimePicker1", today);
    q.row->addWidget(q.start);
    q.row->addWidget(new QLabel(QStringLiteral("结束日期"), q.box));
    q.end = PeriodDateEdit(q.box, "DateTimePicker2", today);
    q.row->addWidget(q.end);
    return q;
}

// Equal dates pass; a start after the end is reported and refused.
bool PeriodInOrder(const QDate& start, const QDate& end)
{
    if (start <= end)
        return true;
    tv::core::Info(QString::fromUtf8(kStartAfterEnd));
    return false;
}

// Runs step, showing any std::exception's text and returning false; other exception types pass
// through.
bool ShowingFailure(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        tv::core::Info(QString::fromUtf8(e.what()));
        return false;
    }
}

namespace {
// No active row gives the message and false; otherwise CanEditAudited decides.
bool rowThere(tv::data::ClientDataSet* list, const char* noneMessage)
{
    if (!list->Active() || list->IsEmpty()) {
        tv::core::Info(QString::fromUtf8(noneMessage));
        return false;
    }
    return CanEditAudited(list);
}
} // namespace

bool RowToCorrect(tv::data::ClientDataSet* list)
{
    return rowThere(list, kNothingToEdit);
}

bool RowToDelete(tv::data::ClientDataSet* list)
{
    return RowToDelete(list, {});
}

// Short-circuits: the row check first, then mayDelete when one is given, then the yes/no question,
// so the question is asked only when all else passes.
bool RowToDelete(tv::data::ClientDataSet* list, const std::function<bool()>& mayDelete)
{
    return rowThere(list, kNothingToDelete) && (!mayDelete || mayDelete())
           && tv::ui::Dialogs::yesNo(QString::fromUtf8(kAskDelete));
}

void SwitchSides(bool editing, std::initializer_list<QWidget*> listSide, std::initializer_list<QWidget*> inputSide)
{
    for (QWidget* w : listSide)
        w->setEnabled(!editing);
    for (QWidget* w : inputSide)
        w->setEnabled(editing);
}

} // namespace tv::records

using namespace tv::records;

TfrmCorrectionList::TfrmCorrectionList(tv::data::ClientDataSet* list, QWidget* parent)
    : EditCycleForm(parent), list_(list)
{
    src_ = new tv::widgets::DataSource(list_, this);
    editsDataSet(list_);
    // A reset (new data) is followed the same way as a row move.
    connect(src_, &tv::widgets::DataSource::recordChanged, this, [this] { followRowAccount(); });
    connect(src_, &tv::widgets::DataSource::dataReset, this, [this] { followRowAccount(); });
}

// The edit cycle drops this form's changes as it goes, after this part of the
// form is gone: the row moves then must not reach followRowAccount.
TfrmCorrectionList::~TfrmCorrectionList()
{
    src_->disconnect(this);
}

QString TfrmCorrectionList::rowAccount() const
{
    // Empty when there is no row or no ztname field; otherwise trimmed.
    if (!list_->Active() || list_->IsEmpty())
        return QString();
    const tv::data::Field* f = list_->FindField(QStringLiteral("ztname"));
    return f ? f->AsString().trimmed() : QString();
}

void TfrmCorrectionList::followRowAccount()
{
    if (!list_->Active() || list_->IsEmpty())
        return;
    const QString account = rowAccount();
    // shownAccount_ starts unset, so the first row always reports, even with an empty account.
    // Rows A, A, B call rowAccountChanged for A and then B.
    if (shownAccount_ && *shownAccount_ == account)
        return;
    shownAccount_ = account;
    ShowingFailure([&] { rowAccountChanged(account); });
}

void TfrmCorrectionList::addButtonRow(QVBoxLayout* root, bool enterPresses)
{
    auto* buttons = new QHBoxLayout;
    btnExcel = NamedButton(this, "btnExcel", QStringLiteral("导出"));
    btnEdit = NamedButton(this, "btnEdit", QStringLiteral("编辑"));
    btnDel = NamedButton(this, "btnDel", QStringLiteral("删除"));
    btnSave = NamedButton(this, "btnSave", QStringLiteral("保存"));
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("取消"));
    buttons->addStretch();
    for (QPushButton* b : {btnExcel, btnEdit, btnDel, btnSave, btnCancel}) {
        // Without enterPresses, Enter doesn't press any of these buttons.
        if (!enterPresses)
            b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    // The form starts on the list side.
    setEditing(false);

    connect(BitBtn22, &QPushButton::clicked, this, [this] { BitBtn22Click(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnExcel, &QPushButton::clicked, this, [this] { btnExcelClick(); });
}

void TfrmCorrectionList::FormShow()
{
    firstShow();
    BitBtn22Click();
}

void TfrmCorrectionList::setEditing(bool on)
{
    editing_ = on;
    // Editing disables the period box, grid and list buttons and enables the input box with save
    // and cancel; leaving edit does the reverse.
    SwitchSides(on, {GroupBox1, cxGrid1, btnExcel, btnEdit, btnDel}, {GroupBox2, btnSave, btnCancel});
    if (on)
        markEditStart();
}

void TfrmCorrectionList::BitBtn22Click()
{
    const QDate start = DateTimePicker1->date();
    const QDate end = DateTimePicker2->date();
    // mayDiscardEdit lets a pending edit stop the reload, which would otherwise lose it.
    if (!PeriodInOrder(start, end) || !mayDiscardEdit())
        return;
    ShowingFailure([&] { openList(start, end); });
}

void TfrmCorrectionList::btnEditClick()
{
    if (!RowToCorrect(list_))
        return;
    // The data set is put in edit before the inputs are enabled and focused.
    list_->Edit();
    setEditing(true);
    firstEdit()->setFocus();
}

void TfrmCorrectionList::btnSaveClick()
{
    // A refused correction stays in edit as typed, for 保存 again or 取消.
    saveEditing(savePark(), [this] {
        // An incomplete row keeps the edit open; a complete one is sent on its own.
        if (!rowComplete())
            return false;
        SendEditedRowAlone(*list_);
        return true;
    });
}

void TfrmCorrectionList::btnCancelClick()
{
    cancelEditing(*list_);
}

void TfrmCorrectionList::btnExcelClick()
{
    GetAllClass()->FormPart->GridToExcel(*cxGrid1, true);
}
