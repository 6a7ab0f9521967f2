/*
 * Builds the 基本设置 dialog, which edits settings kept in two places: numeric fields of the data
 * module's cs row, bound through dsCs, and per-workstation strings in fields.ini and login.ini in
 * the program folder. The constructor lays out five tab pages, reads the ini values into the plain
 * edits and keeps them in shownSettings_. FormShow puts the cs row into edit and records its texts
 * in shownRow_. 确定 checks every number, writes the ini files, then sends the row; after a save it
 * tells the operator to restart, asks the program to end and closes. SomethingTyped adds a
 * comparison with shownSettings_ to the edit cycle's own check.
 */
#include "core/uSystem2.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/Session.h"
#include "core/UnitOfWork.h"

#include "classlib/csAllClass.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QValidator>
#include <QVBoxLayout>

using tv::widgets::DBEdit;
using tv::widgets::DBSpinEdit;

namespace {
// Both files are read and written under the program folder passed in, fields.ini in section Ffield
// and login.ini in section login1.
const QString kFieldsIni = QStringLiteral("fields.ini");
const QString kLoginIni = QStringLiteral("login.ini");
const QString kFieldsSection = QStringLiteral("Ffield");
const QString kLoginSection = QStringLiteral("login1");

// The row's values as text, field by field (a number typed again as it was
// compares equal).
QStringList rowTexts(tv::data::ClientDataSet& ds)
{
    // Field texts in field order, so index i matches Fields(i); rereadKeepingTyped relies on this
    // when it compares two snapshots.
    QStringList out;
    for (int i = 0; i < ds.FieldCount(); ++i)
        out << ds.Fields(i).AsString();
    return out;
}

// At most 8 bytes in the Chinese code page: four Chinese characters.
class GbkLengthValidator : public QValidator {
public:
    // maxBytes is compared with gbkLength of the whole text; the name edits use 8.
    GbkLengthValidator(int maxBytes, QObject* parent) : QValidator(parent), max_(maxBytes) {}
    State validate(QString& input, int&) const override
    {
        // Over the limit is Invalid, not Intermediate, so a keystroke that would pass it is
        // refused outright.
        return tv::text::gbkLength(input) <= max_ ? Acceptable : Invalid;
    }

private:
    int max_;
};
} // namespace

namespace tv::core {

// The key order is the order of WorkstationSettings::fields: the thirteen edits of fieldEdits()
// take the first thirteen keys and db_dk, the fourteenth, goes to the port box. A new key must be
// added in both places, in the same position.
const QStringList& BasicSettingsFieldKeys()
{
    // Built once, on the first call.
    static const QStringList keys{
        QStringLiteral("field0"), QStringLiteral("field01"), QStringLiteral("field1"), QStringLiteral("field2"),
        QStringLiteral("field3"), QStringLiteral("field4"),  QStringLiteral("field5"), QStringLiteral("field6"),
        QStringLiteral("yjname1"), QStringLiteral("yjname2"), QStringLiteral("dx_bm"), QStringLiteral("dx_zh"),
        QStringLiteral("dx_mm"), QStringLiteral("db_dk")};
    return keys;
}

WorkstationSettings ReadWorkstationSettings(const QString& programDir)
{
    WorkstationSettings s;
    TclassFileBase* files = GetAllClass()->FilePart.get();
    // Yields one entry per key, in key order.
    for (const QString& key : BasicSettingsFieldKeys())
        s.fields << files->ReadIniString(programDir + kFieldsIni, kFieldsSection, key);
    // Only the exact text 1 means no utility charging; any other text reads as charging.
    s.noUtilityCharging = files->ReadIniString(programDir + kLoginIni, kLoginSection, QStringLiteral("w_sd"))
                          == QStringLiteral("1");
    return s;
}

bool WriteWorkstationSettings(const QString& programDir, const WorkstationSettings& s)
{
    TclassFileBase* files = GetAllClass()->FilePart.get();
    bool ok = true;
    const QString fields = programDir + kFieldsIni;
    // Checked before writing, so the permission step below touches only a file this call created.
    const bool existed = QFileInfo::exists(fields);
    const QStringList& keys = BasicSettingsFieldKeys();
    for (int i = 0; i < keys.size(); ++i)
        ok = files->WriteIniString(fields, kFieldsSection, keys[i], s.fields.value(i).trimmed()) && ok;
    // The file keeps the mode it has: the other operators of the program
    // folder read it too. A new one holds the SMS gateway password as typed:
    // readable by the office's group, by no one else.
    if (!existed && QFileInfo::exists(fields))
        QFile::setPermissions(fields, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    // login.ini gets the flag as 1 or 0 whatever the fields writes returned.
    ok = files->WriteIniString(programDir + kLoginIni, kLoginSection, QStringLiteral("w_sd"),
                               s.noUtilityCharging ? QStringLiteral("1") : QStringLiteral("0"))
         && ok;
    return ok;
}

} // namespace tv::core

TfrmSystem2::TfrmSystem2(QWidget* parent)
    : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmSystem2"));
    setWindowTitle(QStringLiteral("基本设置"));
    // Without a data module the source and the edit cycle get no dataset, and the dialog is still
    // built.
    dsCs = new tv::widgets::DataSource(DM ? DM->cdsCs : nullptr, this);
    dsCs->setObjectName(QStringLiteral("dsCs"));
    editsDataSet(DM ? DM->cdsCs : nullptr);

