#include "records/statistics/uCxzs.h"

#include "classlib/csAllClass.h"
#include "core/AccountContext.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/FormDataSet.h"
#include "core/GridColumnChooser.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/widgets/GridView.h"
#include "records/shared/FormParts.h"
#include "records/statistics/IntegrityIndex.h"
#include "records/statistics/uCxzs_1.h"
#include "tenancy/shared/ListFormSupport.h"

#include <QAction>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using tv::widgets::CellStyle;
using tv::widgets::GridColumn;
using tv::widgets::SummaryKind;

namespace {
const CellStyle kRed{QStringLiteral("red"), QColor(255, 0, 0), QColor()};
} // namespace

TfrmCxzs::TfrmCxzs(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCxzs"));
    setWindowTitle(QStringLiteral("租户诚信指数分析"));
    resize(900, 560);
    cdsBill = FormDataSet(this, "cdsBill", "dsbill");
    dsBill = new tv::widgets::DataSource(cdsBill, this);

    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    BitBtn1 = NamedButton(this, "BitBtn1", QStringLiteral("开始分析"));
    BitBtn2 = NamedButton(this, "BitBtn2", QStringLiteral("查看详细"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    bar->addWidget(BitBtn1);
    bar->addWidget(BitBtn2);
    bar->addWidget(ProgressBar1, 1);
    top->addLayout(bar);

    auto* g = cxGrid1DBTableView1 = new tv::widgets::GridView(this);
    g->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    g->setDataSource(dsBill);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    const struct {
        const char* caption;
        const char* field;
        int width;
    } columns[] = {{"房号", "fw_code", 90},     {"客户名称", "lxr", 100},      {"身份证号", "sfzh", 150},
                   {"诚信指数", "cxzs", 70},    {"拖欠天数累计", "tqts", 90},   {"滞纳金累计", "znj", 80},
                   {"诚信等级", "cxdj", 70}};
    for (const auto& c : columns)
        g->addColumn({.caption = QString::fromUtf8(c.caption), .fieldName = QString::fromLatin1(c.field),
                      .width = c.width});
    g->addSummary({0, SummaryKind::Count, QStringLiteral("记录数：")});
    g->setOnGetContentStyle([](tv::widgets::GridView& view, int row, int column) -> const CellStyle* {
        if (view.column(column).fieldName != QLatin1String("cxdj"))
            return nullptr;
        return GradeStyle(view.displayText(row, column));
    });
    top->addWidget(g, 1);

    Panel2 = new QLabel(tv::records::IntegrityRuleText(), this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setWordWrap(true);
    top->addWidget(Panel2);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("查看详细情况"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("Excel数据导出"));
    N2->setObjectName(QStringLiteral("N2"));
    tv::core::AddColumnChooserEntry(this, g, PopupMenu1);
    tv::records::PopupMenuOn(g, PopupMenu1);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmCxzs::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmCxzs::BitBtn2Click);
    connect(N1, &QAction::triggered, this, &TfrmCxzs::BitBtn2Click);
    connect(N2, &QAction::triggered, this, &TfrmCxzs::N2Click);
    tv::core::KeepGridLayout(this, g);
}

TfrmCxzs::~TfrmCxzs() = default;

const CellStyle* TfrmCxzs::GradeStyle(const QString& grade)
{
    return grade == QStringLiteral("不诚信") ? &kRed : nullptr;
}

void TfrmCxzs::reject()
{
    // The analysis lets the window's messages through between houses. Hiding
    // the window now would leave it running unseen: it ends after the house in
    // hand instead, and the window goes then.
    if (analysing_) {
        closeAsked_ = true;
        return;
    }
    QDialog::reject();
}

void TfrmCxzs::BitBtn1Click()
{
    using namespace tv::records;
    // The current tenancies are read into a set of their own: the grid keeps
    // showing the last analysis until the new one is complete.
    BitBtn1->setEnabled(false); // the loop lets events through: no second analysis meanwhile
    analysing_ = true;
    closeAsked_ = false;
    auto again = qScopeGuard([this] {
        BitBtn1->setEnabled(true);
        analysing_ = false;
        if (closeAsked_) {
            closeAsked_ = false;
            QDialog::reject();
        }
    });
    tv::data::ClientDataSet tenancies;
    OpenSql(CurrentTenanciesSql(), &tenancies);
    const int n = tenancies.RecordCount();
    ProgressBar1->setRange(0, std::max(n, 1));
    ProgressBar1->setValue(0);
    // The bills of those rooms in the tenancies' own account (room codes
    // repeat from one account to the next), a few hundred rooms a statement:
    // a statement per house made the analysis a round trip per house. The
    // head office's tenancies of every account come in house-list order, the
    // accounts' houses interleaved: the rooms are gathered by account first,
    // so each account is refreshed as its desk refreshes it.
    QStringList accounts;
    QHash<QString, QStringList> roomsOf;
    for (tenancies.First(); !tenancies.Eof(); tenancies.Next()) {
        const QString own = tenancies.FieldByName(QStringLiteral("ztname")).AsString();
        if (!roomsOf.contains(own))
            accounts << own;
        roomsOf[own] << tenancies.FieldByName(QStringLiteral("fw_code")).AsString();
    }
    int i = 0;
    for (const QString& account : accounts) {
        const QStringList& rooms = roomsOf[account];
        for (qsizetype from = 0; from < rooms.size(); from += kLateDaysRoomsPerStatement) {
            // Closed meanwhile: the houses refreshed so far keep their late days
            // (never below 0), the scores stay as the last full analysis left them.
            if (closeAsked_)
                return;
            const QStringList part = rooms.mid(from, kLateDaysRoomsPerStatement);
            ExecSql(RefreshLateDaysSql(part, account));
            i += int(part.size());
            ProgressBar1->setValue(i);
            tv::ui::ProcessMessages();
        }
    }
    if (closeAsked_)
        return;
    ProgressBar1->setValue(ProgressBar1->maximum());
    QStringList leftOut;
    for (const QString& unit : IntegrityRebuildUnits(500, &leftOut))
        ExecSql(unit);
    OpenSql(IntegrityTableSql(), cdsBill);
    // The houses left out are named; every other house is scored.
    if (!leftOut.isEmpty())
        tv::core::Info(QStringLiteral("分析完毕！以下房屋未计入：\n") + leftOut.join(QLatin1Char('\n')));
}

void TfrmCxzs::BitBtn2Click()
{
    if (!cdsBill->Active() || cdsBill->IsEmpty())
        return;
    const QString code = cdsBill->FieldByName(QStringLiteral("fw_code")).AsString();
    const QString name = cdsBill->FieldByName(QStringLiteral("lxr")).AsString();
    const tv::data::Field* zt = cdsBill->FindField(QStringLiteral("ztname"));
    const tv::core::AccountScope account(zt ? zt->AsString() : QString());
    GetAllClass()->FormBasePart->ShowFormModal(
        [&]() -> QWidget* {
            auto* f = new TfrmCxzs_1;
            f->edtCheck->setText(code);
            f->Edit1->setText(name);
            return f;
        },
        QString());
}

void TfrmCxzs::N2Click()
{
    GetAllClass()->FormPart->GridToExcel(*cxGrid1DBTableView1, true);
}
