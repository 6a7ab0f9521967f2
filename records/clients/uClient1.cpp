/*
 * The comprehensive information query has a bar of building links and room/name filters over a
 * grid of current tenancies (cdsBill). Beside the grid are panels for the chosen tenancy's house
 * (cdsFw), client (cdsClient) and fees, and below it is a grid of that house's rent bills (cdsCb).
 * Each of the five sets comes from makeSet with a DataSource named after it, which `source` finds
 * again by name. The filters, 全部数据 and a clicked link each reopen cdsBill. Clicking a tenancy runs
 * ShowDetails, which reopens the three detail sets from its fw_id and kh_id. The window only
 * reads, and its increase check boxes are read-only.
 */
#include "records/clients/uClient1.h"

#include "core/AccountContext.h"
#include "core/DataModule.h"
#include "core/FormDataSet.h"
#include "core/GridColumnChooser.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"
#include "records/clients/TenancyQuery.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>

using tv::widgets::GridColumn;

namespace {
QString colon(const QString& s)
{
    // Adds the full-width colon used after the panels' fee captions; the bill grid's fee columns
    // go without it.
    return s + QStringLiteral("：");
}
} // namespace

TfrmClient1::DataSet* TfrmClient1::makeSet(const char* name)
{
    auto* ds = FormDataSet(this, name, "dsPublic");
    auto* src = new tv::widgets::DataSource(ds, this);
    // Names the source "ds" plus the part of the name after "cds", so cdsBill gets dsBill.
    src->setObjectName(QStringLiteral("ds") + QString::fromLatin1(name).mid(3));
    return ds;
}

