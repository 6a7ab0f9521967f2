/*
 * Builds the base dialog of the query windows. cdsBill feeds the grid cxGrid through dsBill. An
 * application-driven show calls FormShow, which sets both dates to today and runs
 * ToolButton3Click. That method does nothing in this class, so each subclass supplies the query
 * and may also replace FormShow.
 */
#include "records/statistics/uBase_Qry.h"

#include "classlib/csAllClass.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/GridView.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmBase_Qry::TfrmBase_Qry(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBase_Qry"));
    resize(1000, 600);
    cdsBill = new tv::data::ClientDataSet(this);
    cdsBill->setObjectName(QStringLiteral("cdsBill"));
    dsBill = new tv::widgets::DataSource(cdsBill, this);
    dsBill->setObjectName(QStringLiteral("dsBill"));

    auto* root = new QVBoxLayout(this);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds a text-only, auto-raised button to the tool bar and gives it an object name so it can
    // be found by name.
    auto tool = [this](const char* name, const QString& text) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setAutoRaise(true);
        ToolBar1->addWidget(b);
        return b;
    };
    ToolButton1 = tool("ToolButton1", QStringLiteral("导出数据"));
    // The separator keeps the name ToolButton2, leaving the button names in sequence.
    ToolBar1->addSeparator()->setObjectName(QStringLiteral("ToolButton2"));
    ToolButton3 = tool("ToolButton3", QStringLiteral("本期查询"));
    root->addWidget(ToolBar1);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* dates = new QHBoxLayout(GroupBox1);
    // Each date is a caption label followed by a calendar-popup edit in yyyy-MM-dd format, laid
    // out side by side.
    auto date = [this, dates](const char* name, const QString& caption) {
        dates->addWidget(new QLabel(caption, GroupBox1));
        auto* d = new QDateEdit(GroupBox1);
        d->setObjectName(QString::fromLatin1(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        dates->addWidget(d);
        return d;
    };
    dtStart = date("dtStart", QStringLiteral("开始日期："));
    dtEnd = date("dtEnd", QStringLiteral("结束日期："));
    dates->addStretch(1);
    root->addWidget(GroupBox1);

    cxGrid = new tv::widgets::GridView(this);
    cxGrid->setObjectName(QStringLiteral("cxGrid"));
    cxGrid->setDataSource(dsBill);
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    root->addWidget(cxGrid, 1);

    connect(ToolButton1, &QToolButton::clicked, this, &TfrmBase_Qry::ToolButton1Click);
    // 本期查询 runs ToolButton3Click, the query a subclass supplies.
    connect(ToolButton3, &QToolButton::clicked, this, [this] { ToolButton3Click(); });
}

void TfrmBase_Qry::showEvent(QShowEvent* e)
{
    // Spontaneous show events come from the window system, for example when the window is restored
    // from minimized. Only shows the program asks for reset the dates and run the query again.
    if (!e->spontaneous())
        FormShow();
    QDialog::showEvent(e);
}

void TfrmBase_Qry::FormShow()
{
    const QDate today = tv::system::Clock::today();
    dtStart->setDate(today);
    dtEnd->setDate(today);
    // Runs after both dates are set, so the first query covers today.
    ToolButton3Click();
}

void TfrmBase_Qry::ToolButton1Click()
{
    GetAllClass()->FormPart->GridToExcel(*cxGrid, true);
}