    auto* column = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    column->addWidget(PageControl1);

    // Tabs are appended in call order, so index 0 is 基础信息, the page FormShow selects.
    auto page = [this](const char* name, const char* caption) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        PageControl1->addTab(w, QString::fromUtf8(caption));
        return w;
    };
    // A data-aware edit bound to the named cs field; the filter installed here gives it the Enter
    // rule.
    auto dbEdit = [this](QWidget* parent, const char* name, const char* field) {
        auto* e = new DBEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataSource(dsCs);
        e->setDataField(QString::fromLatin1(field));
        e->installEventFilter(this);
        return e;
    };
    auto label = [](QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); };

    // 基础信息
    QWidget* basic = page("TabSheet1", "基础信息");
    auto* g = new QGridLayout(basic);
    RzSpinEdit3 = new DBSpinEdit(basic);
    RzSpinEdit3->setObjectName(QStringLiteral("RzSpinEdit3"));
    RzSpinEdit3->setDataSource(dsCs);
    RzSpinEdit3->setDataField(QStringLiteral("mrjz"));
    // The range matches the labels below: -1 settles on the check-in day, 0 at month end, 1 to 28
    // on that day of the month.
    RzSpinEdit3->setRange(-1, 28);
    RzSpinEdit3->installEventFilter(this);
    g->addWidget(label(basic, "默认每月结算时间："), 0, 0);
    g->addWidget(RzSpinEdit3, 0, 1);
    g->addWidget(label(basic, "（号）"), 0, 2);
    g->addWidget(label(basic, "（为-1表示什么时候入住就什么时候结算收费，为零则表示月底"), 1, 0, 1, 4);
    g->addWidget(label(basic, "结算费用， 输入结算时间范围是0－28号）"), 2, 0, 1, 4);
    RzDBEdit7 = dbEdit(basic, "RzDBEdit7", "rs");
    g->addWidget(label(basic, "默认结算提前天数："), 3, 0);
    g->addWidget(RzDBEdit7, 3, 1);
    g->addWidget(label(basic, "（天）"), 3, 2);
    RzDBEdit8 = dbEdit(basic, "RzDBEdit8", "mq");
    g->addWidget(label(basic, "合同到期提前天数："), 4, 0);
    g->addWidget(RzDBEdit8, 4, 1);
    g->addWidget(label(basic, "（天）"), 4, 2);
    edt_yxz = dbEdit(basic, "edt_yxz", "ls3");
    g->addWidget(label(basic, "月闲置报警："), 5, 0);
    g->addWidget(edt_yxz, 5, 1);
    g->addWidget(label(basic, "（％）"), 5, 2);
    g->addWidget(label(basic, "闲置天数×面积/当月总天数/总面积"), 5, 3);
    edt_nxz = dbEdit(basic, "edt_nxz", "ls");
    g->addWidget(label(basic, "年闲置报警："), 6, 0);
    g->addWidget(edt_nxz, 6, 1);
    g->addWidget(label(basic, "（％）"), 6, 2);
    g->addWidget(label(basic, "[闲置报警率=闲置天数/365天]"), 6, 3);
    // Not bound to cs: its state goes to login.ini as w_sd through typedSettings.
    CheckBox1 = new QCheckBox(QStringLiteral("不收水电费"), basic);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    CheckBox1->installEventFilter(this);
    g->addWidget(CheckBox1, 7, 0, 1, 2);
    g->setRowStretch(8, 1);

    // 费用参数
    QWidget* fees = page("TabSheet2", "费用参数");
    auto* feeColumn = new QVBoxLayout(fees);
    auto nameEdit = [this](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        // Every deposit and fee name is held to the same 8-byte limit.
        e->setValidator(new GbkLengthValidator(8, e));
        e->installEventFilter(this);
        return e;
    };
    auto* deposits = new QGroupBox(QStringLiteral("房屋信息押金名称（最多输入2个中文字）"), fees);
    auto* dg = new QGridLayout(deposits);
    edt_yj1 = nameEdit(deposits, "edt_yj1");
    edt_yj2 = nameEdit(deposits, "edt_yj2");
    dg->addWidget(label(deposits, "押金名称一："), 0, 0);
    dg->addWidget(edt_yj1, 0, 1);
    dg->addWidget(label(deposits, "押金名称二："), 0, 2);
    dg->addWidget(edt_yj2, 0, 3);
    feeColumn->addWidget(deposits);
    auto* feeBox = new QGroupBox(QStringLiteral("房屋信息四项费用名称（最多输入4个中文字）"), fees);
    auto* fg = new QGridLayout(feeBox);
    const struct {
        QLineEdit** member;
        const char* name;
        const char* caption;
    } feeEdits[] = {
        {&Edit5, "Edit5", "费用一名称："},   {&Edit6, "Edit6", "费用二名称："},
        {&Edit7, "Edit7", "费用三名称："},   {&Edit8, "Edit8", "费用四名称："},
        {&Edit14, "Edit14", "费用五名称："}, {&Edit13, "Edit13", "费用六名称："},
        {&Edit11, "Edit11", "费用七名称："}, {&Edit12, "Edit12", "费用八名称："},
    };
    int i = 0;
    // Two names per grid row: i/2 is the row and (i%2)*2 the label column, so Edit14 at i=4 sits
    // in row 2, columns 0 and 1.
    for (const auto& f : feeEdits) {
        *f.member = nameEdit(feeBox, f.name);
        fg->addWidget(label(feeBox, f.caption), i / 2, (i % 2) * 2);
        fg->addWidget(*f.member, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    feeColumn->addWidget(feeBox);
    feeColumn->addStretch(1);

    // 短信设置
    QWidget* sms = page("TabSheet3", "短信设置");
    auto* sg = new QGridLayout(sms);
    auto plainEdit = [this](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->installEventFilter(this);
        return e;
    };
    edtdx_bm = plainEdit(sms, "edtdx_bm");
    edtdx_zh = plainEdit(sms, "edtdx_zh");
    edtdx_mm = plainEdit(sms, "edtdx_mm");
    edtdx_mm->setEchoMode(QLineEdit::Password); // a secret is not shown on screen
    sg->addWidget(label(sms, "企业编号："), 0, 0);
    sg->addWidget(edtdx_bm, 0, 1);
    sg->addWidget(label(sms, "短信帐号："), 1, 0);
    sg->addWidget(edtdx_zh, 1, 1);
    sg->addWidget(label(sms, "密    码："), 2, 0);
    sg->addWidget(edtdx_mm, 2, 1);
    sg->setRowStretch(3, 1);

    // 未开门设置
    QWidget* closed = page("TabSheet4", "未开门设置");
    auto* cg = new QGridLayout(closed);
    RzDBEdit3 = dbEdit(closed, "RzDBEdit3", "rs3");
    cg->addWidget(label(closed, "未开门报警："), 0, 0);
    cg->addWidget(RzDBEdit3, 0, 1);
    cg->addWidget(label(closed, "（％）"), 0, 2);
    cg->setRowStretch(1, 1);

    // 智能电表
    QWidget* meter = page("TabSheet5", "智能电表");
    auto* mg = new QGridLayout(meter);
    cmb_dk = new QComboBox(meter);
    cmb_dk->setObjectName(QStringLiteral("cmb_dk"));
    cmb_dk->setEditable(true);
    // Lists COM1 to COM7; the box is editable, so any other port text can be typed, and its
    // current text is what gets saved.
    for (int n = 1; n <= 7; ++n)
        cmb_dk->addItem(QStringLiteral("COM%1").arg(n));
    cmb_dk->installEventFilter(this);
    mg->addWidget(label(meter, "通讯端口："), 0, 0);
    mg->addWidget(cmb_dk, 0, 1);
    mg->setRowStretch(1, 1);

    // Hidden and disabled: it only lets btnOkClick see whether the row's clientflag is empty.
    edtClientFlag = dbEdit(this, "edtClientFlag", "clientflag");
    edtClientFlag->hide();
    edtClientFlag->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    buttons->addWidget(btnOk);
    column->addLayout(buttons);

    // Each number edit is checked as the focus leaves it, and watchExit gets edtlsExit's result
    // for that edit.
    for (DBEdit* e : numberEdits())
        watchExit(e, [this, e] { return edtlsExit(e); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });

    // FormCreate: the workstation values; the cs fields show themselves.
    const tv::core::WorkstationSettings s = tv::core::ReadWorkstationSettings(ProgramDir);
    const QList<QLineEdit*> edits = fieldEdits();
    for (int k = 0; k < edits.size(); ++k)
        edits[k]->setText(s.fields.value(k));
    // The fourteenth stored value, db_dk, goes to the port box.
    cmb_dk->setEditText(s.fields.value(edits.size()));
    CheckBox1->setChecked(s.noUtilityCharging);
    // The baseline for SomethingTyped, taken after every control is filled so the loaded values
    // count as unchanged.
    shownSettings_ = typedSettings();
}

// Also hands the session back the function code that was active before this dialog.
TfrmSystem2::~TfrmSystem2()
{
    // What was typed into the cs row and not applied goes with the edit cycle.
    FunctionCode = PrevFunctionCode;
}

QList<DBEdit*> TfrmSystem2::numberEdits() const
{
    // btnOkClick checks these in this order, so the first bad field found is the earliest one
    // listed.
    return {RzDBEdit7, RzDBEdit8, edt_nxz, edt_yxz, RzDBEdit3};
}

QList<QLineEdit*> TfrmSystem2::fieldEdits() const
{
    // Must match BasicSettingsFieldKeys index for index.
    return {Edit5, Edit6, Edit7, Edit8, Edit14, Edit13, Edit11, Edit12, edt_yj1, edt_yj2, edtdx_bm, edtdx_zh, edtdx_mm};
}

tv::core::WorkstationSettings TfrmSystem2::typedSettings() const
{
    tv::core::WorkstationSettings s;
    for (QLineEdit* e : fieldEdits())
        s.fields << e->text();
    // The port box text goes last, as db_dk is last among the keys.
    s.fields << cmb_dk->currentText();
    s.noUtilityCharging = CheckBox1->isChecked();
    return s;
}

void TfrmSystem2::FormShow()
{
    PageControl1->setCurrentIndex(0);
    tv::data::ClientDataSet* cs = DM ? DM->cdsCs : nullptr;
    // Only an open, non-empty row in Browse state is recorded and put into edit; a row already in
    // edit keeps its earlier shownRow_.
    if (cs && cs->Active() && !cs->IsEmpty() && cs->State() == tv::data::DataSetState::Browse) {
        shownRow_ = rowTexts(*cs);
        cs->Edit();
    }
    setEditing(true);
}

// Rereads the cs row, then puts back only the fields the operator changed, that is, those whose
// text differs from shownRow_ at the same index. If only rs went from 3 to 5, the fresh row gets
// rs 5 and keeps every other value the server sent.
void TfrmSystem2::rereadKeepingTyped()
{
    tv::data::ClientDataSet* cs = DM->cdsCs;
    // Taken before CancelUpdates drops the pending edit.
    const QStringList typed = rowTexts(*cs);
    // What the operator typed goes onto the row as it stands: the fresh one,
    // or, when the read fails, the one shown (for 确定 again or closing).
    const auto putTyped = [&] {
        if (!cs->Active() || cs->IsEmpty())
            return;
        if (cs->State() == tv::data::DataSetState::Browse)
            cs->Edit();
        // Bounded by all three lengths, so a row with a different field count never indexes past
        // either list.
        for (int i = 0; i < cs->FieldCount() && i < typed.size() && i < shownRow_.size(); ++i)
            if (typed[i] != shownRow_[i])
                cs->Fields(i).setAsString(typed[i]);
    };
    // Pending changes are dropped first, so the read starts from the server's row rather than the
    // unsent one.
    cs->CancelUpdates();
    try {
        OpenSql(SettingsRowSql(), cs);
    } catch (...) {
        // When the read fails, the typed values go back onto whatever row remains, and the error
        // passes on to the caller.
        putTyped();
        throw;
    }
    // An empty result leaves no row to type onto, and shownRow_ keeps the old snapshot.
    if (cs->IsEmpty())
        return;
    const QStringList fresh = rowTexts(*cs);
    putTyped();
    // The fresh row becomes the new baseline, so a later refusal compares against what the server
    // sent this time.
    shownRow_ = fresh;
}

void TfrmSystem2::setEditing(bool on)
{
    // No edit buttons to switch: the dialog edits until it closes.
    editing_ = on;
    if (on)
        markEditStart();
}

// Changed if the edit cycle says so, or if any ini-backed value or the check box differs from the
// values read in the constructor.
bool TfrmSystem2::SomethingTyped() const
{
    if (EditCycleForm::SomethingTyped())
        return true;
    const tv::core::WorkstationSettings now = typedSettings();
    return now.fields != shownSettings_.fields || now.noUtilityCharging != shownSettings_.noUtilityCharging;
}

bool TfrmSystem2::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in a field moves on; only 确定 itself saves (and ends the client).
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Covers every widget that installed this filter except 确定, including the spin edit, the
        // check box and the port box.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched != btnOk) {
            focusNextChild();
            return true;
        }
    }
    return EditCycleForm::eventFilter(watched, event);
}

