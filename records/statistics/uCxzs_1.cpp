/*
 * Builds the detail window of the integrity index: a grid of paid bills with their house, client,
 * note, due date, paid date and late days, filtered by the room and client edits and reloaded by
 * the refresh button and on each show the program asks for. The two detail buttons and their
 * popup-menu twins read the current row and open a correction form of another unit modally. For
 * that form's life, the account is switched to the row's ztname and the global FunctionCode is set
 * to the form's code. The export button hands the grid to Excel.
 */
#include "records/statistics/uCxzs_1.h"

#include "classlib/csAllClass.h"
#include "core/AccountContext.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/FormDataSet.h"
#include "core/FormRegistry.h"
#include "core/GridColumnChooser.h"
#include "platform/widgets/GridView.h"
#include "records/shared/FormParts.h"
#include "records/statistics/IntegrityIndex.h"
#include "tenancy/shared/ListFormSupport.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

using tv::widgets::SummaryKind;

namespace {
// Sets an input of a form of another unit by its designer name.
void setInput(QWidget* form, const char* name, const QString& text)
{
    // Spin boxes are tried before line edits, so a name held by both gets the number; a name
    // matching neither leaves the form untouched. For a spin box the text goes through toInt, so
    // "03" sets 3 and text that is not a number sets 0.
    const QString n = QString::fromLatin1(name);
    if (auto* s = form->findChild<QSpinBox*>(n))
        s->setValue(text.toInt());
    else if (auto* e = form->findChild<QLineEdit*>(n))
        e->setText(text);
}

// Opens a correction form by class name under its function code; the code in
// force before comes back once it is closed.
void openCorrection(const QString& className, int functionCode, const QString& caption,
                    const std::function<void(QWidget*)>& setup)
{
    // An empty factory means no form is known under the class name; the message is shown and
    // FunctionCode is never touched.
    const tv::core::FormFactory factory = tv::core::NamedForm(className);
    if (!factory) {
        tv::core::Info(QStringLiteral("没有该功能，请于供应商联系！"));
        return;
    }
    const int previous = FunctionCode;
    // The guard puts the previous FunctionCode back when this function leaves, even when
    // ShowFormModal throws, which is why the new code is set only after the guard exists.
    auto back = qScopeGuard([previous] { FunctionCode = previous; });
    FunctionCode = functionCode;
    GetAllClass()->FormBasePart->ShowFormModal(
        [&]() -> QWidget* {
            QWidget* w = factory();
            if (w)
                setup(w);
            return w;
        },
        caption);
}
} // namespace

TfrmCxzs_1::TfrmCxzs_1(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCxzs_1"));
    setWindowTitle(QStringLiteral("租户诚信指数详细情况"));
    resize(900, 520);
    cdsBill = FormDataSet(this, "cdsBill", "dsbill");
    dsBill = new tv::widgets::DataSource(cdsBill, this);

    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("房号"), this));
    edtCheck = new QLineEdit(this);
    edtCheck->setObjectName(QStringLiteral("edtCheck"));
    bar->addWidget(edtCheck);
    bar->addWidget(new QLabel(QStringLiteral("客户名称"), this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    bar->addWidget(Edit1);
    btnRefresh = NamedButton(this, "btnRefresh", QStringLiteral("刷新"));
    BitBtn1 = NamedButton(this, "BitBtn1", QStringLiteral("查看详细"));
    BitBtn2 = NamedButton(this, "BitBtn2", QStringLiteral("查看入住情况"));
    btnExcel = NamedButton(this, "btnExcel", QStringLiteral("Excel数据导出"));
    for (QPushButton* b : {btnRefresh, BitBtn1, BitBtn2, btnExcel})
        bar->addWidget(b);
    bar->addStretch(1);
    top->addLayout(bar);

    auto* g = cxGrid1DBTableView1 = new tv::widgets::GridView(this);
    g->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    g->setDataSource(dsBill);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    const QString date = QStringLiteral("yyyy-MM-dd");
    g->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("fw_code"), .width = 90});
    g->addColumn({.caption = QStringLiteral("客户名称"), .fieldName = QStringLiteral("lxr"), .width = 100});
    g->addColumn({.caption = QStringLiteral("详细说明"), .fieldName = QStringLiteral("memo1"), .width = 220});
    g->addColumn({.caption = QStringLiteral("应收日期"), .fieldName = QStringLiteral("ysrq"), .width = 90,
                  .displayFormat = date});
    g->addColumn({.caption = QStringLiteral("收费日期"), .fieldName = QStringLiteral("cldate"), .width = 90,
                  .displayFormat = date});
    g->addColumn({.caption = QStringLiteral("拖欠天数"), .fieldName = QStringLiteral("qfday"), .width = 70});
    // Footer summaries go by column index: 0 is fw_code, counted under "记录数：", and 5 is qfday, the
    // sum of late days; adding or reordering columns above means changing these indices.
    g->addSummary({0, SummaryKind::Count, QStringLiteral("记录数：")});
    g->addSummary({5, SummaryKind::Sum, QStringLiteral("0")});
    top->addWidget(g, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("查看详细情况"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("查看入住情况"));
    N2->setObjectName(QStringLiteral("N2"));
    tv::records::PopupMenuOn(g, PopupMenu1);

    // N1 and N2 share the slots of BitBtn1 and BitBtn2, so the menu and the buttons act the same.
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmCxzs_1::btnRefreshClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmCxzs_1::BitBtn1Click);
    connect(N1, &QAction::triggered, this, &TfrmCxzs_1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmCxzs_1::BitBtn2Click);
    connect(N2, &QAction::triggered, this, &TfrmCxzs_1::BitBtn2Click);
    connect(btnExcel, &QPushButton::clicked, this, &TfrmCxzs_1::btnExcelClick);
    tv::core::KeepGridLayout(this, g);
}

