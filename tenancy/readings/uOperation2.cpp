/*
 * Runs the batch settlement of one month's meter readings over a single in-memory work list,
 * cdsStat, which is shown in an editable grid. 查询结算数据 rebuilds the list for the month in the spin
 * boxes, and 导入抄表单 replaces it from a spreadsheet. 远程抄电表 fills in readings through
 * RemoteMeterReading, and 审核并计算费用 hands the list to BatchRun. Every run is bracketed by setBusy,
 * which locks the buttons and the grid and arms 停止 only for the two stoppable runs. Typing into a
 * row sets editing_; a finished run merges its writes with MergeChangeLog unless readings typed
 * before it must still be asked about. A close requested during a run is held in closeAsked_ and
 * carried out by closeIfAsked when the run reports.
 */
#include "tenancy/readings/uOperation2.h"

#include "tenancy/readings/BatchSettlement.h"
#include "tenancy/readings/MeterReadings.h"

#include "classlib/csAllClass.h"
#include "classlib/csForm.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/system/Clock.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QDebug>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Creates a button owned by its parent, whose object name matches the member it is stored in.
QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// BitBtn2Click saves the batch run's messages to this file, and every FormShow reloads them into
// the memo, so a run's lines survive closing the window.
QString errorFile() { return ProgramDir + QStringLiteral("cb_error.txt"); }

} // namespace

