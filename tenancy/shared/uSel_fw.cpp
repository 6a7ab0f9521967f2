/*
 * House picker dialog: lists houses in cdsFw, lets the user narrow them by building label, house
 * code, tenant name or a full listing, and writes the chosen row into the Picked* globals before
 * accepting. Tenant name, contract start and fee type come from cdsStat1. FormCreate fills
 * cdsStat1 once in the constructor, and the grid reads it through lookups keyed by house id. The
 * first show loads the building labels, the full list and the code list for the match box, and
 * clears PickedHouseId. HousePickMode 1 limits the full and searched lists to let houses, and done
 * sets it back to 0 on every close.
 */
#include "tenancy/shared/uSel_fw.h"

#include "tenancy/shared/BuildingLabels.h"
#include "tenancy/shared/HouseChangeForms.h"
#include "tenancy/shared/HouseList.h"
#include "tenancy/shared/MatchList.h"

#include "core/DataModule.h"
#include "core/FormDataSet.h"
#include "core/DataModule_Search.h"
#include "core/Session.h"

#include "platform/data/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/GridView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

using tv::data::ClientDataSet;
using tv::widgets::GridColumn;
using namespace tv::tenancy;

namespace {
// Bundles a dataset with the field to match on and the field to show, for one grid column lookup;
// the tenancy columns below show how they pair.
std::shared_ptr<tv::widgets::LookupSource> lookup(ClientDataSet* ds, const char* key, const char* shown)
{
    auto l = std::make_shared<tv::widgets::LookupSource>();
    l->dataSet = ds;
    l->keyField = QString::fromLatin1(key);
    l->listField = QString::fromLatin1(shown);
    return l;
}
} // namespace

// Only the value 1 narrows the lists; 0 or any other value lists every house.
bool TfrmSel_fw::rentedOnly()
{
    return HousePickMode == 1;
}

TfrmSel_fw::TfrmSel_fw(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSel_fw"));
    setWindowTitle(QStringLiteral("房号选择窗体"));
    resize(900, 560);

    cdsFw = FormDataSet(this, "cdsFw", "dsPublic");
    cdsStat1 = FormDataSet(this, "cdsStat1", "dsPublic");
    cdsTree = FormDataSet(this, "cdsTree", "dsPublic");
    dsFw = new tv::widgets::DataSource(cdsFw, this);
    dsFw->setObjectName(QStringLiteral("dsFw"));

    auto* column = new QVBoxLayout(this);
    Panel_ld = new TBuildingLabels(this);
    column->addWidget(Panel_ld);
    connect(Panel_ld, &TBuildingLabels::labelClicked, this,
            [this](const QString& t) { guarded([&] { BuildingFilter(t); }); });

    auto* g = new tv::widgets::GridView(this);
    cxGridDBTableView1 = g;
    g->setObjectName(QStringLiteral("cxGridDBTableView1"));
    g->setDataSource(dsFw);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // Adds one column and returns its index, which is kept for the prepayment column so its style
    // can be set after all columns exist.
    auto col = [g](const QString& caption, const char* field, int width, bool visible = true,
                   std::shared_ptr<tv::widgets::LookupSource> source = {}, const QString& format = QString()) {
        GridColumn c;
        c.caption = caption;
        c.fieldName = QString::fromLatin1(field);
        c.width = width;
        c.visible = visible;
        c.lookup = std::move(source);
        c.displayFormat = format;
        return g->addColumn(c);
    };
    col(QStringLiteral("帐套名称"), "ztname", 80);
    col(QStringLiteral("管理处"), "expand30", 70, false);
    // Without DM the building column gets no lookup.
    col(QStringLiteral("楼栋号"), "expand7", 60, true, DM ? lookup(DM->cdsAdd, "expand4", "expand4") : nullptr);
    col(QStringLiteral("房号"), "code", 80);
    // These three columns all bind to the house id, and each shows a different field of the
    // cdsStat1 row whose fw_id equals it, so they depend on FormCreate having loaded cdsStat1.
    col(QStringLiteral("客户名称"), "id", 80, true, lookup(cdsStat1, "fw_id", "zkhname"));
    col(QStringLiteral("合同开始日期"), "id", 90, true, lookup(cdsStat1, "fw_id", "startdate"));
    col(QStringLiteral("收费类型"), "id", 70, false, lookup(cdsStat1, "fw_id", "jzlx"));
    col(QStringLiteral("租金有效期"), "zjyxq", 85, true, nullptr, QStringLiteral("yyyy-MM-dd"));
    const int advance = col(QStringLiteral("预付款"), "yskye", 70);
    // Built by hand because the col helper takes no editor kind; this column shows expand10 as a
    // checkbox.
    GridColumn let;
    let.caption = QStringLiteral("已入住");
    let.fieldName = QStringLiteral("expand10");
    let.width = 50;
    let.editor = tv::widgets::ColumnEditor::CheckBox;
    g->addColumn(let);
    column->addWidget(g, 1);
    connect(g, &tv::widgets::GridView::cellDoubleClicked, this,
            [this](int, int) { guarded([this] { btnSelectClick(); }); });
    if (DM)
        g->setColumnStyle(advance, DM->StyleYellow);

    auto* bottom = new QHBoxLayout;
    column->addLayout(bottom);
    GroupBox1 = new QGroupBox(QStringLiteral("快速定位"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* search = new QHBoxLayout(GroupBox1);
    search->addWidget(new QLabel(QStringLiteral("房号"), GroupBox1));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    search->addWidget(Edit1);
    search->addWidget(new QLabel(QStringLiteral("客户名称"), GroupBox1));
    Edit3 = new QLineEdit(GroupBox1);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    search->addWidget(Edit3);
    Label_sh = new QLabel(QStringLiteral("锁号"), GroupBox1);
    Label_sh->setObjectName(QStringLiteral("Label_sh"));
    Label_sh->hide();
    // Edit2 stays hidden, yet btnQueryClick still passes its text into the search.
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->hide();
    btnQuery = forms::Button(GroupBox1, "btnQuery", QStringLiteral("查询显示"));
    btnAll = forms::Button(GroupBox1, "btnAll", QStringLiteral("全部数据"));
    search->addWidget(btnQuery);
    search->addWidget(btnAll);
    bottom->addWidget(GroupBox1, 1);
    btnSelect = forms::Button(this, "btnSelect", QStringLiteral("选择"));
    btnBack = forms::Button(this, "btnBack", QStringLiteral("返回"));
    bottom->addWidget(btnSelect);
    bottom->addWidget(btnBack);
    ResultList_fh = MakeMatchList(this, "ResultList_fh", Edit1, &QListWidget::itemClicked);

    connect(btnQuery, &QPushButton::clicked, this, [this] { guarded([this] { btnQueryClick(); }); });
    connect(btnAll, &QPushButton::clicked, this, [this] { guarded([this] { btnAllClick(); }); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { guarded([this] { btnSelectClick(); }); });
    // Back rejects without touching the Picked* values; done still resets HousePickMode.
    connect(btnBack, &QPushButton::clicked, this, [this] { reject(); });
    connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit1Change(); });

    // Runs before the first show, so the tenancy lookups have data when FormShow fills the grid.
    guarded([this] { FormCreate(); });
}

void TfrmSel_fw::FormCreate()
{
    OpenSql(PickerTenanciesSql(), cdsStat1);
}

void TfrmSel_fw::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Later show events must not reload the lists or clear PickedHouseId again.
    if (shown_)
        return;
    shown_ = true;
    guarded([this] { FormShow(); });
}

