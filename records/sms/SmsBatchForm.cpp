#include "records/sms/SmsBatchForm.h"

#include "records/sms/SendSms.h"

#include "core/AccountContext.h"
#include "core/CoreUi.h"
#include "core/RefusalText.h"
#include "core/DataModule.h"
#include "core/Session.h"

#include "platform/system/Clock.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

QString SmsAccountRefusal(const QString& corpId, const QString& account, const QString& password)
{
    if (corpId.trimmed().isEmpty())
        return QStringLiteral("请输入企业编号！");
    if (account.trimmed().isEmpty())
        return QStringLiteral("请输入短信帐号！");
    if (password.trimmed().isEmpty())
        return QStringLiteral("请输入密码！");
    return {};
}

QString SmsBatchLogSql(const QString& title)
{
    return QStringLiteral("insert into log1(gn,dz,czr,czdate,ztname) values(") + SqlText(title) + QLatin1Char(',')
           + SqlText(QStringLiteral("短信")) + QLatin1Char(',') + SqlText(OperatorCode) + QLatin1Char(',')
           + SqlText(tv::system::Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))) + QLatin1Char(',')
           + SqlText(ZtName) + QLatin1Char(')');
}

const tv::widgets::CellStyle* SmsBatchForm::MoneyGreen()
{
    // The data module's own style object: the grid's style type is the data module's.
    return DM ? DM->StyleMoneyGreen : nullptr;
}

