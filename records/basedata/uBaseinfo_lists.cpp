// 基础资料, the plain lists (户型, 地址, 支类, 收类, 银行) and 操作员: their pages,
// and the bank menu (银行资金互转, 银行流水).
#include "records/basedata/uBaseinfo_parts.h"

using namespace baseinfo_parts;

// Fills the page that PageOfFunction gives for code. The page gets a grid with a record count
// under its first column and an input box holding one or two edits bound to the code's data
// source. A null label2 gives a one-field page, and field2 is then ignored. The edits are named
// RzDBEdit_<code> and RzDBEdit_<code>_2, and the first one is kept in firstEdits_ under the code.
void TfrmBaseinfo::buildSimplePage(int code, const char* label, const char* field, const char* label2,
                                   const char* field2)
{
    const KindPage* kind = PageOfFunction(code);
    QWidget* page = Pages[size_t(kind->pageIndex)];
    DataSource* src = sourceOf(code);
    auto* layout = new QVBoxLayout(page);
    Grid* g = makeGrid(code, page);
    countUnder(g, addColumn(g, label, field));
    if (label2)
        addColumn(g, label2, field2);
    layout->addWidget(g, 1);
    QGroupBox* box = makeBox(code, page);
    auto* form = new QFormLayout(box);
    auto* edit = bound<tv::widgets::DBEdit>(box, QStringLiteral("RzDBEdit_%1").arg(code).toLatin1().constData(), src,
                                            field);
    form->addRow(QString::fromUtf8(label) + QStringLiteral("："), edit);
    if (label2) {
        auto* edit2 = bound<tv::widgets::DBEdit>(box, QStringLiteral("RzDBEdit_%1_2").arg(code).toLatin1().constData(),
                                                 src, field2);
        form->addRow(QString::fromUtf8(label2) + QStringLiteral("："), edit2);
    }
    layout->addWidget(box);
    firstEdits_[code] = edit;

    // Page 305 gets its own menu, whose two actions open the bank transfer query and the bank
    // journal query; every other page's grid shares pmenu.
    if (code == 305) {
        pmenu_yh = new QMenu(this);
        pmenu_yh->setObjectName(QStringLiteral("pmenu_yh"));
        N_yhhz = pmenu_yh->addAction(QStringLiteral("银行互转查询"));
        N_yhls = pmenu_yh->addAction(QStringLiteral("银行流水查询"));
        connect(N_yhhz, &QAction::triggered, this, [this] { N_yhhzClick(); });
        connect(N_yhls, &QAction::triggered, this, [this] { N_yhlsClick(); });
        PopupMenuOn(g, pmenu_yh);
    } else {
        PopupMenuOn(g, pmenu);
    }
}

// Fills page 5 from source 35. The grid shows the operator, the right type and one check column
// per entry of OperatorRights. The input box holds the code edit, an unbound password edit and one
// bound check box per right, four to a row: right i goes to row 1 + i / 4, column i % 4, so right
// 5 lands in row 2, column 1.
void TfrmBaseinfo::buildOperatorPage()
{
    QWidget* page = Pages[5];
    DataSource* src = sourceOf(35);
    auto* layout = new QVBoxLayout(page);
    Grid* g = makeGrid(35, page);
    countUnder(g, addColumn(g, "操作员", "code"));
    addColumn(g, "权限类型", "tp");
    for (int i = 0; i < OperatorRightCount(); ++i)
        addCheck(g, OperatorRights()[i].caption, OperatorRights()[i].column);
    layout->addWidget(g, 1);
    PopupMenuOn(g, pmenu);

    QGroupBox* box = makeBox(35, page);
    auto* grid = new QGridLayout(box);
    auto* code = bound<tv::widgets::DBEdit>(box, "RzDBEdit_czy", src, "code");
    edt_pwd = new QLineEdit(box);
    edt_pwd->setObjectName(QStringLiteral("edt_pwd"));
    edt_pwd->setEchoMode(QLineEdit::Password);
    // textEdited fires only on the user's typing and not on setText, so loading a row's password
    // leaves pwdTouched_ as it was.
    connect(edt_pwd, &QLineEdit::textEdited, this, [this] { pwdTouched_ = true; });
    grid->addWidget(new QLabel(QStringLiteral("操作员："), box), 0, 0);
    grid->addWidget(code, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密码："), box), 0, 2);
    grid->addWidget(edt_pwd, 0, 3);
    for (int i = 0; i < OperatorRightCount(); ++i) {
        const OperatorRight& r = OperatorRights()[i];
        auto* check = bound<tv::widgets::DBCheckBox>(box, (QByteArray("chk_") + r.column).constData(), src, r.column);
        check->setText(QString::fromUtf8(r.caption));
        grid->addWidget(check, 1 + i / 4, i % 4);
    }
    layout->addWidget(box);
    firstEdits_[35] = code;
    // The password edit shows the current row's state whenever the row changes.
    if (src)
        connect(src, &DataSource::recordChanged, this, [this] {
            // While the operator is editing, the password edit keeps what was typed instead of
            // being reloaded from the row.
            if (!Editing())
                loadOperatorPassword();
        });
}

// --- banks

void TfrmBaseinfo::N_yhhzClick()
{
    // With no bank row current, nothing opens.
    if (DM->cdsSflx->Active() && !DM->cdsSflx->IsEmpty())
        openNamed("TfrmYh_hz1");
}

void TfrmBaseinfo::N_yhlsClick()
{
    // The right to view the journal is checked before anything is read or opened.
    if (!CanViewJournal) {
        tv::core::Info(QStringLiteral("你没有查看流水帐权力，不能进行操作！"));
        return;
    }
    // When there is no current bank row, both the name and the id stay empty.
    const QString bank = DM->cdsSflx->Active() && !DM->cdsSflx->IsEmpty() ? text(DM->cdsSflx, "code") : QString();
    // The bank by its id: names repeat from one account to the next.
    const QString bankId = DM->cdsSflx->Active() && !DM->cdsSflx->IsEmpty() ? text(DM->cdsSflx, "id") : QString();
    // A year back: 29 February goes to 28 February.
    const QDate start = today().addYears(-1);
    const QDateTime now = tv::system::Clock::now();
    openNamed("TfrmStat_mx", [&](QWidget* w) {
        // Each control is looked up by name, and any that the form lacks is skipped.
        if (auto* d = w->findChild<QDateTimeEdit*>(QStringLiteral("dtStart")))
            d->setDate(start);
        if (auto* d = w->findChild<QDateTimeEdit*>(QStringLiteral("dtEnd")))
            d->setDateTime(now);
        if (auto* c = w->findChild<QComboBox*>(QStringLiteral("ComboBox1"))) {
            // The bank is found by its id in the item data first, then by name. If neither
            // matches, an editable combo gets the name typed in, and any other combo is left as it
            // was.
            int at = bankId.isEmpty() ? -1 : c->findData(bankId);
            if (at < 0)
                at = c->findText(bank);
            if (at >= 0)
                c->setCurrentIndex(at);
            else if (c->isEditable())
                c->setEditText(bank);
        }
    });
}