void TfrmSel_fw::FormShow()
{
    OpenSql(BuildingLabelsSql(), cdsTree);
    Panel_ld->Build(*cdsTree);
    btnAllClick();
    // Cleared here so that closing without a choice hands back an empty id even if an earlier pick
    // left one.
    PickedHouseId.clear();
    // The returned list is owned here and freed on return; a null result leaves the match source
    // empty.
    std::unique_ptr<QStringList> codes(GetHouseCodeList());
    SourceList_fh = codes ? *codes : QStringList();
}

void TfrmSel_fw::btnAllClick()
{
    OpenSql(PickerHousesSql(rentedOnly()), cdsFw);
}

void TfrmSel_fw::btnQueryClick()
{
    ResultList_fh->hide();
    QStringList ids;
    // A client name is first turned into that tenant's house ids through DM->cdsPublic; with a
    // blank name ids stays empty and the search uses only the code boxes.
    if (!Edit3->text().trimmed().isEmpty()) {
        OpenSql(TenantHouseIdsSql(Edit3->text()), DM->cdsPublic);
        ids = HouseIdsOf(*DM->cdsPublic);
    }
    OpenSql(PickerSearchSql(rentedOnly(), Edit1->text(), ids, Edit2->text()), cdsFw);
}

void TfrmSel_fw::BuildingFilter(const QString& label)
{
    // A building lists all its houses, whatever the mode.
    OpenSql(PickerBuildingSql(label, Panel_ld->clickedAccount()), cdsFw);
}

void TfrmSel_fw::Edit1Change()
{
    // Runs only on typing (textEdited), not on a programmatic setText, and shows the entries of
    // SourceList_fh that contain the typed text.
    ShowMatches(ResultList_fh, Edit1, FilterLinesContaining(SourceList_fh, Edit1->text()));
}

void TfrmSel_fw::btnSelectClick()
{
    // With no open or non-empty list the click does nothing and the dialog stays open.
    if (!cdsFw->Active() || cdsFw->IsEmpty())
        return;
    // A missing field yields an empty string rather than an error.
    auto text = [this](const char* f) {
        tv::data::Field* field = cdsFw->FindField(QString::fromLatin1(f));
        return field ? field->AsString() : QString();
    };
    PickedHouseId = text("id");
    PickedCode = text("code");
    PickedInfo = text("expand30");
    PickedExpand6 = text("expand6");
    PickedMeterNo = text("zdb");
    PickedDxze = text("dxze");
    tv::data::Field* paid = cdsFw->FindField(QStringLiteral("zjyxq"));
    // A null date becomes an invalid QDateTime, which the opener can test with isValid.
    PickedPaidUntil = paid && !paid->IsNull() ? paid->AsDateTime() : QDateTime();
    tv::data::Field* advance = cdsFw->FindField(QStringLiteral("yskye"));
    // Formatted with up to 15 significant digits, so 1200.0 gives "1200" and 1500.25 gives
    // "1500.25"; a missing field gives "0".
    PickedYskye = QString::number(advance ? advance->AsFloat() : 0.0, 'g', 15);
    accept();
}

void TfrmSel_fw::done(int result)
{
    // Runs for accept and reject alike, so every opener that wants only let houses must set
    // HousePickMode to 1 before each opening.
    HousePickMode = 0;
    QDialog::done(result);
}