bool TfrmSystem2::edtlsExit(DBEdit* edit)
{
    // A cleared number becomes 0 on screen and, when the link can enter edit, in the bound field
    // too, so an empty field is saved as 0.
    if (edit->text().isEmpty()) {
        edit->setText(QStringLiteral("0"));
        if (edit->link().startEdit())
            edit->link().write([](tv::data::Field& f) { f.setAsString(QStringLiteral("0")); });
    }
    // Left for 确定 (the button has the focus already): the operator is told
    // here, and the edit cycle takes 确定 back to the field without saving.
    return edit->checkNumber();
}

void TfrmSystem2::btnOkClick()
{
    if (!DM)
        return;
    // A save that fails stays as typed, for 确定 again or closing.
    const bool saved = saveEditing(btnOk, [this] {
        // Every number is checked before anything is saved.
        for (DBEdit* e : numberEdits()) {
            // An empty field is set to 0 first, as it is when the focus leaves it.
            if (e->text().trimmed().isEmpty())
                edtlsExit(e);
            if (!IsNumeric(e->text().trimmed())) {
                // The first non-number has its page shown and takes the focus; returning false
                // saves nothing.
                PageControl1->setCurrentWidget(e->parentWidget());
                e->setFocus();
                return false;
            }
        }
        tv::data::ClientDataSet* cs = DM->cdsCs;
        if (cs->State() == tv::data::DataSetState::Browse)
            cs->Edit();
        // Each number's trimmed text goes into the field named by its edit's DataField, so spaces
        // typed around a number are not stored.
        for (DBEdit* e : numberEdits()) {
            const QString text = e->text().trimmed();
            cs->FieldByName(e->DataField()).setAsString(text);
        }
        // Only an empty client flag is given this fixed value; a flag already set is left as it
        // is.
        if (edtClientFlag->text().isEmpty())
            cs->FieldByName(QStringLiteral("clientflag")).setAsString(QStringLiteral("6666666666"));

        // A write that failed was shown already; nothing claims success then.
        if (!tv::core::WriteWorkstationSettings(ProgramDir, typedSettings()))
            return false;
        try {
            // The ini files were written before this send, so the workstation values are on disk
            // even when the row is refused.
            SendEditedRow(*cs, [cs] { cs->ApplyUpdates(-1); });
        } catch (const tv::data::DataSetError& e) {
            // A stale-data refusal rereads the row, keeping what was typed; the error is rethrown
            // in every case, so it still reaches saveEditing.
            if (e.text().contains(tv::core::StaleDataRefusal()))
                rereadKeepingTyped();
            throw;
        }
        return true;
    });
    if (!saved)
        return;
    // The message asks for a restart; RequestEnd asks the program to end and accept closes the
    // dialog.
    tv::core::Info(QStringLiteral("系统设置成功,请重新启动本系统!"));
    tv::core::RequestEnd();
    accept();
}