TfrmClient1::TfrmClient1(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmClient1"));
    setWindowTitle(QStringLiteral("信息综合查询"));
    resize(1100, 720);
    cdsBill = makeSet("cdsBill");
    cdsFw = makeSet("cdsFw");
    cdsClient = makeSet("cdsClient");
    cdsCb = makeSet("cdsCb");
    cdsLd = makeSet("cdsLd");
    // Finds a set's source by the same rule. This only works while the set's object name is the
    // name makeSet was given.
    auto source = [this](DataSet* ds) {
        return findChild<tv::widgets::DataSource*>(QStringLiteral("ds") + ds->objectName().mid(3),
                                                   Qt::FindDirectChildrenOnly);
    };
    // With utility charging off ("1"), the water and power columns, labels and prices are hidden.
    const bool noUtilities = NoUtilityCharging == QStringLiteral("1");

    auto* top = new QVBoxLayout(this);
    Panel_ld = new QWidget(this);
    Panel_ld->setObjectName(QStringLiteral("Panel_ld"));
    Panel_ld->setMinimumHeight(40);
    top->addWidget(Panel_ld);
    auto* query = new QHBoxLayout;
    query->addWidget(new QLabel(QStringLiteral("房号"), this));
    edtCheck = new QLineEdit(this);
    edtCheck->setObjectName(QStringLiteral("edtCheck"));
    query->addWidget(edtCheck);
    query->addWidget(new QLabel(QStringLiteral("客户名称"), this));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    query->addWidget(Edit2);
    BitBtn22 = new QPushButton(QStringLiteral("查询显示"), this);
    BitBtn22->setObjectName(QStringLiteral("BitBtn22"));
    BitBtn2 = new QPushButton(QStringLiteral("全部数据"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    query->addWidget(BitBtn22);
    query->addWidget(BitBtn2);
    query->addStretch(1);
    top->addLayout(query);

    // Adds a column bound to `field`; the optional format is its display format, such as
    // yyyy-MM-dd for the dates.
    auto addColumn = [](tv::widgets::GridView* g, const QString& caption, const char* field, int width,
                        bool visible = true, const char* format = nullptr) {
        GridColumn c;
        c.caption = caption;
        c.fieldName = QString::fromLatin1(field);
        c.width = width;
        c.visible = visible;
        if (format)
            c.displayFormat = QString::fromLatin1(format);
        return g->addColumn(c);
    };
    auto middle = new QHBoxLayout;
    cxGrid1DBTableView1 = new tv::widgets::GridView(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setDataSource(source(cdsBill));
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    addColumn(cxGrid1DBTableView1, QStringLiteral("房号"), "fw_code", 70);
    addColumn(cxGrid1DBTableView1, QStringLiteral("客户名称"), "zkhname", 80);
    addColumn(cxGrid1DBTableView1, QStringLiteral("合同开始日期"), "startdate", 90, true, "yyyy-MM-dd");
    addColumn(cxGrid1DBTableView1, QStringLiteral("合同结束日期"), "enddate", 90, true, "yyyy-MM-dd");
    // The captions start with WaterItemName and PowerItemName, so they use the account's own names
    // for the two meters.
    addColumn(cxGrid1DBTableView1, WaterItemName + QStringLiteral("初始刻度"), "ls", 80, !noUtilities);
    addColumn(cxGrid1DBTableView1, PowerItemName + QStringLiteral("初始刻度"), "df", 80, !noUtilities);
    addColumn(cxGrid1DBTableView1, QStringLiteral("结算时间"), "jfdate", 60);
    // Counts the rows under column 0, the room code.
    cxGrid1DBTableView1->addSummary({0, tv::widgets::SummaryKind::Count, QStringLiteral("房间数：")});
    // The tenancies list takes the larger share: its columns all show at 1366 wide.
    middle->addWidget(cxGrid1DBTableView1, 5);

    // The panels: captions left, data-aware texts right.
    auto panel = [this](QGroupBox*& box, const char* name, const QString& caption) {
        box = new QGroupBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        auto* grid = new QGridLayout(box);
        // Close rows: the window fits a 1366×768 screen with its lists in view.
        grid->setVerticalSpacing(1);
        return grid;
    };
    // Puts a caption and a DBText bound to `field` in grid row `row` at logical column `column`,
    // which means grid columns 2·column and 2·column+1. It returns both widgets so callers can
    // keep them.
    auto text = [](QGroupBox* box, QGridLayout* grid, int row, int column, const QString& caption,
                   tv::widgets::DataSource* src, const char* field) {
        auto* label = new QLabel(caption, box);
        auto* value = new tv::widgets::DBText(box);
        value->setObjectName(QStringLiteral("txt_") + QString::fromLatin1(field));
        value->setDataSource(src);
        value->setDataField(QString::fromLatin1(field));
        grid->addWidget(label, row, column * 2);
        grid->addWidget(value, row, column * 2 + 1);
        return std::make_pair(label, value);
    };
    auto* details = new QVBoxLayout;
    QGridLayout* fw = panel(GroupBox_fw, "GroupBox_fw", QStringLiteral("房屋基础信息"));
    text(GroupBox_fw, fw, 0, 0, QStringLiteral("楼栋号："), source(cdsFw), "expand7");
    text(GroupBox_fw, fw, 0, 1, QStringLiteral("房号："), source(cdsFw), "code");
    {
        auto* label = new QLabel(QStringLiteral("房屋类型："), GroupBox_fw);
        // Not bound to a field: ShowDetails writes the house type's name into it from DM->cdsHx.
        txt_fwlx = new tv::widgets::DBText(GroupBox_fw);
        txt_fwlx->setObjectName(QStringLiteral("txt_fwlx"));
        fw->addWidget(label, 1, 0);
        fw->addWidget(txt_fwlx, 1, 1);
    }
    text(GroupBox_fw, fw, 1, 1, QStringLiteral("电表编号："), source(cdsFw), "zdb");
    text(GroupBox_fw, fw, 2, 0, QStringLiteral("每月租金："), source(cdsFw), "myzj");
    text(GroupBox_fw, fw, 2, 1, QStringLiteral("租金有效期："), source(cdsFw), "zjyxq");
    text(GroupBox_fw, fw, 3, 0, QStringLiteral("详细说明："), source(cdsFw), "expand20");
    details->addWidget(GroupBox_fw);

    QGridLayout* fy = panel(GroupBox_fy, "GroupBox_fy", QStringLiteral("每月费用及水电单价"));
    const QStringList feeNames{FeeName0, FeeName01, FeeName1, FeeName2, FeeName3, FeeName4, FeeName5, FeeName6};
    const char* houseFees[] = {"expand13", "expand14", "field1", "field2", "field3", "field4", "field5", "field6"};
    // Eight fees in two columns. Fee i goes to row i / 2 and column i % 2, so fee 5 is on row 2,
    // right. Rows 0–3 hold the fees and row 4 the water and power prices.
    for (int i = 0; i < 8; ++i)
        text(GroupBox_fy, fy, i / 2, i % 2, colon(feeNames[i]), source(cdsFw), houseFees[i]);
    auto water = text(GroupBox_fy, fy, 4, 0, WaterItemName + QStringLiteral("单价："), source(cdsFw), "z2");
    auto power = text(GroupBox_fy, fy, 4, 1, PowerItemName + QStringLiteral("单价："), source(cdsFw), "z3");
    lab_sf = water.first;
    txt_z2 = water.second;
    lab_df = power.first;
    txt_z3 = power.second;
    if (noUtilities) {
        for (QWidget* w : std::initializer_list<QWidget*>{lab_sf, txt_z2, lab_df, txt_z3})
            w->setVisible(false);
        GroupBox_fy->setFixedHeight(150);
    }
    details->addWidget(GroupBox_fy);

    QGridLayout* dz = panel(GroupBox_dz, "GroupBox_dz", QStringLiteral("租金递增情况"));
    // Six rent increases, one per row. The check box sits in grid column 0, its date (dzrqN) in
    // logical column 1 and its rent (dzzjN) in logical column 2, which are grid columns 2–5.
    for (int i = 1; i <= 6; ++i) {
        const QByteArray n = QByteArray::number(i);
        auto* on = new tv::widgets::DBCheckBox(GroupBox_dz);
        on->setObjectName(QStringLiteral("chk_is_dz") + QString::number(i));
        on->setText(QStringLiteral("第%1次递增").arg(i));
        // The field is_dzN holds "1" for checked and "0" for unchecked.
        on->setValueChecked(QStringLiteral("1"));
        on->setValueUnchecked(QStringLiteral("0"));
        on->setDataSource(source(cdsFw));
        on->setDataField(QStringLiteral("is_dz") + QString::number(i));
        // Shown, never changed here: the query writes nothing.
        on->link().setReadOnly(true);
        on->setEnabled(false);
        dz->addWidget(on, i - 1, 0);
        text(GroupBox_dz, dz, i - 1, 1, QStringLiteral("日期："), source(cdsFw), QByteArray("dzrq" + n).constData());
        text(GroupBox_dz, dz, i - 1, 2, QStringLiteral("租金："), source(cdsFw), QByteArray("dzzj" + n).constData());
    }
    details->addWidget(GroupBox_dz);
    middle->addLayout(details, 3);

    auto* right = new QVBoxLayout;
    QGridLayout* kh = panel(GroupBox_kh, "GroupBox_kh", QStringLiteral("客户资料"));
    text(GroupBox_kh, kh, 0, 0, QStringLiteral("客户名称："), source(cdsClient), "name");
    text(GroupBox_kh, kh, 1, 0, QStringLiteral("身份证号："), source(cdsClient), "expand2");
    text(GroupBox_kh, kh, 2, 0, QStringLiteral("联系电话："), source(cdsClient), "expand4");
    text(GroupBox_kh, kh, 3, 0, QStringLiteral("籍贯地址："), source(cdsClient), "expand3");
    text(GroupBox_kh, kh, 4, 0, QStringLiteral("客户名称1："), source(cdsClient), "list");
    text(GroupBox_kh, kh, 5, 0, QStringLiteral("客户名称2："), source(cdsClient), "lc");
    Image_tp2 = new QLabel(GroupBox_kh);
    Image_tp2->setObjectName(QStringLiteral("Image_tp2"));
    Image_tp2->setFixedSize(102, 126);
    Image_tp2->setScaledContents(true);
    // The photo spans the six client rows in column 2; ShowDetails fills it from tp2.
    kh->addWidget(Image_tp2, 0, 2, 6, 1);
    right->addWidget(GroupBox_kh);

    QGridLayout* rz = panel(GroupBox_rz, "GroupBox_rz", QStringLiteral("入住缴费信息"));
    int row = 0;
    // The deposits under the names the account gave them.
    text(GroupBox_rz, rz, row, 0, (DepositName1.isEmpty() ? QStringLiteral("房屋押金") : DepositName1) + QStringLiteral("："),
         source(cdsBill), "yj1");
    text(GroupBox_rz, rz, row++, 1, (DepositName2.isEmpty() ? QStringLiteral("门卡押金") : DepositName2) + QStringLiteral("："),
         source(cdsBill), "yj2");
    // The same eight fee captions as the house panel, read from the tenancy's own fields. row + i
    // / 2 puts them in rows 1–4 under the deposits, which is why row then moves on by 4.
    const char* tenancyFees[] = {"rzds", "rzqt", "field1", "field2", "field3", "field4", "field5", "field6"};
    for (int i = 0; i < 8; ++i)
        text(GroupBox_rz, rz, row + i / 2, i % 2, colon(feeNames[i]), source(cdsBill), tenancyFees[i]);
    row += 4;
    // Rows 5 and 6 hold rent and amount due, then date and remark.
    text(GroupBox_rz, rz, row, 0, QStringLiteral("入住租金："), source(cdsBill), "yjfy");
    text(GroupBox_rz, rz, row++, 1, QStringLiteral("应收金额："), source(cdsBill), "ysje");
    text(GroupBox_rz, rz, row, 0, QStringLiteral("收费日期："), source(cdsBill), "kdrq");
    text(GroupBox_rz, rz, row++, 1, QStringLiteral("备注："), source(cdsBill), "memo");
    right->addWidget(GroupBox_rz);
    middle->addLayout(right, 3);
    top->addLayout(middle, 3);

    top->addWidget(new QLabel(QStringLiteral("历史收租情况"), this));
    cxGrid2DBTableView1 = new tv::widgets::GridView(this);
    cxGrid2DBTableView1->setObjectName(QStringLiteral("cxGrid2DBTableView1"));
    cxGrid2DBTableView1->setDataSource(source(cdsCb));
    auto* g = cxGrid2DBTableView1;
    addColumn(g, QStringLiteral("收租开始日期"), "cb_update", 90, true, "yyyy-MM-dd");
    addColumn(g, QStringLiteral("收租结束日期"), "zjyxq", 90, true, "yyyy-MM-dd");
    addColumn(g, QStringLiteral("应收金额"), "ysje", 70);
    addColumn(g, QStringLiteral("房屋租金"), "fwzj", 70);
    const bool u = !noUtilities;
    addColumn(g, WaterItemName + QStringLiteral("前刻度"), "upls", 70, u);
    addColumn(g, WaterItemName + QStringLiteral("现刻度"), "ls", 70, u);
    addColumn(g, WaterItemName + QStringLiteral("用量"), "lsyl", 60, u);
    addColumn(g, WaterItemName + QStringLiteral("费用"), "lsfy", 60, u);
    addColumn(g, PowerItemName + QStringLiteral("前刻度"), "upydl", 70, u);
    addColumn(g, PowerItemName + QStringLiteral("现刻度"), "df", 70, u);
    addColumn(g, PowerItemName + QStringLiteral("用量"), "ydl", 60, u);
    addColumn(g, PowerItemName + QStringLiteral("费用"), "ydfy", 60, u);
    const char* billFees[] = {"dsf", "swf", "field1", "field2", "field3", "field4", "field5", "field6"};
    for (int i = 0; i < 8; ++i)
        addColumn(g, feeNames[i], billFees[i], 60);
    addColumn(g, QStringLiteral("收费日期"), "cldate", 90, true, "yyyy-MM-dd");
    // Sums column 2, 应收金额, shown with two decimals.
    g->addSummary({2, tv::widgets::SummaryKind::Sum, QStringLiteral("0.00")});
    top->addWidget(g, 2);

    connect(BitBtn22, &QPushButton::clicked, this, &TfrmClient1::BitBtn22Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmClient1::BitBtn2Click);
    // The clicked row is the current row of cdsBill, whose ids ShowDetails reads.
    connect(cxGrid1DBTableView1, &QAbstractItemView::clicked, this, [this] {
        try {
            ShowDetails();
        } catch (const std::exception&) {
            // The panels keep what they showed.
        }
    });
    tv::core::KeepGridLayout(this, cxGrid1DBTableView1);
    tv::core::KeepGridLayout(this, cxGrid2DBTableView1);
}

TfrmClient1::~TfrmClient1()
{
    // Puts FunctionCode back to PrevFunctionCode when the dialog is destroyed.
    FunctionCode = PrevFunctionCode;
}

void TfrmClient1::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only a show the program asks for builds the links and runs the query. A show the window
    // system sends, such as a restore from minimised, does not.
    if (!e->spontaneous())
        FormShow();
}

void TfrmClient1::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // The bar's width has changed, so the links may wrap onto different rows.
    layoutLinks();
}

void TfrmClient1::FormShow()
{
    buildLinks();
    // Runs the room/name query with whatever the two boxes hold, which is empty at first. The
    // first tenancy's details then show without a click.
    BitBtn22Click();
    if (!cdsBill->IsEmpty()) {
        cdsBill->First();
        ShowDetails();
    }
}

void TfrmClient1::buildLinks()
{
    // Deletes the labels from an earlier showing, so a second FormShow does not stack new links on
    // top of old ones.
    qDeleteAll(linkLabels_);
    linkLabels_.clear();
    // links_ and accounts run in parallel. Index 0 is 全部楼栋 with an empty account, followed by one
    // entry per building row of cdsLd.
    links_ = QStringList{tv::records::AllBuildingsLink};
    QStringList accounts{QString()};
    OpenSql(tv::records::BuildingNumbersSql(), cdsLd);
    // The head office reads every account's buildings: each link names its
    // account ("01（帐套）"), as the other forms' building labels do.
    const bool named = ZtAndClause.isEmpty();
    for (cdsLd->First(); !cdsLd->Eof(); cdsLd->Next()) {
        links_ << cdsLd->FieldByName(QStringLiteral("expand4")).AsString();
        // Outside the head office the account stays empty, so TenancyBuildingSql uses the
        // session's account.
        accounts << (named ? cdsLd->FieldByName(QStringLiteral("ztname")).AsString().trimmed() : QString());
    }
    for (int i = 0; i < links_.size(); ++i) {
        auto* link = new QLabel(Panel_ld);
        link->setObjectName(QStringLiteral("lab_ld%1").arg(i));
        const QString& account = accounts.at(i);
        link->setText(tv::core::WithAccount(links_[i], account));
        QFont f = link->font();
        f.setPixelSize(12);
        f.setUnderline(true);
        link->setFont(f);
        link->setStyleSheet(QStringLiteral("color: blue;"));
        link->setCursor(Qt::PointingHandCursor);
        // Sizes the label to its text, so layoutLinks reads its real width.
        link->adjustSize();
        // The dialog filters this label's events; see eventFilter.
        link->installEventFilter(this);
        const QString building = links_[i];
        // A click on the label runs its building filter.
        link->setProperty("building", building);
        link->setProperty("account", account);
        // A child created after its parent is already shown needs show() to appear.
        link->show();
        linkLabels_ << link;
    }
    layoutLinks();
}

void TfrmClient1::layoutLinks()
{
    std::vector<int> widths;
    for (QLabel* l : linkLabels_)
        widths.push_back(l->width());
    // Positions for the bar's current width, one per label and in the same order.
    const auto pos = tv::records::LayoutBuildingLinks(widths, Panel_ld->width());
    for (int i = 0; i < linkLabels_.size(); ++i)
        linkLabels_[i]->move(pos[size_t(i)]);
    // The bar grows to the last row's top plus its 19-pixel height. With three rows the last top
    // is 39, so the bar is at least 58 high.
    if (!pos.empty())
        Panel_ld->setMinimumHeight(pos.back().y() + 19);
}

bool TfrmClient1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // Only a release on one of the link labels counts; any other object or event goes on to
        // QDialog.
        if (auto* l = qobject_cast<QLabel*>(watched); l && linkLabels_.contains(l)) {
            LinkClick(l->property("building").toString(), l->property("account").toString());
            // Returning true consumes the release, so the label does nothing further with it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmClient1::LinkClick(const QString& building, const QString& account)
{
    // Opens the tenancies of that building in that account; 全部楼栋 ignores the account.
    OpenSql(tv::records::TenancyBuildingSql(building, account), cdsBill);
}

void TfrmClient1::BitBtn22Click()
{
    // Current tenancies whose room code and name contain the two boxes' text; empty boxes match
    // every one.
    OpenSql(tv::records::TenancyQuerySql(edtCheck->text(), Edit2->text()), cdsBill);
}

void TfrmClient1::BitBtn2Click()
{
    OpenSql(tv::records::TenancyAllSql(), cdsBill);
}

void TfrmClient1::ShowDetails()
{
    // When no tenancy is chosen, the panels keep what they showed.
    if (!cdsBill->Active() || cdsBill->IsEmpty())
        return;
    // fw_id and kh_id link the tenancy to its house and its client; the house id also selects its
    // bills.
    const qint64 house = cdsBill->FieldByName(QStringLiteral("fw_id")).AsInteger();
    const qint64 client = cdsBill->FieldByName(QStringLiteral("kh_id")).AsInteger();
    OpenSql(tv::records::TenancyHouseSql(house), cdsFw);
    OpenSql(tv::records::TenancyClientSql(client), cdsClient);
    OpenSql(tv::records::TenancyBillsSql(house), cdsCb);
    // The house type's name from the account's types.
    QString typeName;
    // The type name is looked up only when the house was found and the data module's type list is
    // open; otherwise txt_fwlx is cleared.
    if (!cdsFw->IsEmpty() && DM->cdsHx->Active()) {
        const qint64 type = cdsFw->FieldByName(QStringLiteral("expand8")).AsInteger();
        for (int r = 0; r < DM->cdsHx->RecordCount(); ++r) {
            const int idCol = DM->cdsHx->FieldIndex(QStringLiteral("id"));
            const int codeCol = DM->cdsHx->FieldIndex(QStringLiteral("code"));
            // Compared as an int against expand8. Every row is scanned and the last match wins, so
            // a repeated id shows the later code.
            if (idCol >= 0 && codeCol >= 0 && DM->cdsHx->cellValue(r, idCol).toInt() == type)
                typeName = DM->cdsHx->cellText(r, codeCol);
        }
    }
    txt_fwlx->setText(typeName);
    QPixmap photo;
    // A missing client row, or bytes that are not an image, leave photo null, which clears the
    // label.
    if (!cdsClient->IsEmpty())
        photo.loadFromData(cdsClient->FieldByName(QStringLiteral("tp2")).AsValue().toBytes());
    if (photo.isNull())
        Image_tp2->clear();
    else
        Image_tp2->setPixmap(photo);
}