TfrmCxzs_1::~TfrmCxzs_1() = default;

void TfrmCxzs_1::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only a show the program asks for reloads; a spontaneous show, such as the window system
    // restoring the window, keeps the rows and the current row.
    if (!e->spontaneous())
        btnRefreshClick();
}

void TfrmCxzs_1::btnRefreshClick()
{
    OpenSql(tv::records::IntegrityDetailSql(edtCheck->text(), Edit1->text()), cdsBill);
}

void TfrmCxzs_1::BitBtn1Click()
{
    // With a closed or empty data set there is no row to read, so no form opens.
    if (!cdsBill->Active() || cdsBill->IsEmpty())
        return;
    // The correction works in the bill's own account.
    const tv::data::Field* zt = cdsBill->FindField(QStringLiteral("ztname"));
    // A data set without the ztname column gives an empty account name; the scope object lives
    // until the method returns, so it spans the modal form opened below.
    const tv::core::AccountScope account(zt ? zt->AsString() : QString());
    const QString code = cdsBill->FieldByName(QStringLiteral("fw_code")).AsString();
    const QDateTime paid = cdsBill->FieldByName(QStringLiteral("cldate")).AsDateTime();
    // The row's values are read into locals before the form opens; the lambda captures them by
    // reference, which holds because it runs inside openCorrection. The correction runs under
    // function code 112.
    openCorrection(QStringLiteral("TfrmSf1"), 112, QStringLiteral("收取房租纠正"), [&](QWidget* f) {
        setInput(f, "Edit1", code);
        // A null cldate gives an invalid date, so only the house code is filled and the form's
        // year and month keep their own values; a payment on 2024-03-15 sets year 2024 and month
        // 3.
        if (paid.isValid()) {
            setInput(f, "RzSpinEdit2", paid.toString(QStringLiteral("yyyy")));
            setInput(f, "RzSpinEdit1", paid.toString(QStringLiteral("MM")));
        }
    });
}

void TfrmCxzs_1::BitBtn2Click()
{
    if (!cdsBill->Active() || cdsBill->IsEmpty())
        return;
    // The correction works in the bill's own account.
    const tv::data::Field* zt = cdsBill->FindField(QStringLiteral("ztname"));
    const tv::core::AccountScope account(zt ? zt->AsString() : QString());
    const QString code = cdsBill->FieldByName(QStringLiteral("fw_code")).AsString();
    // Only the house code is handed over, into the check-in form's edtCheck, under function code
    // 26.
    openCorrection(QStringLiteral("TfrmRz1"), 26, QStringLiteral("入住纠正"),
                   [&](QWidget* f) { setInput(f, "edtCheck", code); });
}

void TfrmCxzs_1::btnExcelClick()
{
    GetAllClass()->FormPart->GridToExcel(*cxGrid1DBTableView1, true);
}
