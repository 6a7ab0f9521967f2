#pragma once
// What the three SMS sending windows share: the gateway account box, the list
// with its selection buttons, the send button, the progress bar and the result
// memo, and the batch itself (account check, one message per chosen row, the
// memo lines, the closing message and the operation-log row).
//
// A window supplies its list (loadAll, selectAll, selectNone), the query of the
// chosen rows, the phone, label and text of a row, and what an accepted
// message records.
//
// A tick is the window's choice (ticks_, shown and changed through the list's
// 选择群发 check box), never an edit of the row; a batch stores the ticks
// changed by hand as the rows' shared marks, by id, and sends exactly the rows
// its list shows ticked. A ticked row the batch cannot take (gone, paid, ended
// since the list was read) is named in the memo with why, and the others go.
// After 停止 the rows already texted are unticked, so 发送 goes on with the
// rest. The operation-log row is filed in each account whose rows the batch
// went to.
#include "core/EditCycle.h"
#include "tenancy/shared/WindowTicks.h"

#include <QString>
#include <functional>

#include "platform/widgets/GridView.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace tv::data {
class ClientDataSet;
}

// One chosen row as a message.
struct SmsBatchRow {
    QString phone;     // trimmed; empty: not sent
    QString who;       // "房号：" + room code or "客户：" + name
    QString message;
};

// The first refusal of the account check ("请输入企业编号！", ...), or "".
QString SmsAccountRefusal(const QString& corpId, const QString& account, const QString& password);

// The operation-log row a batch ends with.
QString SmsBatchLogSql(const QString& title);

class SmsBatchForm : public EditCycleForm {
    Q_OBJECT
public:
    // markField: the list's 选择群发 column.
    explicit SmsBatchForm(const QString& markField, QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;   // 短信帐号
    QLineEdit* edtCheck = nullptr;    // 企业编号
    QLineEdit* Edit1 = nullptr;       // 短信帐号
    QLineEdit* Edit2 = nullptr;       // 密码 (masked)
    QPushButton* btnSend = nullptr;   // 发送短信
    QPushButton* btnAll = nullptr;    // 全部数据 (hidden, run on show)
    QPushButton* btnSelectAll = nullptr;   // 选择全部
    QPushButton* btnSelectNone = nullptr;  // 选择取消
    QPushButton* btnStop = nullptr;   // 停止: the batch ends before its next message
    QProgressBar* ProgressBar1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;  // 发送结果
    tv::widgets::GridView* cxGridDBTableView1 = nullptr;   // the list to choose from
    tv::widgets::DataSource* dsBill = nullptr;

    // The money-green style of the data module, for the grids.
    static const tv::widgets::CellStyle* MoneyGreen();

protected:
    // The list (全部数据) and the selection buttons.
    virtual void loadAll() = 0;
    virtual void selectAll() = 0;
    virtual void selectNone() = 0;
    // The list the window ticks in.
    virtual tv::data::ClientDataSet* listDataSet() const = 0;
    // The table of the listed rows, which holds their marks.
    virtual QString markTable() const = 0;
    // Why a ticked row still stored is not in the batch (its statement no
    // longer takes it).
    virtual QString leftOutReason() const { return QStringLiteral("已不在可发送的范围内"); }
    // After the account check: false ends the operation (no text typed).
    virtual bool prepareBatch() { return true; }
    // The rows to send: `chosen` (" and id in (...)") restricts the statement
    // to the rows the list shows ticked.
    virtual QString batchSql(const QString& chosen) const = 0;
    virtual SmsBatchRow rowOf(tv::data::ClientDataSet& row) const = 0;
    // An accepted message's record, on the current row of cdsTemp; may raise.
    virtual void recordAccepted(tv::data::ClientDataSet& row) { (void)row; }
    virtual QString logTitle() const = 0;
    // After a batch that was not closed: a window whose batch changed its
    // rows reads its list again (its ticks stay).
    virtual void afterBatch() {}

    // The first showing: the account from the settings, then the list.
    void FormShow() override;

    // Runs the statement made by `sql`, which ends in AccountWorkedIn(), in
    // the account of the current row of `standing` (a button of a list works
    // as that account's desk's button would), or with none in the account
    // worked in (at the head office holding none, its own rows). The ticks and
    // the history are each account's: another account's are never touched.
    // Gives the account it ran in.
    static QString ExecInAccountOf(tv::data::ClientDataSet* standing, const std::function<QString()>& sql);
    // " and ztname=<the account worked in>" (" where ..." for `where`): also
    // at the head office, whose own clauses are empty.
    static QString AccountWorkedIn(bool where = false);
    // The window box, Esc and the program's end request; during a batch they
    // end it as 停止 does and the window goes once it has ended.
    void reject() override;

    // Lays out the account box, the list and the result area; extra widgets
    // (a history grid, more buttons) go into the returned column.
    QVBoxLayout* body() const { return body_; }
    QWidget* buttonRow() const { return buttons_; }

    // The rows this window ticked (its list shows them, and a batch takes them).
    WindowTicks ticks_;

private:
    // 选择全部 (on) or 选择取消, the list kept on the row stood on.
    void selectKeepingRow(bool on);
    void btnSendClick();
    void runBatch();
    void guarded(const std::function<void()>& step);

    QVBoxLayout* body_ = nullptr;
    QWidget* buttons_ = nullptr;
    bool busy_ = false;
    bool stopRequested_ = false;
    bool closeAsked_ = false;
};