TfrmOperation2::TfrmOperation2(QWidget* parent) : EditCycleForm(parent)
{
    setObjectName(QStringLiteral("frmOperation2"));
    setWindowTitle(QStringLiteral("批量结算处理"));
    resize(1100, 760);
    cdsStat = new tv::data::ClientDataSet(this);
    cdsStat->setObjectName(QStringLiteral("cdsStat"));
    dsStat = new tv::widgets::DataSource(cdsStat, this);
    dsStat->setObjectName(QStringLiteral("dsStat"));
    editsDataSet(cdsStat);
    // The first reading typed starts the edit; the rows typed stay in it
    // until the run takes them (the list as it was is the untyped state).
    connect(dsStat, &tv::widgets::DataSource::stateChanged, this, [this] {
        const auto state = cdsStat->State();
        // What a run writes into the list (a sheet, a meter's reading) is no typing.
        if (!editing_ && !busy_ && (state == tv::data::DataSetState::Edit || state == tv::data::DataSetState::Insert))
            setEditing(true);
    });
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    RzSpinEdit1 = new QSpinBox(this);
    RzSpinEdit1->setObjectName(QStringLiteral("RzSpinEdit1"));
    // Only the years 2000 to 2030 are offered; FormShow sets today's year, which QSpinBox clamps
    // into this range.
    RzSpinEdit1->setRange(2000, 2030);
    RzSpinEdit2 = new QSpinBox(this);
    RzSpinEdit2->setObjectName(QStringLiteral("RzSpinEdit2"));
    RzSpinEdit2->setRange(1, 12);
    CheckBox1 = new QCheckBox(QStringLiteral("强行"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    top->addWidget(new QLabel(QStringLiteral("抄表月份："), this));
    top->addWidget(RzSpinEdit1);
    top->addWidget(new QLabel(QStringLiteral("年"), this));
    top->addWidget(RzSpinEdit2);
    top->addWidget(new QLabel(QStringLiteral("月"), this));
    top->addWidget(CheckBox1);
    btnRefresh = button(this, "btnRefresh", QStringLiteral("查询结算数据"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("审核并计算费用"));
    btnDel = button(this, "btnDel", QStringLiteral("单个删除"));
    btndr = button(this, "btndr", QStringLiteral("导出抄表单"));
    btndc = button(this, "btndc", QStringLiteral("导入抄表单"));
    btndb = button(this, "btndb", QStringLiteral("远程抄电表"));
    btndb->hide(); // shown with the form
    btnStop = button(this, "btnStop", QStringLiteral("停止"));
    // 停止 stays disabled until setBusy arms it for a stoppable run, and btnStopClick disables it
    // again after one press.
    btnStop->setEnabled(false);
    for (QPushButton* b : {btnRefresh, BitBtn2, btnDel, btndr, btndc, btndb, btnStop})
        top->addWidget(b);
    top->addStretch();
    root->addLayout(top);

    cxGridDBTableView1 = new tv::widgets::GridView(this);
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGridDBTableView1->setDataSource(dsStat);
    cxGridDBTableView1->setEditable(true);
    // Every column is 90 wide; the index it returns is kept only where a later step needs the
    // column, for example the date format, the footer count or the hiding of reading columns.
    auto col = [&](const QString& caption, const char* field, bool readOnly) {
        return cxGridDBTableView1->addColumn(
            {.caption = caption, .fieldName = QString::fromLatin1(field), .width = 90, .readOnly = readOnly});
    };
    const int cMonth = col(QStringLiteral("抄表月份"), "ts", true);
    col(QStringLiteral("房号"), "fw_code", true);
    col(QStringLiteral("客户名称"), "zkhname", false);
    const int r1 = col(QStringLiteral("冷水前刻度"), "lsyl", false);
    const int r2 = col(QStringLiteral("冷水现刻度"), "ls", false);
    const int r3 = col(QStringLiteral("电表前刻度"), "ydl", false);
    const int r4 = col(QStringLiteral("电表现刻度"), "df", false);
    col(QStringLiteral("特殊标志"), "tp", false);
    const int cUntil = col(QStringLiteral("租金有效期"), "zjyxq", false);
    cxGridDBTableView1->column(cUntil).displayFormat = QStringLiteral("yyyy-MM-dd");
    // The Count summary on the month column puts the number of rows in the grid's footer.
    cxGridDBTableView1->addSummary({cMonth, tv::widgets::SummaryKind::Count, QString()});
    cxGridDBTableView1->setFooterVisible(true);
    cxGridDBTableView1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("单个删除"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("导出数据"));
    N2->setObjectName(QStringLiteral("N2"));
    // The menu opens where the grid was clicked, mapped to screen coordinates through the grid's
    // viewport.
    connect(cxGridDBTableView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(cxGridDBTableView1->viewport()->mapToGlobal(p)); });
    root->addWidget(cxGridDBTableView1, 1);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    root->addWidget(ProgressBar1);
    root->addWidget(new QLabel(QStringLiteral("处理结果"), this));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setMaximumHeight(140);
    root->addWidget(Memo1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // The seven captions are replaced by the texts RebuildWorkList returns, in this order, when a
    // rebuild succeeds.
    const char* captions[7] = {"房间总数：", "空房数：", "本月不收：", "跨月欠费：", "本月已结算：", "本月已收：", "结算房数："};
    for (int i = 0; i < 7; ++i) {
        Panels[i] = new QLabel(QString::fromUtf8(captions[i]), StatusBar1);
        Panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        StatusBar1->addWidget(Panels[i], 1);
    }
    root->addWidget(StatusBar1);

    // With NoUtilityCharging set to "1", the sheet export and import buttons and the four reading
    // columns are hidden; 远程抄电表 and the context menu's 导出数据 stay available.
    if (NoUtilityCharging == QLatin1String("1")) {
        btndr->hide();
        btndc->hide();
        for (int c : {r1, r2, r3, r4})
            cxGridDBTableView1->setColumnVisible(c, false);
    }

    // A cancelled dialog returns an empty path, which still reaches ReadReadingSheet; that
    // function's error text is then shown.
    chooseSheetFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("导入抄表单"), ProgramDir,
                                            QStringLiteral("Excel工作簿 (*.xlsx);;所有文件 (*)"));
    };
    // reading_ writes readings straight into cdsStat; its three callbacks send its lines to the
    // memo, its position to the progress bar and its end to the cleanup below.
    reading_ = new RemoteMeterReading(cdsStat, this);
    reading_->memo = [this](const QString& l) { addLine(l); };
    reading_->progress = [this](int row, int rows) {
        // With zero rows, min and max would both be 0, which QProgressBar shows as a busy
        // indicator; a maximum of at least 1 keeps a normal bar.
        ProgressBar1->setMaximum(std::max(rows, 1));
        ProgressBar1->setValue(row);
    };
    reading_->finished = [this] {
        // Clearing busy first re-enables the buttons and resets stopRequested_ before any box is
        // shown.
        setBusy(false);
        // The meters' readings are the list's now; readings typed before
        // the run still wait for the batch (closing asks about them).
        if (!typedBeforeRun_) {
            cdsStat->MergeChangeLog();
            setEditing(false);
        }
        if (closeIfAsked()) {
            reportAfterClose(RemoteReadingSummary(reading_->Result()));
            return;
        }
        const RemoteReadingResult& r = reading_->Result();
        // A stopped reading reports three counts: houses read, houses failed and houses never
        // reached.
        if (r.stopped)
            tv::ui::Dialogs::plain(QStringLiteral("读取已停止！读取%1户，失败%2户，未读取%3户").arg(r.done).arg(r.failed).arg(r.notReached));
        else
            tv::ui::Dialogs::plain(QStringLiteral("读取完成！"));
    };

    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(N1, &QAction::triggered, this, [this] { btnDelClick(); });
    connect(btndr, &QPushButton::clicked, this, [this] { btndrClick(); });
    connect(N2, &QAction::triggered, this, [this] { btndrClick(); });
    connect(btndc, &QPushButton::clicked, this, [this] { btndcClick(); });
    connect(btndb, &QPushButton::clicked, this, [this] { btndbClick(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
}

TfrmOperation2::~TfrmOperation2()
{
    delete reading_; // the meter callbacks go with it
    reading_ = nullptr;
    FunctionCode = PrevFunctionCode;
}

// Turning the edit on also calls markEditStart; turning it off only clears the flag, and the next
// typed row turns it on again through the stateChanged handler.
void TfrmOperation2::setEditing(bool on)
{
    editing_ = on;
    if (on)
        markEditStart();
}

void TfrmOperation2::FormShow()
{
    btndb->show();
    const QDate today = tv::system::Clock::today();
    RzSpinEdit1->setValue(today.year());
    RzSpinEdit2->setValue(today.month());
    // Columns 3 to 6 are the four reading columns in the order the constructor added them, so
    // inserting a column before them would move these captions onto the wrong columns.
    const int base = 3;
    const QString parts[4] = {WaterItemName + QStringLiteral("前刻度"), WaterItemName + QStringLiteral("现刻度"),
                              PowerItemName + QStringLiteral("前刻度"), PowerItemName + QStringLiteral("现刻度")};
    for (int i = 0; i < 4; ++i)
        cxGridDBTableView1->setColumnCaption(base + i, parts[i]);
    // Shows the messages of the last batch run, which BitBtn2Click saved, one per line.
    Memo1->setPlainText(LoadBatchMessages(errorFile()).join(QLatin1Char('\n')));
}

QString TfrmOperation2::Month() const
{
    // The year and month are passed as unpadded numbers, for example "2024" and "3"; any further
    // formatting is left to ReadingMonth.
    return ReadingMonth(QString::number(RzSpinEdit1->value()), QString::number(RzSpinEdit2->value()));
}

void TfrmOperation2::setBusy(bool on, bool stoppable)
{
    busy_ = on;
    for (QPushButton* b : {btnRefresh, BitBtn2, btnDel, btndr, btndc, btndb})
        b->setEnabled(!on);
    N1->setEnabled(!on);
    N2->setEnabled(!on);
    // A run writes the list's rows itself: nothing typed into them meanwhile.
    cxGridDBTableView1->setEditable(!on);
    btnStop->setEnabled(on && stoppable);
    // Clearing the flag both when a run starts and when it ends keeps a late press of 停止 from
    // carrying over into the next run.
    stopRequested_ = false;
}

void TfrmOperation2::progress(int position, int maximum)
{
    ProgressBar1->setMaximum(std::max(maximum, 1));
    ProgressBar1->setValue(position);
    // Letting pending events through keeps the bar moving, and it is also how a click on 停止 or a
    // close reaches the form in the middle of a run.
    tv::ui::ProcessMessages();
}

void TfrmOperation2::addLine(const QString& line) { Memo1->appendPlainText(line); }

void TfrmOperation2::reject()
{
    if (!busy_) {
        EditCycleForm::reject();
        return;
    }
    // A run lets the window's messages through between houses. Hiding the
    // window now would leave the run going on unseen, with its box popping up
    // over whatever the operator does next: a run that 停止 can end is ended
    // as 停止 ends it, and the window goes when the run has ended (the rebuild
    // finishes first).
    closeAsked_ = true;
    // Only a stoppable run is stopped here. A rebuild or an import simply finishes, and its own
    // closeIfAsked call then closes the window.
    if (btnStop->isEnabled())
        btnStopClick();
}

// Clearing the flag before calling the base reject means one request closes the window only once.
// A true result tells the caller to skip its own closing box.
bool TfrmOperation2::closeIfAsked()
{
    if (!closeAsked_)
        return false;
    closeAsked_ = false;
    EditCycleForm::reject();
    return true;
}

void TfrmOperation2::reportAfterClose(const QString& report)
{
    // A box now would hold up the program's end until someone answers it.
    if (tv::ui::AppLifecycle::endRequested()) {
        qInfo().noquote() << windowTitle() + QStringLiteral("：") + report;
        return;
    }
    tv::ui::Dialogs::plain(report);
}

// A rebuild replaces the whole list, so it starts only when no run is busy and mayDiscardEdit()
// agrees.
void TfrmOperation2::btnRefreshClick()
{
    if (busy_ || !mayDiscardEdit())
        return;
    setBusy(true);
    Memo1->clear();
    ProgressBar1->setMinimum(0);
    ProgressBar1->setValue(0);
    RebuildOptions o;
    o.month = Month();
    o.forced = CheckBox1->isChecked();
    o.advanceDays = AdvanceDaysValue(SettleAdvanceDays);
    o.today = tv::system::Clock::today();
    QStringList panels, leftOut;
    try {
        RebuildWorkList(*cdsStat, o, [this](int p, int m) { progress(p, m); }, &panels, DataModuleBatchIo(), &leftOut);
        // loaded_ is set only by a successful rebuild or import; it gates both the batch run and
        // the remote reading.
        loaded_ = true;
        // If fewer than seven texts come back, the remaining panels keep their old text; any texts
        // beyond seven are ignored.
        for (int i = 0; i < panels.size() && i < 7; ++i)
            Panels[i]->setText(panels[i]);
        // The houses left out are named in the memo and in the closing box.
        for (const QString& line : leftOut)
            addLine(line);
        setBusy(false);
        if (closeIfAsked())
            return;
        tv::ui::Dialogs::plain(QStringLiteral("查询完毕！")
                               + (leftOut.isEmpty() ? QString() : QStringLiteral("\n") + leftOut.join(QLatin1Char('\n'))));
    } catch (const std::exception& e) {
        setBusy(false);
        tv::core::Info(QString::fromUtf8(e.what()));
        closeIfAsked();
    }
}

void TfrmOperation2::BitBtn2Click()
{
    // Unlike 远程抄电表, this returns silently when nothing has been loaded yet.
    if (busy_ || !loaded_)
        return;
    // The check is taken before setBusy, while the edit state still reflects what the operator
    // typed.
    typedBeforeRun_ = Editing() && SomethingTyped();
    setBusy(true, true);
    Memo1->clear();
    BatchRun run;
    run.progress = [this](int p, int m) { progress(p, m); };
    run.memo = [this](const QString& l) { addLine(l); };
    run.stopRequested = [this] { return stopRequested_; };
    try {
        const BatchRunResult r = run.Run(*cdsStat);
        setBusy(false);
        // The run took the typed readings: the list as it stands is no edit.
        // Stopped, the rows it did not reach keep theirs (closing asks).
        if (!r.stopped || !typedBeforeRun_) {
            cdsStat->MergeChangeLog();
            setEditing(false);
        }
        // The messages are saved even for a stopped run; an exception skips saving and leaves the
        // edit state unchanged.
        SaveBatchMessages(errorFile(), r.messages);
        // Closed during the run: the run's lines wait in the file for the next
        // opening, and the operator hears how far it went.
        if (closeIfAsked()) {
            reportAfterClose(BatchRunSummary(r));
            return;
        }
        if (r.stopped)
            tv::ui::Dialogs::plain(
                QStringLiteral("处理已停止！生成%1户，失败%2户，未处理%3户").arg(r.done).arg(r.failed).arg(r.notReached));
        else
            tv::ui::Dialogs::plain(QStringLiteral("处理完毕！"));
    } catch (const std::exception& e) {
        setBusy(false);
        tv::core::Info(QString::fromUtf8(e.what()));
        closeIfAsked();
    }
}

void TfrmOperation2::btnDelClick()
{
    // Only the current row is deleted, and nothing happens on an inactive or empty list.
    if (busy_ || !cdsStat->Active() || cdsStat->IsEmpty())
        return;
    if (tv::ui::Dialogs::yesNo(QStringLiteral("是否要删除该信息?")))
        cdsStat->Delete();
}

void TfrmOperation2::btndrClick()
{
    if (busy_)
        return;
    GetAllClass()->FormPart->GridToExcel(*cxGridDBTableView1, true);
}

void TfrmOperation2::btndcClick()
{
    if (busy_ || !mayDiscardEdit())
        return;
    // The file is read first; the list is replaced only when that worked.
    const QString path = chooseSheetFile ? chooseSheetFile() : QString();
    // Unlike the other runs, an import does not clear the memo; the lines returned by
    // ReplaceWorkListWithSheet are appended below the existing ones.
    QList<SheetRow> rows;
    QString error;
    setBusy(true);
    ProgressBar1->setMinimum(0);
    // The bar has no steps between 0 and 3000; it jumps from empty to full when the replacement
    // finishes.
    ProgressBar1->setMaximum(3000);
    ProgressBar1->setValue(0);
    if (!ReadReadingSheet(path, rows, error)) {
        setBusy(false);
        tv::ui::Dialogs::plain(error);
        return;
    }
    try {
        for (const QString& line : ReplaceWorkListWithSheet(*cdsStat, rows))
            addLine(line);
        loaded_ = true;
        ProgressBar1->setValue(3000);
        setBusy(false);
        tv::ui::Dialogs::plain(QStringLiteral("数据导入完毕！"));
    } catch (const std::exception& e) {
        setBusy(false);
        tv::core::Info(QString::fromUtf8(e.what()));
    }
}

void TfrmOperation2::btndbClick()
{
    if (busy_)
        return;
    if (!loaded_) {
        tv::core::Info(QStringLiteral("没有要处理的数据，请先点[查询抄表数据]按钮！"));
        return;
    }
    // The check is taken before setBusy, just as in BitBtn2Click; the finished callback reads it
    // to decide whether to merge.
    typedBeforeRun_ = Editing() && SomethingTyped();
    setBusy(true, true);
    // busy_ stays set until reading_'s finished callback clears it, so every control except 停止
    // stays locked until then.
    reading_->Start(MeterComPort);
}

void TfrmOperation2::btnStopClick()
{
    if (!busy_ || !btnStop->isEnabled())
        return;
    btnStop->setEnabled(false); // once is enough; the run ends at the next house
    stopRequested_ = true;
    // The batch run polls stopRequested_ through its callback, but the remote reading has to be
    // told directly.
    if (reading_->running())
        reading_->RequestStop();
}

void RegisterBatchSettlementForm()
{
    // The same form can be opened either by function code 21 or by its class name.
    tv::core::RegisterFunctionForm(21, [] { return new TfrmOperation2; });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmOperation2"), [] { return new TfrmOperation2; });
}
