/*
 * Builds the 控制台 window, runs its 数据整理 tidy-up, and registers this window, the 错误纠正 window and
 * TfrmCwfx with the form registry. The constructor lays out ten buttons, five per row, above two
 * progress bars. ProgressBar1 counts the phases of tv::records::TidyPhases() and ProgressBar2 the
 * rows of the phase in hand. btn_sjzlClick walks the phases in order: it plans each one, asks
 * before applying a plan that has changes, and collects each phase's report. running_ and
 * closeAsked_ are shared with reject(), so a close request made during the run waits until the
 * phase in hand ends.
 */
#include "records/housekeeping/uKzt.h"

#include "records/housekeeping/DataTidy.h"
#include "records/housekeeping/PanelActions.h"
#include "records/housekeeping/uCwfx.h"
#include "records/housekeeping/uCwjz.h"

#include "classlib/csAllClass.h"
#include "core/CoreUi.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

TfrmKzt::TfrmKzt(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKzt"));
    setWindowTitle(QStringLiteral("控制台"));
    auto* root = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    root->addLayout(g);
    int index = 0;
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(120, 48);
        // Each call takes the next cell: the seventh button (index 6) lands at row 1, column 1.
        g->addWidget(b, index / 5, index % 5);
        ++index;
        return b;
    };
    btn_hx = button("btn_hx", QStringLiteral("房屋类型"));
    btn_whtype = button("btn_whtype", QStringLiteral("支出类型"));
    btn_qtsr = button("btn_qtsr", QStringLiteral("收入类型"));
    btn_system = button("btn_system", QStringLiteral("基本设置"));
    btn_sflx = button("btn_sflx", QStringLiteral("银行设置"));
    btn_yskbg = button("btn_yskbg", QStringLiteral("强行变更"));
    btn_fwsx = button("btn_fwsx", QStringLiteral("房屋顺序调整"));
    btn_hmd = button("btn_hmd", QStringLiteral("黑名单管理"));
    btn_mz = button("btn_mz", QStringLiteral("免租设置"));
    btn_sjzl = button("btn_sjzl", QStringLiteral("数据整理"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, int(tv::records::TidyPhases().size()));
    ProgressBar1->setValue(0);
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    ProgressBar2->setValue(0);
    root->addWidget(ProgressBar1);
    root->addWidget(ProgressBar2);

    // The 强行变更 button is shown only when CanForceChange holds; its click stays connected either
    // way.
    btn_yskbg->setVisible(CanForceChange);

    connect(btn_hx, &QPushButton::clicked, this, [] { RunMainAction("act_base_hx"); });
    connect(btn_whtype, &QPushButton::clicked, this, [] { RunMainAction("act_other_whtype"); });
    connect(btn_qtsr, &QPushButton::clicked, this, [] { RunMainAction("act_qtsr_type"); });
    connect(btn_system, &QPushButton::clicked, this, [] { RunMainAction("act_start_system"); });
    connect(btn_sflx, &QPushButton::clicked, this, [] { RunMainAction("act_sflx"); });
    connect(btn_yskbg, &QPushButton::clicked, this, [] { OpenFormByName(QStringLiteral("TfrmYskbg")); });
    connect(btn_fwsx, &QPushButton::clicked, this, [] { OpenFormByName(QStringLiteral("TfrmFwsx")); });
    connect(btn_hmd, &QPushButton::clicked, this, [] { OpenFormByName(QStringLiteral("TfrmClient_hmd")); });
    connect(btn_mz, &QPushButton::clicked, this, [] { OpenFormByName(QStringLiteral("Tfrm_fw_mz")); });
    connect(btn_sjzl, &QPushButton::clicked, this, [this] { btn_sjzlClick(); });
}

void TfrmKzt::reject()
{
    // The tidy-up lets the window's messages through while it reads. Hiding
    // the window now would leave it asking and repairing unseen; refusing
    // would keep the operator guessing and the program's end request waiting
    // for every phase. It ends after the phase in hand (a phase not yet asked
    // is not applied; phases applied stay applied), and the window goes then.
    if (running_) {
        closeAsked_ = true;
        return;
    }
    QDialog::reject();
}

