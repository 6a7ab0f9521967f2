#pragma once
// 批量抄表 (批量结算处理) without widgets: the month's work list in the work
// table plcb with each house's previous readings, the processing run that
// makes one bill per list row (each bill its own unit of work: a failed house
// is listed and the rest go on), the reading sheet, and the remote reading of
// the electricity meters.
//
//   RebuildWorkList(*cdsStat, {.month = "202405", .advanceDays = 0, .today = today}, progress, &panels);
//   BatchRun run;  run.progress = ...;  BatchRunResult r = run.Run(*cdsStat);
//   SaveBatchMessages(ProgramDir + "cb_error.txt", r.messages);
#include <QDate>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace tv::data {
class ClientDataSet;
}
namespace tv::excel {
struct Sheet;
}

// Where the batch sends its statements, ids and units (the data module by
// default; the reads go through the tenancy queries).
struct BatchIo {
    std::function<void(const QString& sql)> exec;
    std::function<qint64(const QString& table)> maxId;
    // Saves the dataset's pending change as one unit, refused with `refusal`
    // when `forbidSql` (the unit's first step) returns a row, with the
    // statements `alsoSql` (the bill's tariff kept beside it) before the
    // change; raises with the server's text.
    std::function<void(tv::data::ClientDataSet& dataSet, const QString& forbidSql, const QString& refusal,
                       const QStringList& alsoSql)>
        saveUnit;
};
BatchIo DataModuleBatchIo();

// --- the work list -----------------------------------------------------------------
struct RebuildOptions {
    QString month;        // "yyyymm"
    bool forced = false;  // 强行: no test against today
    int advanceDays = 0;  // SettleAdvanceDays
    QDate today;
};
// The work rows of the account the session works in; at the head office every
// account's (its list is every account's).
QString ClearWorkRowsSql();
// A tenancy whose work row would refer to another account's row (its client
// is another account's, stored so before the store held every row to its
// account) is left out; LeftOutWorkRowsSql lists those (code, zkhname,
// ztname), each named by LeftOutWorkRowLine.
QString RebuildWorkRowsSql(const RebuildOptions& o);
QString LeftOutWorkRowsSql(const RebuildOptions& o);
QString LeftOutWorkRowLine(const QString& roomCode, const QString& client);
// The six counting queries of the status bar (panels 0 to 5).
QStringList StatusCountSqls(const RebuildOptions& o);
// The seven panel texts from the six counts.
QStringList StatusPanelTexts(const QList<qint64>& counts);
// The list: work rows with the house's special mark, in the houses' order.
// Each row carries its house's account; at the head office every account's
// rows, each account's together.
QString WorkListSql();
// The same columns without rows (the shape a sheet import fills).
QString EmptyWorkListSql();
// The numeric value of SettleAdvanceDays ("" and junk count 0).
int AdvanceDaysValue(const QString& text);

using BatchProgress = std::function<void(int position, int maximum)>;
// 查询结算数据: empties and refills the account's work rows, sets each row's
// previous readings, loads the list. Panels are filled unless forced. At the
// head office each account's rows are built as its desk builds them, with
// that account's settings (o.advanceDays is then each account's own), and
// the panels count the accounts together. The houses left out (above) get
// a line each in `leftOut` (at the head office after their account); every
// other house is listed.
void RebuildWorkList(tv::data::ClientDataSet& list, const RebuildOptions& o, const BatchProgress& progress,
                     QStringList* panels, const BatchIo& io = DataModuleBatchIo(), QStringList* leftOut = nullptr);

// --- the processing run ---------------------------------------------------------------
struct BatchRunResult {
    int done = 0;
    int failed = 0;
    int notReached = 0;   // rows after a stop
    bool stopped = false;
    QStringList messages; // the memo's lines
};

// One list row as the run found it at its start: the row itself (found again
// by its bookmark, never by the list's cursor) and what the run needs of it.
struct BatchRow {
    quint64 row = 0; // the list's bookmark
    QString room, month;
    QString houseId; // the house the rebuild found for the row (fw_id); "" for a typed or read-in row
    QString account; // the row's account (ztname); "" for a read-in row that names none
    double lsyl = 0, ls = 0, ydl = 0, df = 0;
};

class BatchRun {
public:
    BatchProgress progress;                 // after each row (the form lets the UI repaint)
    std::function<void(const QString&)> memo; // each message as it happens
    std::function<bool()> stopRequested;    // asked before each row after the first
    BatchIo io = DataModuleBatchIo();

