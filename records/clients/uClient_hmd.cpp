/*
 * Builds the blacklist registration window on top of TfrmClientList, which supplies the query box,
 * name list and grid over the data module's set cdsHmd_my, and adds a bound entry form and the
 * add, save, cancel, delete and export buttons. 新增 appends a row stamped with a fresh id, today's
 * date and the session's account. 保存 first sends the own row by itself and only then writes the
 * same person to the shared blacklist under the row's account. flipControls moves the window
 * between browsing and editing, and the base calls it through showBrowsing.
 */
#include "records/clients/uClient_hmd.h"

#include "classlib/csAllClass.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/EditCycle.h"
#include "core/GridColumnChooser.h"
#include "core/Session.h"
#include "platform/system/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"
#include "records/clients/Blacklist.h"
#include "records/clients/ClientRecords.h"
#include "records/clients/ClientWindows.h"
#include "records/clients/FormKeys.h"
#include "records/shared/FormParts.h"
#include "records/shared/NameSearch.h"
#include "tenancy/shared/ListFormSupport.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using tv::data::DataSetState;

TfrmClient_hmd::TfrmClient_hmd(QWidget* parent)
    : TfrmClientList(DM->cdsHmd_my, "dsHmd_my", parent)
{
    setObjectName(QStringLiteral("frmClient_hmd"));
    setWindowTitle(QStringLiteral("黑名单登记"));
    resize(820, 560);
    // The base creates the set and its source. They are kept under these names because the edits
    // bound below read dsHmd_my, so it has to be set before them.
    cdsHmd_my = list_;
    dsHmd_my = source_;

    auto* top = new QVBoxLayout(this);
    addQueryBox(top);
    addNameList(top);
    addListAndBox(top, "黑名单资料输入框");
    // 登记时间 shows expand15, the field btnAddClick fills with today's date.
    tv::records::AddClientColumns(cxGrid1DBTableView1, {{"姓名", "name", 90},
                                                         {"身份证号", "sfzh", 160},
                                                         {"性别", "xb", 50},
                                                         {"籍贯", "jg", 120},
                                                         {"登记时间", "expand15", 100, true, true}});

    auto* form = new QFormLayout(RzGroupBox2);
    // Binds one edit to a field of dsHmd_my and adds it to the form with its caption. The caption
    // is given as UTF-8 bytes, so the Chinese text reaches the form intact.
    auto edit = [&](tv::widgets::DBEdit*& e, const char* name, const char* field, const char* caption) {
        e = tv::widgets::bound<tv::widgets::DBEdit>(RzGroupBox2, name, dsHmd_my, field);
        form->addRow(QString::fromUtf8(caption), e);
    };
    edit(edt_name, "edt_name", "name", "姓名");
    edit(edt_xb, "edt_xb", "xb", "性别");
    edit(edt_sfzh, "edt_sfzh", "sfzh", "身份证号");
    tv::widgets::FitIdNumber(edt_sfzh);
    edit(edt_jg, "edt_jg", "jg", "籍贯");
    edit(edt_csrq, "edt_csrq", "csrq", "出生日期");
    Memo1 = tv::widgets::bound<tv::widgets::DBMemo>(RzGroupBox2, "Memo1", dsHmd_my, "memo");
    form->addRow(QStringLiteral("详细说明"), Memo1);
    // The form starts disabled, like 保存 and 取消 below, while the query box, grid, 新增 and 删除 start
    // enabled. flipControls is handed all seven together, so the two groups have to start out
    // opposite.
    RzGroupBox2->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    btnAdd = NamedButton(this, "btnAdd", QStringLiteral("新增"));
    btnDel = NamedButton(this, "btnDel", QStringLiteral("删除"));
    btnSave = NamedButton(this, "btnSave", QStringLiteral("保存"));
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("取消"));
    btnExcel = NamedButton(this, "btnExcel", QStringLiteral("导出"));
    for (QPushButton* b : {btnAdd, btnDel, btnSave, btnCancel, btnExcel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    top->addLayout(buttons);
    btnSave->setEnabled(false);
    btnCancel->setEnabled(false);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmClient_hmd::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmClient_hmd::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmClient_hmd::btnCancelClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmClient_hmd::btnDelClick);
    connect(btnExcel, &QPushButton::clicked, this, &TfrmClient_hmd::btnExcelClick);
    // Leaving the ID number edit fills 籍贯, 出生日期 and 性别 from the number.
    connect(edt_sfzh, &QLineEdit::editingFinished, this, &TfrmClient_hmd::edt_sfzhExit);
    tv::core::KeepGridLayout(this, cxGrid1DBTableView1);
    tv::records::EnterMovesToNextControl(this);
}

TfrmClient_hmd::~TfrmClient_hmd() = default;

QString TfrmClient_hmd::allSql() const
{
    return tv::records::OwnBlacklistAllSql();
}

QString TfrmClient_hmd::querySql(const QString& name, const QString& idNo) const
{
    return tv::records::OwnBlacklistQuerySql(name, idNo);
}

void TfrmClient_hmd::flipControls()
{
    tv::records::FlipEnabled({RzGroupBox1, cxGrid1DBTableView1, RzGroupBox2, btnAdd, btnDel, btnSave, btnCancel});
}

