/*
 * Holds the owner-house expense slips (业主房源费用支出). TfrmSlipForm owns what both slip windows share:
 * the slip dataset DM->cdsBfy_yz, the input box with the twelve amount edits, the payment date and
 * the memo, the save and the print. TfrmBfy_yz adds the list window around it: a query box, a grid
 * with an audit menu, and the add, edit, delete, save, cancel and print buttons. setEditing
 * switches between the list side and the input side. A new slip is appended, given an owner
 * through SpeedButton4, which can move its number to the owner's account, and saved, after which
 * the list is queried again.
 */
#include "records/payments/uBfy_yz.h"

#include "classlib/csAllClass.h"
#include "classlib/csForm.h"
#include "classlib/csFormBase.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_DocNo.h"
#include "core/DataModule_Records.h"
#include "core/FormDataSet.h"
#include "core/GridColumnChooser.h"
#include "core/RowAccounts.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/GridView.h"
#include "records/payments/CorrectionList.h"
#include "records/payments/OwnerPayments.h"
#include "records/payments/uBfy_yzSlip.h"
#include "records/payments/uSel_yz.h"
#include "records/shared/FormParts.h"
#include "tenancy/shared/ListFormSupport.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

using namespace tv::records;
using tv::data::ClientDataSet;
using tv::widgets::bound;