SmsBatchForm::SmsBatchForm(const QString& markField, QWidget* parent) : EditCycleForm(parent), ticks_(markField)
{
    auto* column = new QVBoxLayout(this);

    GroupBox1 = new QGroupBox(QStringLiteral("短信帐号"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* account = new QHBoxLayout(GroupBox1);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(GroupBox1);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edtCheck = edit("edtCheck");
    Edit1 = edit("Edit1");
    Edit2 = edit("Edit2");
    Edit2->setEchoMode(QLineEdit::Password); // the gateway password is not shown on screen
    account->addWidget(new QLabel(QStringLiteral("企业编号"), GroupBox1));
    account->addWidget(edtCheck);
    account->addWidget(new QLabel(QStringLiteral("短信帐号"), GroupBox1));
    account->addWidget(Edit1);
    account->addWidget(new QLabel(QStringLiteral("密码"), GroupBox1));
    account->addWidget(Edit2);
    column->addWidget(GroupBox1);

    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    auto button = [this, row](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), buttons_);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    btnAll = button("btnAll", "全部数据");
    btnAll->setVisible(false);
    btnSelectAll = button("btnSelectAll", "选择全部");
    btnSelectNone = button("btnSelectNone", "选择取消");
    btnSend = button("btnSend", "发送短信");
    row->addStretch(1);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(buttons_, 1);
    // Outside the button row, which is off while a batch runs.
    btnStop = new QPushButton(QStringLiteral("停止"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setAutoDefault(false);
    btnStop->setEnabled(false);
    bar->addWidget(btnStop);
    column->addLayout(bar);

    body_ = new QVBoxLayout;
    column->addLayout(body_, 1);
    dsBill = new tv::widgets::DataSource(this);
    dsBill->setObjectName(QStringLiteral("dsBill"));
    cxGridDBTableView1 = new tv::widgets::GridView(this);
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGridDBTableView1->setDataSource(dsBill);
    cxGridDBTableView1->setEditable(true);
    body_->addWidget(cxGridDBTableView1, 2);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    column->addWidget(ProgressBar1);
    auto* result = new QGroupBox(QStringLiteral("发送结果"), this);
    auto* resultColumn = new QVBoxLayout(result);
    Memo1 = new QPlainTextEdit(result);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    resultColumn->addWidget(Memo1);
    column->addWidget(result, 1);

    connect(btnAll, &QPushButton::clicked, this, [this] { guarded([this] { loadAll(); }); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { guarded([this] { selectKeepingRow(true); }); });
    connect(btnSelectNone, &QPushButton::clicked, this, [this] { guarded([this] { selectKeepingRow(false); }); });
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { stopRequested_ = true; });
    resize(860, 600);
}

void SmsBatchForm::FormShow()
{
    edtCheck->setText(SmsCorpId);
    Edit1->setText(SmsAccount);
    Edit2->setText(SmsPassword);
    btnAll->click();
}

QString SmsBatchForm::AccountWorkedIn(bool where)
{
    return (where ? QStringLiteral(" where ztname=") : QStringLiteral(" and ztname=")) + SqlText(ZtName);
}

QString SmsBatchForm::ExecInAccountOf(tv::data::ClientDataSet* standing, const std::function<QString()>& sql)
{
    QString account;
    if (standing && standing->Active() && !standing->IsEmpty())
        if (const tv::data::Field* zt = standing->FindField(QStringLiteral("ztname")))
            account = zt->AsString();
    const tv::core::AccountScope scope(account);
    ExecSql(sql());
    return ZtName;
}

void SmsBatchForm::reject()
{
    if (!busy_) {
        EditCycleForm::reject();
        return;
    }
    // A batch lets the window's messages through between messages. Hiding the
    // window now would leave it sending unseen; refusing would keep the
    // operator guessing and the program's end request waiting for the whole
    // batch. It ends as 停止 ends it (the message in flight is finished and
    // recorded, the batch still logged) and the window goes then.
    closeAsked_ = true;
    stopRequested_ = true;
}

void SmsBatchForm::selectKeepingRow(bool on)
{
    // The list is read again after the marks are stored; it stays on the row
    // stood on, so the next 选择全部 / 选择取消 works in that row's account
    // too (at the head office the list's first row may be another account's).
    tv::data::ClientDataSet* list = listDataSet();
    qint64 standing = 0;
    if (list && list->Active() && !list->IsEmpty())
        if (const tv::data::Field* id = list->FindField(QStringLiteral("id")))
            standing = id->AsInteger();
    if (on)
        selectAll();
    else
        selectNone();
    if (standing && list && list->Active() && !list->IsEmpty())
        list->Locate(QStringLiteral("id"), tv::data::Value(standing));
}

// A server refusal or a bad value reaches the operator as a message, not a crash.
void SmsBatchForm::guarded(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& ex) {
        tv::ui::Dialogs::error(QString::fromUtf8(ex.what()));
    }
}

void SmsBatchForm::btnSendClick()
{
    if (busy_)
        return;
    const QString refusal = SmsAccountRefusal(edtCheck->text(), Edit1->text(), Edit2->text());
    if (!refusal.isEmpty()) {
        tv::core::Info(refusal);
        return;
    }
    busy_ = true;
    stopRequested_ = false;
    closeAsked_ = false;
    buttons_->setEnabled(false);
    btnStop->setEnabled(true);
    guarded([this] { runBatch(); });
    busy_ = false;
    btnStop->setEnabled(false);
    buttons_->setEnabled(true);
    if (closeAsked_) {
        closeAsked_ = false;
        EditCycleForm::reject();
    }
}

void SmsBatchForm::runBatch()
{
    const QString corpId = edtCheck->text().trimmed();
    const QString account = Edit1->text().trimmed();
    const QString password = Edit2->text().trimmed();
    if (!prepareBatch() || closeAsked_)
        return;

    // The rows the list shows ticked: not a mark another desk set, nor one on
    // a row the list does not show. The ticks changed by hand are stored as
    // marks by id first; a store that fails leaves the window's ticks as they
    // are (they are sent all the same) and is said.
    QList<qint64> chosen;
    tv::data::ClientDataSet* list = listDataSet();
    if (list && list->Active()) {
        list->CheckBrowseMode();
        chosen = ticks_.chosen(*list);
        try {
            for (const QString& sql : ticks_.storeSql(markTable()))
                ExecSql(sql);
            ticks_.stored();
        } catch (const std::exception& ex) {
            Memo1->appendPlainText(QStringLiteral("选择群发标记未保存：") + QString::fromUtf8(ex.what()));
        }
    }

    tv::data::ClientDataSet* rows = DM->cdsTemp;
    OpenSql(batchSql(WindowTicks::IdClause(chosen)), rows);
    // A ticked row the batch does not take (gone, paid, ended since the list
    // was read) is named with why; the others go.
    const QList<qint64> left = WindowTicks::NotIn(chosen, *rows);
    if (!left.isEmpty() && list) {
        tv::data::ClientDataSet stored;
        OpenSql(QStringLiteral("select id from ") + markTable() + QStringLiteral(" where 1=1") + WindowTicks::IdClause(left),
                &stored);
        QSet<qint64> still;
        for (stored.First(); !stored.Eof(); stored.Next())
            still.insert(stored.FieldByName(QStringLiteral("id")).AsInteger());
        const auto at = list->GetBookmark();
        for (const qint64 id : left)
            if (list->Locate(QStringLiteral("id"), tv::data::Value(id)))
                Memo1->appendPlainText(rowOf(*list).who + QStringLiteral("未发送：")
                                       + (still.contains(id) ? leftOutReason() : tv::core::DeletedDataRefusal()));
        list->GotoBookmark(at);
    }

    const int total = rows->RecordCount();
    ProgressBar1->setRange(0, qMax(1, total));
    ProgressBar1->setValue(0);
    const SmsGatewaySettings gateway = ReadSmsGatewaySettings(ProgramDir);
    int done = 0;
    QStringList reached;   // the accounts whose rows the batch went to
    QList<qint64> sent;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        // 停止 takes effect between messages: one in flight is finished and recorded.
        if (stopRequested_)
            break;
        const qint64 id = rows->FieldByName(QStringLiteral("id")).AsInteger();
        if (const tv::data::Field* zt = rows->FindField(QStringLiteral("ztname"))) {
            const QString rowAccount = zt->AsString().trimmed();
            if (!reached.contains(rowAccount, Qt::CaseInsensitive))
                reached << rowAccount;
        }
        const SmsBatchRow row = rowOf(*rows);
        if (row.phone.isEmpty()) {
            Memo1->appendPlainText(row.who + QStringLiteral("联系电话为空，不发送"));
        } else {
            const SmsOutcome outcome = PostSms(gateway, corpId, account, password, QStringLiteral("1"), row.phone,
                                               QString(), row.message, QString(), QString(), QString());
            if (!outcome.accepted) {
                Memo1->appendPlainText(row.who + QStringLiteral("发送失败！") + outcome.reason);
            } else {
                sent << id;
                const int recNo = rows->RecNo();
                try {
                    recordAccepted(*rows);
                } catch (const std::exception& ex) {
                    // The message went out; say so, keep the row as the server has it, go on.
                    if (rows->State() != tv::data::DataSetState::Browse)
                        rows->Cancel();
                    rows->CancelUpdates();
                    rows->setRecNo(recNo);
                    Memo1->appendPlainText(row.who + QStringLiteral("已发送，记录失败：") + QString::fromUtf8(ex.what()));
                }
            }
        }
        ProgressBar1->setValue(++done);
        tv::ui::ProcessMessages();
    }
    if (done < total) {
        Memo1->appendPlainText(QStringLiteral("已停止，还有%1条没有发送。").arg(total - done));
        // The rows already texted are no longer ticked: 发送 goes on with the others.
        for (const qint64 id : sent)
            ticks_.set(id, ticks_.accountOf(id), false);
    }
    // Closed meanwhile: no box after the window is gone, and no list to reload.
    if (!closeAsked_)
        tv::core::Info(done < total ? QStringLiteral("短信群发已停止！") : QStringLiteral("短信群发发送完毕！"));
    // The log row of a batch is filed in each account whose rows it went to
    // (the account worked in when it went to none).
    if (reached.isEmpty())
        reached << QString();
    for (const QString& rowAccount : std::as_const(reached)) {
        const tv::core::AccountScope scope(rowAccount);
        ExecSql(SmsBatchLogSql(logTitle()));
    }
    if (!closeAsked_)
        afterBatch();
}