void TfrmKzt::btn_sjzlClick()
{
    // Stops re-entry: the progress callback pumps events, so a call that arrives mid-run returns
    // at once.
    if (running_)
        return;
    if (!tv::ui::Dialogs::yesNo(
            QStringLiteral("数据整理功能将整理因改变房号或入住错误,导致的系统关联性错误进行自动修复!")))
        return;
    // The head office sees every account: it names the one to tidy.
    QString account;
    // When ZtAndClause is empty (the head office), the operator must type a non-blank account
    // name; cancelling or a blank name ends the click. Otherwise account stays empty and is passed
    // on as it is.
    if (ZtAndClause.isEmpty()
        && (!tv::ui::Dialogs::input(QStringLiteral("提示信息"), QStringLiteral("请输入要整理的帐套名称："), account)
            || account.trimmed().isEmpty()))
        return;
    if (ZtAndClause.isEmpty() && !tv::records::AccountHoldsRows(account)) {
        tv::core::Info(tv::records::NoSuchAccountText(account));
        return;
    }
    const QString clause = RowAccountClause(tv::records::TidyAccount(account));
    if (clause.isEmpty())
        return;

    running_ = true;
    closeAsked_ = false;
    // The list is taken once, so exactly these buttons are re-enabled afterwards; enabling the
    // hidden btn_yskbg does not show it.
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    for (QPushButton* b : buttons)
        b->setEnabled(false);
    // max(total,1) keeps a phase with no rows from getting a 0..0 range: a total of 0 gives the
    // range 0..1 at value 0. processEvents repaints the bars and lets reject() set closeAsked_.
    const auto progress = [this](int done, int total) {
        ProgressBar2->setRange(0, std::max(total, 1));
        ProgressBar2->setValue(done);
        QApplication::processEvents();
    };
    QStringList report;
    QString stopped;
    bool failed = false;
    int step = 0;
    ProgressBar1->setValue(0);
    for (tv::records::TidyPlanner planner : tv::records::TidyPhases()) {
        ++step;
        try {
            const tv::records::TidyPlan plan = planner(clause, progress);
            // Checked after planning and before asking, so a close that arrives while a phase is
            // planning applies nothing from that phase.
            if (closeAsked_)
                break;
            // An empty plan skips the question but still adds a report line. Declining at step 3
            // gives 第3步起未整理, with steps 1 and 2 listed as 已整理.
            if (!plan.changes.empty() && !tv::ui::Dialogs::yesNo(tv::records::TidyQuestion(plan, step))) {
                stopped = QStringLiteral("第%1步起未整理。").arg(step);
                break;
            }
            report << tv::records::TidyReport(plan, tv::records::ApplyTidyPlan(plan, progress));
        } catch (const std::exception& e) {
            stopped = QStringLiteral("第%1步未完成：").arg(step) + QString::fromUtf8(e.what());
            failed = true;
            break;
        }
        // This is reached only when a phase finishes, so after a break the bar stays at the last
        // finished step.
        ProgressBar1->setValue(step);
    }
    for (QPushButton* b : buttons)
        b->setEnabled(true);
    running_ = false;
    // Reads closeAsked_ and clears it in one step.
    const bool closing = std::exchange(closeAsked_, false);
    const QString summary = report.join(QLatin1Char('\n'));
    // Closed meanwhile: the window goes without the closing box, unless a
    // phase failed (what it left half done must be said while it is still up).
    if (closing && !failed) {
        QDialog::reject();
        return;
    }
    if (stopped.isEmpty())
        tv::core::Info(QStringLiteral("数据整理完成!") + (summary.isEmpty() ? QString() : QStringLiteral("\n") + summary));
    else
        tv::core::Info(stopped + (summary.isEmpty() ? QString() : QStringLiteral("\n已整理：\n") + summary));
    // After a failure with a close pending, the box is shown first and the window goes after it.
    if (closing)
        QDialog::reject();
}

// Function codes 109 and 111 create these two windows; TfrmCwfx is registered under its class name
// instead of a code.
void RegisterControlPanelForms()
{
    tv::core::RegisterFunctionForm(109, [] { return new TfrmKzt; });
    tv::core::RegisterFunctionForm(111, [] { return new TfrmCwjz; });
    tv::core::RegisterNamedForm(QStringLiteral("TfrmCwfx"), [] { return new TfrmCwfx; });
}