void TfrmClient_hmd::btnAddClick()
{
    // A set that is not open is first loaded with the whole list, so Append has an open set to add
    // to.
    if (!cdsHmd_my->Active())
        BitBtn2Click();
    // The id is taken from GetMaxId with "hmd" before the row is appended.
    const int id = GetMaxId(QStringLiteral("hmd"));
    cdsHmd_my->Append();
    cdsHmd_my->FieldByName(QStringLiteral("id")).setAsInteger(id);
    cdsHmd_my->FieldByName(QStringLiteral("expand15"))
        .setAsDateTime(QDateTime(tv::system::Clock::today(), QTime(0, 0)));
    cdsHmd_my->FieldByName(QStringLiteral("ztname")).setAsString(ZtName);
    cdsHmd_my->FieldByName(QStringLiteral("flag")).setAsString(QStringLiteral("2"));
    markEditStart(); // the new row's own values are no typing
    // Switches to editing: the form, 保存 and 取消 come on, and the list and 新增/删除 go off.
    flipControls();
    edt_name->setFocus();
}

void TfrmClient_hmd::edt_sfzhExit()
{
    const QString number = edt_sfzh->text().trimmed();
    // A row in browse state is already saved, so leaving the edit then derives nothing. Only a row
    // being added or edited gets the fields filled.
    if (number.isEmpty() || cdsHmd_my->State() == DataSetState::Browse)
        return;
    tv::records::FillFromIdNumber(cdsHmd_my, number, "jg", "csrq", "xb");
}

void TfrmClient_hmd::btnSaveClick()
{
    if (!Editing() || !takeOverFocusedEdit(Memo1))
        return;
    auto text = [this](const char* f) { return cdsHmd_my->FieldByName(QString::fromLatin1(f)).AsString(); };
    // Each value is paired with the caption at the same position, so 姓名, 身份证号 and 详细说明 must all be
    // filled before anything is sent.
    if (!RequireValues({text("name"), text("sfzh"), text("memo")},
                       {QStringLiteral("客户名称"), QStringLiteral("身份证号"), QStringLiteral("详细说明")}))
        return;
    tv::records::SharedBlacklistEntry entry;
    entry.name = text("name");
    // Only the shared entry gets the trimmed number; the own row keeps the ID number as it was
    // typed.
    entry.sfzh = text("sfzh").trimmed();
    entry.xb = text("xb");
    entry.jg = text("jg");
    const QDateTime birth = cdsHmd_my->FieldByName(QStringLiteral("csrq")).AsDateTime();
    // A valid birth date is sent as text such as 1990-05-01; an invalid or empty one is sent as
    // empty text.
    entry.csrq = birth.isValid() ? birth.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    entry.memo = text("memo");
    // The account that lists the person: the row's own (a head-office desk
    // edits every account's rows).
    const QString account = RowAccount(text("ztname").trimmed());
    // The own list and the shared list live on two servers, so they cannot be
    // one unit. The own row goes first, in its unit: when the data server
    // refuses it nothing is written anywhere and the row stays for 保存 or
    // 取消. The shared entry follows as one step that no guard can refuse (it
    // updates or inserts); only an unreachable or failing account server can
    // stop it, which leaves the own row saved, as an unreachable server
    // always has.
    try {
        // Refused, the row goes back into edit as typed; its change never
        // waits in the log for a later save.
        SendEditedRowAlone(*cdsHmd_my);
    } catch (const std::exception& e) {
        // The own row was not saved, so the shared list is not touched and the window stays in
        // edit.
        tv::core::Info(QStringLiteral("黑名单保存失败：") + QString::fromUtf8(e.what()));
        return;
    }
    // The window returns to browsing as soon as the own row is saved, before the shared write. Any
    // failure after this point is only reported and leaves the row saved.
    flipControls();
    try {
        switch (tv::records::WriteSharedBlacklist(entry, account)) {
        case tv::records::SharedWrite::Written:
            break;
        case tv::records::SharedWrite::NotValid:
            // NotValid leaves the own row saved but skips the shared list, because the number is
            // not a valid 18-digit ID.
            tv::core::Info(QStringLiteral("黑名单已保存，但身份证号不是有效的18位号码，未写入共享黑名单！"));
            break;
        case tv::records::SharedWrite::Unreachable:
            tv::core::Info(QStringLiteral("黑名单已保存，但连接不上黑名单服务器，未写入共享黑名单！"));
            break;
        }
    } catch (const std::exception& e) {
        // An exception from the shared write is reported here; the own row is already saved at
        // this point.
        tv::core::Info(QStringLiteral("黑名单共享名单保存失败：") + QString::fromUtf8(e.what()));
    }
}

void TfrmClient_hmd::btnCancelClick()
{
    abandonEdit();
}

void TfrmClient_hmd::btnDelClick()
{
    // Nothing to delete: nothing to ask.
    if (!cdsHmd_my->Active() || cdsHmd_my->IsEmpty())
        return;
    if (!tv::ui::Dialogs::yesNo(QStringLiteral("是否要删除该客户资料的黑名单")))
        return;
    // After the delete, the full list is reloaded through BitBtn2Click, so any name or ID filter
    // that was in effect is dropped.
    tv::records::DeleteClientRow(cdsHmd_my);
    BitBtn2Click();
}

void TfrmClient_hmd::btnExcelClick()
{
    GetAllClass()->FormPart->GridToExcel(*cxGrid1DBTableView1, true);
}