namespace {

// The twelve amount columns in the order of amountCaption, the RzDBEdit array and the grid.
// Indexes 2 and 3 are water and electricity.
const char* const kAmountFields[12] = {"yj", "yj1", "lsfy", "ydfy", "dsf", "swf",
                                       "field1", "field2", "field3", "field4", "field5", "field6"};

QString amountCaption(int i)
{
    switch (i) {
    case 0: return DepositName1;
    case 1: return DepositName2;
    case 2: return WaterItemName + QStringLiteral("费用");
    case 3: return PowerItemName + QStringLiteral("费用");
    case 4: return FeeName0;
    case 5: return FeeName01;
    case 6: return FeeName1;
    case 7: return FeeName2;
    case 8: return FeeName3;
    case 9: return FeeName4;
    case 10: return FeeName5;
    default: return FeeName6;
    }
}

bool utilitiesHidden()
{
    // Utilities are hidden only when the setting is exactly "1".
    return NoUtilityCharging == QLatin1String("1");
}

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    // With autoDefault off, pressing Enter in an edit does not press the button.
    QPushButton* b = NamedButton(parent, name, QString::fromUtf8(caption));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// --- what both slip windows share

TfrmSlipForm::TfrmSlipForm(QWidget* parent)
    : EditCycleForm(parent)
{
    setWindowTitle(QStringLiteral("业主房源费用支出"));
    slips_ = DM->cdsBfy_yz;
    // Registers the slip dataset as the one this form's edit cycle tracks.
    editsDataSet(slips_);
    src_ = new tv::widgets::DataSource(slips_, this);
    MakePrintSet(this, "cdsPrint", "dsPublic", cdsPrint, frReport1, frDBDataSet1);

    GroupBox2 = new QGroupBox(QStringLiteral("业主房源费用支出输入框"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    input_ = new QGridLayout(GroupBox2);
    lblCode = bound<tv::widgets::DBText>(GroupBox2, "lblCode", src_, "code");
    lblKhname = bound<tv::widgets::DBText>(GroupBox2, "lblKhname", src_, "khname");
    input_->addWidget(new QLabel(QStringLiteral("房    号"), GroupBox2), 0, 0);
    input_->addWidget(lblCode, 0, 1);
    input_->addWidget(new QLabel(QStringLiteral("业主名称"), GroupBox2), 0, 2);
    input_->addWidget(lblKhname, 0, 3);
    // The amounts, two to a row; without utility charging the water and
    // electricity edits go and the rest move up.
    int at = 0;
    // The amounts are placed two to a row in the order they are kept. With utilities hidden, i = 4
    // takes at = 2, which is row 2, column 0, so no hole is left. The exit watcher is attached
    // before the hide check, so hidden edits are watched too.
    for (int i = 0; i < 12; ++i) {
        lblAmount[i] = new QLabel(amountCaption(i), GroupBox2);
        RzDBEdit[i] = bound<tv::widgets::DBEdit>(GroupBox2, QStringLiteral("RzDBEdit%1").arg(i + 1).toLatin1().constData(),
                                                 src_, kAmountFields[i]);
        tv::widgets::DBEdit* amount = RzDBEdit[i];
        watchExit(amount, [this, amount] { return RzDBEdit1Exit(amount); });
        if ((i == 2 || i == 3) && utilitiesHidden()) {
            lblAmount[i]->hide();
            RzDBEdit[i]->hide();
            continue;
        }
        input_->addWidget(lblAmount[i], 1 + at / 2, (at % 2) * 2);
        input_->addWidget(RzDBEdit[i], 1 + at / 2, (at % 2) * 2 + 1);
        ++at;
    }
    // With all 12 amounts, at = 12, so they fill rows 1 to 6 and the total lands on row 8. With 10
    // amounts they fill rows 1 to 5 and the total lands on row 7.
    const int row = 2 + at / 2;
    lblHj = bound<tv::widgets::DBText>(GroupBox2, "lblHj", src_, "hj");
    lblDxze = bound<tv::widgets::DBText>(GroupBox2, "lblDxze", src_, "dxze");
    input_->addWidget(new QLabel(QStringLiteral("实付金额"), GroupBox2), row, 0);
    input_->addWidget(lblHj, row, 1);
    input_->addWidget(lblDxze, row, 2, 1, 2);
    RzDBDate_fk = bound<tv::widgets::DBDateEdit>(GroupBox2, "RzDBDate_fk", src_, "expand9");
    input_->addWidget(new QLabel(QStringLiteral("付款日期"), GroupBox2), row + 1, 0);
    input_->addWidget(RzDBDate_fk, row + 1, 1);
    RzDBMemo1 = bound<tv::widgets::DBMemo>(GroupBox2, "RzDBMemo1", src_, "expand20");
    RzDBMemo1->setMaximumHeight(60);
    input_->addWidget(new QLabel(QStringLiteral("详细说明"), GroupBox2), row + 3, 0);
    input_->addWidget(RzDBMemo1, row + 3, 1, 1, 3);

    btnSave = button(this, "btnSave", "保存");
    BitBtn1 = button(this, "BitBtn1", "普通付款单");
}

bool TfrmSlipForm::RzDBEdit1Exit(tv::widgets::DBEdit* edit)
{
    // Returning true lets the focus leave. Totals are only worked out while the slip is being
    // typed.
    if (!totalsLive() || !slips_->Active() || slips_->State() == tv::data::DataSetState::Browse)
        return true;
    if (edit->text().trimmed().isEmpty()) {
        // An emptied amount becomes 0, both on screen and, once the field can be edited, in the
        // field, so the total never meets an empty value.
        edit->setText(QStringLiteral("0"));
        if (edit->link().startEdit())
            edit->link().write([](tv::data::Field& f) { f.setAsFloat(0); });
    }
    // Text that is not a number gives false and no new total.
    if (!edit->checkNumber())
        return false;
    // The total is recomputed from the amounts after each amount is left.
    UpdateSlipTotal(slips_);
    return true;
}

bool TfrmSlipForm::saveSlip()
{
    return saveEditing(RzDBMemo1, [this] {
        // Returning false leaves the slip being edited, the same as a refused save.
        if (!slips_->Active() || slips_->IsEmpty())
            return false;
        // A slip without a room (no owner picked) is refused with a message.
        if (slips_->FieldByName(QStringLiteral("code")).AsString().trimmed().isEmpty()) {
            tv::core::Info(QString::fromUtf8(kSlipRoomMissing));
            return false;
        }
        SaveSlip(slips_);
        return true;
    });
}

bool TfrmSlipForm::printSlip(qint64 id)
{
    // Query failures are shown to the operator. The report only loads when the print query
    // returned rows.
    if (!ShowingFailure([&] { OpenSql(SlipPrintSql(id, ZtAndClause), cdsPrint); }))
        return false;
    if (cdsPrint->IsEmpty()) {
        tv::core::Info(QString::fromUtf8(kNothingToPrint));
        return false;
    }
    // The layout is read from the report folder under the program directory on each print.
    frReport1->LoadFromFile(ProgramDir + QStringLiteral("report\\bfy_yz.frf"));
    PreviewReport(frReport1);
    return true;
}

// --- the list

TfrmBfy_yz::TfrmBfy_yz(QWidget* parent)
    : TfrmSlipForm(parent)
{
    // Each showing of the window runs the query again through BitBtn22Click.
    setObjectName(QStringLiteral("frmBfy_yz"));
    resize(1100, 700);
    auto* root = new QVBoxLayout(this);

    const PeriodQueryBox query = MakePeriodQueryBox(this, "查询条件");
    GroupBox1 = query.box;
    DateTimePicker1 = query.start;
    DateTimePicker2 = query.end;
    QHBoxLayout* q = query.row;
    q->addWidget(new QLabel(QStringLiteral("房号"), GroupBox1));
    edtCheck = new QLineEdit(GroupBox1);
    edtCheck->setObjectName(QStringLiteral("edtCheck"));
    q->addWidget(edtCheck);
    q->addWidget(new QLabel(QStringLiteral("业主名称"), GroupBox1));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    q->addWidget(Edit1);
    edt_dh = new QLineEdit(GroupBox1);
    edt_dh->setObjectName(QStringLiteral("edt_dh"));
    edt_dh->hide();
    BitBtn22 = button(GroupBox1, "BitBtn22", "查询显示");
    q->addWidget(BitBtn22);
    root->addWidget(GroupBox1);

    cxGrid1 = new tv::widgets::GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSource(src_);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Returns the column index, which lets the water and electricity columns be hidden after the
    // grid is built.
    auto col = [this](const QString& caption, const char* field, int width = 80, const char* format = "") {
        return cxGrid1->addColumn({.caption = caption, .fieldName = QString::fromLatin1(field), .width = width,
                                   .displayFormat = QString::fromLatin1(format)});
    };
    col(QStringLiteral("付款日期"), "expand9", 90, "yyyy-MM-dd");
    col(QStringLiteral("房号"), "code");
    col(QStringLiteral("业主名称"), "khname", 100);
    col(QStringLiteral("单号"), "dj_h", 90);
    col(QStringLiteral("实付金额"), "hj", 80, "0.00");
    col(DepositName1, "yj", 80, "0.00");
    col(DepositName2, "yj1", 80, "0.00");
    const int water = col(WaterItemName + QStringLiteral("费"), "lsfy", 80, "0.00");
    const int power = col(PowerItemName + QStringLiteral("费"), "ydfy", 80, "0.00");
    col(FeeName0, "dsf", 80, "0.00");
    col(FeeName01, "swf", 80, "0.00");
    for (int i = 6; i < 12; ++i)
        col(amountCaption(i), kAmountFields[i], 80, "0.00");
    col(QStringLiteral("审核人"), "js_man");
    col(QStringLiteral("审核时间"), "js_date", 90, "yyyy-MM-dd");
    if (utilitiesHidden())
        for (int c : {water, power}) {
            // The column's own visible flag and the view's hidden state are both set, so the two
            // agree.
            cxGrid1->column(c).visible = false;
            cxGrid1->setColumnHidden(c, true);
        }
    root->addWidget(cxGrid1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("数据审核"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("取消审核"));
    N2->setObjectName(QStringLiteral("N2"));
    N3 = PopupMenu1->addAction(QStringLiteral("Excel数据导出"));
    N3->setObjectName(QStringLiteral("N3"));
    tv::core::AddColumnChooserEntry(this, cxGrid1, PopupMenu1);
    tv::core::KeepGridLayout(this, cxGrid1);
    PopupMenuOn(cxGrid1, PopupMenu1);
    // The audit entries act on the current slip.
    connect(N1, &QAction::triggered, this, [this] { LockRecord(slips_); });
    connect(N2, &QAction::triggered, this, [this] { UnlockRecord(slips_); });
    connect(N3, &QAction::triggered, this, [this] { GetAllClass()->FormPart->GridToExcel(*cxGrid1, true); });

    SpeedButton4 = new QToolButton(GroupBox2);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    SpeedButton4->setText(QStringLiteral("选"));
    input_->addWidget(SpeedButton4, 0, 4);
    root->addWidget(GroupBox2);

    auto* buttons = new QHBoxLayout;
    btnAdd = button(this, "btnAdd", "新增");
    btnEdit = button(this, "btnEdit", "编辑");
    btnDel = button(this, "btnDel", "删除");
    btnCancel = button(this, "btnCancel", "取消");
    buttons->addStretch();
    for (QPushButton* b : {btnAdd, btnEdit, btnDel, btnSave, btnCancel, BitBtn1})
        buttons->addWidget(b);
    root->addLayout(buttons);
    // The window starts on the list side with the input box closed.
    setEditing(false);

    connect(BitBtn22, &QPushButton::clicked, this, [this] { BitBtn22Click(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
}

TfrmBfy_yz::~TfrmBfy_yz() = default;

void TfrmBfy_yz::FormShow()
{
    BitBtn22Click();
}

void TfrmBfy_yz::setEditing(bool on)
{
    // editing_ is what btnAddClick and SpeedButton4Click test.
    editing_ = on;
    SwitchSides(on, {GroupBox1, cxGrid1, btnAdd, btnEdit, btnDel}, {GroupBox2, btnSave, btnCancel});
    if (on)
        markEditStart();
}

void TfrmBfy_yz::BitBtn22Click()
{
    const QDate start = DateTimePicker1->date();
    const QDate end = DateTimePicker2->date();
    // A reversed period is refused. Unsaved typing is only dropped with the operator's consent.
    if (!PeriodInOrder(start, end) || !mayDiscardEdit())
        return;
    ShowingFailure([&] {
        // In journal lookup mode the hidden document number decides, and the dates and filters are
        // ignored.
        OpenSql(DocLookupMode ? SlipByNumberSql(edt_dh->text(), DocLookupClause())
                              : SlipsSql(start, end, edtCheck->text(), Edit1->text(), ZtAndClause),
                slips_);
    });
}

void TfrmBfy_yz::btnAddClick()
{
    if (editing_)
        return;
    const bool appended = ShowingFailure([this] {
        // A list never opened is opened empty, with an id that matches no row, so that AppendSlip
        // has the table's columns to append to.
        if (!slips_->Active())
            OpenSql(QStringLiteral("select * from fw_data_xzl_my..bfy_yz where id=0"), slips_);
        AppendSlip(slips_);
    });
    // If the append threw, the window stays on the list side.
    if (!appended)
        return;
    setEditing(true);
    RzDBEdit[0]->setFocus();
}

void TfrmBfy_yz::btnEditClick()
{
    // RowToCorrect refuses an empty list and an audited slip.
    if (!RowToCorrect(slips_))
        return;
    slips_->Edit();
    setEditing(true);
    RzDBEdit[0]->setFocus();
}

void TfrmBfy_yz::btnDelClick()
{
    if (!RowToDelete(slips_))
        return;
    // A failed delete is shown, and the list is left as it was.
    ShowingFailure([this] { DeleteSlip(slips_); });
}

void TfrmBfy_yz::btnSaveClick()
{
    // After a successful save the list is queried again, so the grid shows the saved slip.
    if (saveSlip())
        BitBtn22Click();
}

void TfrmBfy_yz::btnCancelClick()
{
    cancelEditing(*slips_);
}

void TfrmBfy_yz::BitBtn1Click()
{
    // With no current slip there is nothing to print.
    if (!slips_->Active() || slips_->IsEmpty())
        return;
    printSlip(slips_->FieldByName(QStringLiteral("id")).AsInteger());
}

void TfrmBfy_yz::SpeedButton4Click()
{
    if (!editing_)
        return;
    // PickedId is cleared so that closing the picker without choosing leaves it empty and the
    // method returns.
    PickedId.clear();
    // The head office picks among every account's owners, a second time too:
    // a new slip goes to the owner's account.
    QString ownerAccount;
    {
        const NewRowPicking picking(this);
        GetAllClass()->FormBasePart->ShowFormModal([] { return new TfrmSel_yz; }, QString());
        if (PickedId.isEmpty())
            return;
        // The picked owner's account is read before the slip is touched. If the lookup fails, the
        // slip is left unchanged.
        if (!ShowingFailure([&] { ownerAccount = AccountOfRow(QStringLiteral("baseinfo"), PickedId); }))
            return;
    }
    // A slip still in browse state is put into edit state before its fields are written.
    if (slips_->State() == tv::data::DataSetState::Browse)
        slips_->Edit();
    const bool moved = ShowingFailure([&] {
        // A false from MoveNewDocumentTo becomes an exception so that ShowingFailure shows its
        // text, and the owner fields are then not written.
        if (!MoveNewDocumentTo(slips_, kSlipDocKind, ownerAccount))
            throw std::runtime_error(kOwnerOfOtherAccount);
    });
    if (!moved)
        return;
    // fw_id and hth both take the picked owner's id. code and khname take the room and name that
    // the input box shows.
    slips_->FieldByName(QStringLiteral("fw_id")).setAsString(PickedId);
    slips_->FieldByName(QStringLiteral("code")).setAsString(PickedCode);
    slips_->FieldByName(QStringLiteral("khname")).setAsString(PickedName);
    slips_->FieldByName(QStringLiteral("hth")).setAsString(PickedId);
}