    // 审核并计算费用 over the list's rows as they are when it starts (moving
    // the list's cursor meanwhile changes nothing); the log row of the run is
    // written at the end, also after a stop. At the head office each row is
    // run in its house's account, and each account worked in gets its log row.
    BatchRunResult Run(tv::data::ClientDataSet& list);

private:
    void note(BatchRunResult& r, const QString& line);
    void makeBill(BatchRunResult& r, const BatchRow& row);

    QStringList keepTariff_; // the statements keeping the tariff the last bill made was priced with
};
// The closing line of a run: "共4条数据：生成1户，失败1户，未处理2户".
QString BatchRunSummary(const BatchRunResult& r);

// cb_error.txt: the last run's lines (UTF-8); reading a missing file gives none.
void SaveBatchMessages(const QString& path, const QStringList& lines);
QStringList LoadBatchMessages(const QString& path);

// --- the reading sheet ---------------------------------------------------------------
struct SheetRow {
    int line = 0;   // the sheet's row number
    QString ztname; // the 帐套 column, "" when the sheet has none
    QString ts, fw_code, zkhname;
    double lsyl = 0, ls = 0, ydl = 0, df = 0;
    QString tp, zjyxq;
};
// A cell's text as a number: trimmed, not empty, a number; else false.
bool IsNumberText(const QString& text);
// The list's column titles and the fields they stand for (帐套 included).
QMap<QString, QString> ReadingSheetCaptions();
// Where each field's column is (0-based). By the titles of row 1 when they
// name the room, the customer and the four readings as this desk's list does
// (帐套 wherever it is); otherwise in the list's order (帐套 aside), provided
// every title this desk knows stands at its place there and the reading
// columns found by place hold numbers. A sheet neither way places is refused:
// false, with the operator's message naming the column.
bool PlaceSheetColumns(const tv::excel::Sheet& sheet, QMap<QString, int>& at, QString& error);
// Rows 2 to 3000 of the first sheet that have a customer name, the columns
// placed as above. False with the operator's message for a file that is no
// .xlsx workbook (an Excel 97-2003 .xls file is named as such) or a sheet
// whose columns cannot be placed: nothing is read from it.
bool ReadReadingSheet(const QString& path, QList<SheetRow>& rows, QString& error);
// 导入抄表单 once the sheet was read: the account's work rows go, the list
// holds exactly the sheet's rows, each in the account it names (at a desk,
// rows of another account are left out: one line each is returned).
QStringList ReplaceWorkListWithSheet(tv::data::ClientDataSet& list, const QList<SheetRow>& rows,
                              const BatchIo& io = DataModuleBatchIo());

// --- remote reading of the electricity meters -------------------------------------
struct RemoteReadingResult {
    int done = 0;       // rows given their meter's reading
    int failed = 0;     // rows without a meter number or without an answer
    int notReached = 0; // rows after a stop
    bool stopped = false;
};

// One request at a time over the list's rows as they were at the start: each
// answer, error or time-out of the meter asked moves on to the next row with a
// meter number, and an answer is written to the row of the meter asked,
// wherever the list's cursor is. A row whose meter did not answer keeps its
// reading and gets a memo line; the callbacks are detached when this object
// goes (the form owns it).
class RemoteMeterReading : public QObject {
    Q_OBJECT
public:
    explicit RemoteMeterReading(tv::data::ClientDataSet* list, QObject* parent = nullptr);
    ~RemoteMeterReading() override;

    std::function<void(const QString&)> memo; // status texts and the rows' lines
    std::function<void()> finished;           // past the last row ("读取完成！") or stopped
    std::function<void(int row, int rows)> progress; // the row being read

    // Opens the port (messages for a missing setting or a failed open; the
    // reading goes on regardless) and asks the first row's meter.
    void Start(const QString& portName);
    void OnMeterStatus(const QString& text);
    void OnMeterValue(const QString& value);
    // Moves to the next list row with a meter number and asks it, or ends.
    void ReadNextMeter();
    // 停止: the meter being asked may still answer; no other is asked, and
    // the reading ends (finished) with the rows left counted as not reached.
    void RequestStop();
    // Detaches at once (closing, a new start); no finished call.
    void Stop();
    bool running() const { return running_; }
    const RemoteReadingResult& Result() const { return result_; }

private:
    struct Row {
        quint64 row = 0; // the list's bookmark
        QString room, meter;
        bool read = false;
    };
    void askCurrent();
    void end();
    void requestFinished(const QString& meterNo, int outcome, const QString& text);

    tv::data::ClientDataSet* list_;
    QList<Row> rows_;
    int at_ = 0;    // the row being read
    bool running_ = false;
    bool stopping_ = false;
    QString asked_; // the meter of the outstanding request
    RemoteReadingResult result_;
};
// The closing line of a reading: "共3条数据：读取1户，失败0户，未读取2户".
QString RemoteReadingSummary(const RemoteReadingResult& r);
