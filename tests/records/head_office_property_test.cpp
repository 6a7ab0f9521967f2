// The head office (总公司, which sees every account) works as a desk of the
// row's own account, over every registered form: two accounts share room
// codes, client names, bank, type and building names and operator codes, and
// number their documents apart. Each form is opened on a row of account A (the
// one whose name sorts last: a statement that finds a row by code or name
// alone meets account B's row first), and the operator goes through what it
// offers: every enabled button, every entry of its pop-up menus and menu bar,
// a double click on each list's current row, 保存 after each start with
// nothing typed, with a typed value and after the form and the main window
// were minimised and restored mid-edit, the lists chosen before a picker of
// the edit, every picker answered once with A's row and once with B's row of
// the same code. The head office has banks, types, a building and a client
// of its own under the same names. Every step closes the form: the session
// is in the account logged in to again, and a minimise and restore never
// changed the account the form works in. A list that showed several
// accounts' rows shows the same accounts after the action (a list read again
// keeps the account it was filled in). After each step, on the server:
//  - account B is byte for byte as it was (A, where B's row was picked for a
//    new document started with 新增: the document is B's then);
//  - no stored row changed account;
//  - every row refers only to rows of its own account (bank, type, building,
//    client, house, tenancy, check-out ids);
//  - every new document number is the next free one in its account's series;
//  - every operator keeps its account;
//  - no log row or text sent about a room is filed under the head office;
//  - after 保存, the form's current row is the saved row.
// And each step is held against the own desk of the step's account: logged
// in to A, the same form opened on A's rows, the same typing, picks (A's
// rows) and answers, from the same rows; it must store in A what the head
// office stored there, row by row and column by column (ids, times of day
// and a password's salted hash aside), and say the same (a refusal where the
// desk stores fails, and so does a store where the desk refuses). A step
// that stored only the head office's own rows (a new document about no
// account's row) worked as 总公司's own desk and is not held against A's.
// Only the actions declared to work over every account may change account
// B, and only as B's own desk does with the same input: 开始分析 of the
// integrity analysis, and the month's batch (批量抄表: 查询结算数据 builds
// every account's work rows, 审核并计算费用 bills every row listed).
// Differences known and being mended elsewhere are excused one a line
// (kKnownDifferences) and listed at the end of the shard.
// The rows: both accounts as TwoAccounts builds them with their lists, the
// head office's own lists, house and client under the same names, a row
// stored before the account rule (B's tenancy naming A's client), a house
// due this month in each account (the batch lists it), the owners' next
// payment dates, the houses' meters on a simulated bus, a camera for the
// documents' photos: every road reaches its save.
// Besides buttons, pop-up and menu-bar entries and double clicks, the walk
// switches each tab page and walks what that page offers, and after an
// action that fills a list the operator types into (the month's readings)
// it types into A's row and goes on with each action the form offers then.
// A registered form that does not open, or offers nothing to do, fails.
// What a form offers is found by walking its controls; the pickers are the
// forms it shows through the form runner. The forms fall in shards that
// ctest runs side by side.
#include "tests/records/EditCycleTable.h"
#include "tests/support/TwoAccounts.h"
#include "tests/support/RowDifference.h"
#include "tests/sim/FakeCamera.h"
#include "tests/sim/MeterSim.h"

#include "classlib/csAllClass.h"
#include "core/AccountContext.h"
#include "core/DataModule_DocNo.h"
#include "core/FormRegistry.h"
#include "core/uMain.h"
#include "platform/report/Output.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRunner.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"
#include "tenancy/meters/zdb.h"

#include <QApplication>
#include <vector>
#include <QPointer>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace {

using edit_cycle::PathOf;
using tv::data::ClientDataSet;
using tv::data::DataSetState;

// --- what the server holds ---------------------------------------------------------------

using Row = std::map<QString, QString>;
struct Table {
    std::vector<Row> rows;
    std::map<QString, size_t> byId;   // tables with an id
};
using Stored = std::map<QString, Table>;

// The meter of an account's house: twelve digits, the account's number
// (A 1, B 2, the head office 3) and the room's ("A#103": 103).
QString MeterOf(int account, const QString& room)
{
    return QStringLiteral("00000000%1%2").arg(account).arg(room.section(QLatin1Char('#'), 1).right(3));
}

QString cell(const Row& r, const char* column)
{
    const auto it = r.find(QString::fromLatin1(column));
    return it == r.end() ? QString() : it->second;
}

QString lineOf(const QString& table, const Row& r)
{
    QString line = table;
    for (const auto& [column, value] : r)
        line += QLatin1Char('|') + column + QLatin1Char('=') + value;
    return line;
}

// Columns holding the id of another row (design/schema.md), by the kinds of
// baseinfo rows they mean that for (none: every row of the table).
struct Reference {
    const char* table;
    const char* column;
    const char* target;
    std::vector<int> flags;
};
const Reference kReferences[] = {
    {"baseinfo", "cw_id", "baseinfo", {8, 23, 111, 999}},          // bank
    {"baseinfo", "main_tree", "baseinfo", {8, 23, 111, 567, 222}}, // income/expense type, to-bank
    {"baseinfo", "expand8", "baseinfo", {2, 4, 111, 999}},         // client's house, house type, paid row
    {"baseinfo", "bm_id", "baseinfo", {8, 10}},                    // house of an income or a mark
    {"client_into", "fw_id", "baseinfo", {}},
    {"client_into", "kh_id", "baseinfo", {}},
    {"client_into", "sflx_type", "baseinfo", {}},
    {"client_into", "tf_id", "tf", {}},
    {"cb", "fw_id", "baseinfo", {}},
    {"cb", "kh_id", "baseinfo", {}},
    {"cb", "sflx_type", "baseinfo", {}},
    {"tf", "fw_id", "baseinfo", {}},
    {"tf", "sflx_type", "baseinfo", {}},
    {"bfy", "fw_id", "baseinfo", {}},
    {"bfy", "sflx_type", "baseinfo", {}},
    {"bfy_yz", "fw_id", "baseinfo", {}},
    {"bfy_yz", "sflx_type", "baseinfo", {}},
    {"plcb", "fw_id", "baseinfo", {}},
    {"plcb", "kh_id", "baseinfo", {}},
    {"cx_zs", "fw_id", "baseinfo", {}},
};

// The numbered documents: each kind counts per account.
struct Series {
    const char* table;
    const char* prefix;
    int flag;   // baseinfo's kind, 0 elsewhere
};
const Series kSeries[] = {
    {"baseinfo", "Djd", 29}, {"baseinfo", "Srd", 8},  {"baseinfo", "Zcd", 23},  {"client_into", "Rzd", 0},
    {"tf", "Tfd", 0},        {"bfy", "Bfd", 0},       {"cb", "Sfd", 0},         {"baseinfo", "Gzc", 111},
    {"bfy_yz", "BfY", 0},    {"baseinfo", "Ffz", 999},
};

// A number of the series (prefix and seven digits or more), else "".
QString inSeries(const QString& prefix, const QString& number)
{
    return number.startsWith(prefix) && number.size() >= prefix.size() + 7 ? number : QString();
}
// Which of two numbers of one series comes later.
bool earlier(const QString& a, const QString& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

// --- answering what the form asks ------------------------------------------------------------

// Message boxes: the operator goes ahead (是, else 确定); an input box asks
// the head office which account: A's.
class GoAhead : public tv::ui::DialogHandler {
public:
    explicit GoAhead(QString account) : account_(std::move(account)), previous_(tv::ui::Dialogs::handler())
    {
        tv::ui::Dialogs::setHandler(this);
    }
    ~GoAhead() override { tv::ui::Dialogs::setHandler(previous_); }
    tv::ui::Button show(const tv::ui::Message& m) override
    {
        said << m.text;
        messages << m.text;
        using tv::ui::Button;
        return m.buttons.testFlag(Button::Yes) ? Button::Yes : m.buttons.testFlag(Button::Ok) ? Button::Ok : Button::Cancel;
    }
    bool input(const QString&, const QString& prompt, QString& value) override
    {
        said << prompt;
        value = account_;
        return true;
    }
    QStringList said;
    QStringList messages;   // what the program told the operator (no input box's prompt)

private:
    QString account_;
    tv::ui::DialogHandler* previous_;
};

QString Caption(QAbstractButton* b) { return b->text().remove(QLatin1Char('&')).trimmed(); }

bool Leaves(QAbstractButton* b)
{
    static const QStringList leaving = {QStringLiteral("退出"), QStringLiteral("关闭"), QStringLiteral("返回")};
    return leaving.contains(Caption(b));
}
bool Saves(const QString& caption)
{
    return caption.contains(QStringLiteral("保存")) || caption.startsWith(QStringLiteral("确定"))
        || caption.startsWith(QStringLiteral("确认"));
}
bool Saves(QAbstractButton* b) { return Saves(Caption(b)); }
bool Cancels(const QString& caption) { return caption == QLatin1String("取消"); }

// A button of the form's own: a push button or a tool button (选 beside a
// field, an action of a tool bar), not one a tab bar or a list makes for itself.
bool OwnButton(QWidget* form, QAbstractButton* b)
{
    if (b->window() != form || (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)))
        return false;
    for (QObject* p = b->parent(); p && p != form; p = p->parent())
        if (qobject_cast<QTabBar*>(p) || qobject_cast<QAbstractItemView*>(p))
            return false;
    return true;
}

QAbstractButton* ButtonAt(QWidget* form, const QString& path)
{
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
        if (OwnButton(form, b) && PathOf(form, b) == path)
            return b->isVisible() && b->isEnabled() ? b : nullptr;
    return nullptr;
}

// What the operator can do on a form: a button, an entry of a pop-up menu
// or of the menu bar, a double click on a list's current row. Found on one
// form, run on a fresh one of the same class.
struct Act {
    QString label;     // for the report: what it says and where it is
    QString caption;   // what it says (保存, 取消, ...)
    std::function<bool(QWidget*)> run;   // false: not there on that form
};

Act ButtonAct(const QString& path, const QString& caption)
{
    return {QStringLiteral("%1 (%2)").arg(caption, path), caption, [path](QWidget* w) {
                QAbstractButton* b = ButtonAt(w, path);
                if (!b)
                    return false;
                QTest::mouseClick(b, Qt::LeftButton);
                QApplication::processEvents();
                return true;
            }};
}

// Menu entries that only look at the list (its columns, a spreadsheet of it).
bool OnlyLooks(const QString& text)
{
    return text.contains(QStringLiteral("导出")) || text.contains(QStringLiteral("Excel"), Qt::CaseInsensitive)
        || text.contains(QStringLiteral("自定义显示字段"));
}

// Every action the form offers now but those that leave it.
std::vector<Act> Acts(QWidget* form)
{
    std::vector<Act> out;
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
        if (OwnButton(form, b) && b->isVisible() && b->isEnabled() && !Leaves(b))
            out.push_back(ButtonAct(PathOf(form, b), Caption(b)));
    // Pop-up and menu-bar entries, as the discovery finds them.
    for (tvtest::FormAction& a : tvtest::ActionsOf(form)) {
        if (!a.what.startsWith(QStringLiteral("menu ")))
            continue;
        const QString caption = a.what.section(QLatin1Char('/'), -1).section(QStringLiteral(": "), -1).trimmed();
        if (OnlyLooks(caption) || caption == QLatin1String("退出") || caption == QLatin1String("关闭"))
            continue;
        auto run = a.run;
        // The operator's right button goes down on the control first (a room
        // button takes the room then); on a list it would move the row.
        const QString host = a.what.startsWith(QStringLiteral("menu of "))
            ? a.what.mid(8).section(QStringLiteral(": "), 0, 0)
            : QString();
        out.push_back({a.what, caption, [run, host](QWidget* w) {
                           auto* h = host.isEmpty() ? nullptr : tvtest::ByPath<QWidget>(w, host);
                           if (h && h->isVisible() && !qobject_cast<QAbstractItemView*>(h)
                               && !qobject_cast<QAbstractItemView*>(h->parentWidget())) {
                               QTest::mousePress(h, Qt::RightButton, {}, h->rect().center());
                               QTest::mouseRelease(h, Qt::RightButton, {}, h->rect().center());
                               QApplication::processEvents();
                           }
                           const bool there = run(w);
                           tvtest::CloseMenus();
                           QApplication::processEvents();
                           return there;
                       }});
    }
    // A double click on each list's current row (the row the walk stands on).
    for (tv::widgets::GridView* g : form->findChildren<tv::widgets::GridView*>()) {
        if (g->window() != form || !g->isVisible() || !g->isEnabled() || !g->model() || g->model()->rowCount() == 0)
            continue;
        const QString path = PathOf(form, g);
        out.push_back({QStringLiteral("double click on the current row of %1").arg(path), QString(), [path](QWidget* w) {
                           auto* v = tvtest::ByPath<tv::widgets::GridView>(w, path);
                           if (!v || !v->isVisible() || !v->isEnabled() || !v->model() || v->model()->rowCount() == 0)
                               return false;
                           ClientDataSet* ds = v->dataSet();
                           const int row = ds && ds->Active() && ds->RecNo() > 0 ? ds->RecNo() - 1 : 0;
                           int column = 0;
                           while (column < v->model()->columnCount() - 1 && v->isColumnHidden(column))
                               ++column;
                           const QModelIndex index = v->model()->index(row, column);
                           static_cast<QAbstractItemView*>(v)->scrollTo(index);
                           QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(index).center());
                           QApplication::processEvents();
                           return true;
                       }});
    }
    return out;
}

// --- differences from the desk known and being mended ---------------------------------------

// One line each: the form, the step (a part of its label), a part of the
// line that differs, and what differs. Each goes once its mending is in.
struct KnownDifference {
    const char* form;
    const char* step;
    const char* differs;
    const char* why;
};
const std::vector<KnownDifference> kKnownDifferences = {
    {"TfrmBaseinfo", "then 选 (PageControl1/qt_tabwidget_stackedwidget/TabSheet1/GroupBox_17/btn_sel_sr)",
     "the head office stores, the desk does not: new: ",
     "其他收入 at 总公司, 新增 then 选 a house: \"ZZ9\" typed as the amount stores an income of 0, the desk refuses it"},
    {"TfrmBaseinfo", "then 选 (PageControl1/qt_tabwidget_stackedwidget/TabSheet1/GroupBox_17/btn_sel_sr)",
     "the desk says \"输入不正确，请输入数值型！\", the head office \"\"",
     "其他收入 at 总公司, 新增 then 选 a house: the amount \"ZZ9\" is not refused (the desk says 请输入数值型)"},
};

// --- the property ------------------------------------------------------------------------

class HeadOfficeProperty : public TwoAccounts {
protected:
    void SetUp() override
    {
        TwoAccounts::SetUp();
        if (HasFatalFailure())
            return;
        tv::core::ClearFormRegistry();
        RegisterProgramForms();
        ProgramDir = prog.path();
        PrevFunctionCode = 3;
        FunctionTitle = QStringLiteral("测试");
        CanEditPaidBills = true;
        CanAudit = true;
        // Every action the house list's pop-up offers an operator allowed everything.
        CanCollectRent = true;
        CanForceChange = true;
        CanCorrectCharges = true;
        CanViewJournal = true;
        for (const auto& [table, order] : businessTables())
            tables_ << table;
        tv::report::setPrintDialogHandler([](QPrinter&, int, int) { return false; });
        // The meters of the houses on a bus the program reaches, a camera for the documents' photos.
        ASSERT_TRUE(meters_.isOpen()) << meters_.errorString().toStdString();
        // (The head office's own house has a meter the bus does not answer for.)
        for (int account : {1, 2})
            for (const char* room : {"A#101", "A#102", "A#103"})
                meters_.addMeter(MeterOf(account, QString::fromLatin1(room)), 10000 * account, true);
        MeterComPort = meters_.device();
        // The program's main window, as the forms consult it (the house list
        // offers 查看详细情况 and 查看合同并纠正 when its tool buttons are on);
        // not shown, so no login runs.
        program_ = std::make_unique<TfrmMain>();
        main_ = std::make_unique<QMainWindow>();
        main_->setWindowTitle(QStringLiteral("Tenvoro物业租赁系统"));
        main_->show();
        watchdog_.start();
    }
    void TearDown() override
    {
        watchdog_.stop();
        QString ignored;
        CloseMeterPort(ignored);
        if (MeterReceiver())
            MeterReceiver()->timer()->stop();
        MeterComPort.clear();
        main_.reset();
        program_.reset();
        tv::report::setPrintDialogHandler({});
        tv::core::ClearFormRegistry();
        CanEditPaidBills = false;
        CanCollectRent = CanForceChange = CanCorrectCharges = CanViewJournal = false;
        TwoAccounts::TearDown();
    }

    QString A() const { return other(); }
    QString B() const { return mine(); }

    // Every row of the business tables and of the shared blacklist, through this desk's connection.
    Stored Read() const
    {
        Stored out;
        for (const QString& table : tables_) {
            ClientDataSet ds;
            OpenSql(QStringLiteral("select * from fw_data_xzl_my..%1").arg(table), &ds);
            Table& t = out[table];
            const int key = ds.FieldIndex(QStringLiteral("id"));
            for (int r = 0; r < ds.RecordCount(); ++r) {
                Row row;
                for (int c = 0; c < ds.FieldCount(); ++c)
                    row[ds.Fields(c).FieldName().toLower()] = ds.cellIsNull(r, c) ? QStringLiteral("<null>") : ds.cellText(r, c);
                if (key >= 0)
                    t.byId[ds.cellText(r, key)] = t.rows.size();
                t.rows.push_back(std::move(row));
            }
        }
        return out;
    }

    static QStringList Lines(const Stored& s)
    {
        QStringList out;
        for (const auto& [table, t] : s)
            for (const Row& r : t.rows)
                out << lineOf(table, r);
        out.sort();
        return out;
    }

    // The account of a row of a table by its id ("" when there is none).
    static QString AccountOf(const Stored& s, const QString& table, const QString& id)
    {
        const auto t = s.find(table);
        if (t == s.end())
            return QString();
        const auto r = t->second.byId.find(id);
        return r == t->second.byId.end() ? QString() : cell(t->second.rows[r->second], "ztname");
    }

    // Rows referring to a row of another account, as lines.
    static std::set<QString> CrossReferences(const Stored& s)
    {
        std::set<QString> out;
        for (const Reference& ref : kReferences) {
            const auto t = s.find(QString::fromLatin1(ref.table));
            if (t == s.end())
                continue;
            for (const Row& r : t->second.rows) {
                if (!ref.flags.empty()
                    && std::find(ref.flags.begin(), ref.flags.end(), cell(r, "flag").toInt()) == ref.flags.end())
                    continue;
                const QString v = cell(r, ref.column).trimmed();
                if (v.isEmpty() || v == QLatin1String("<null>") || v == QLatin1String("0"))
                    continue;
                const QString to = AccountOf(s, QString::fromLatin1(ref.target), v);
                if (!to.isEmpty() && to != cell(r, "ztname"))
                    out.insert(QStringLiteral("%1 %2 (account %3) %4=%5 is a row of account %6")
                                   .arg(QLatin1String(ref.table), cell(r, "id"), cell(r, "ztname"),
                                        QLatin1String(ref.column), v, to));
            }
        }
        return out;
    }

    // What a step broke, one line each; `untouched` is the account the
    // step's row is not of (B, or A where a new document took B's row).
    QStringList Crossings(const Stored& before, const Stored& after, const QString& untouched) const
    {
        QStringList out;
        const QString which = untouched == B() ? QStringLiteral("B") : QStringLiteral("A");
        // That account byte for byte.
        auto linesOf = [&](const Stored& s) {
            QStringList lines;
            for (const auto& [table, t] : s)
                for (const Row& r : t.rows)
                    if (cell(r, "ztname") == untouched)
                        lines << lineOf(table, r);
            lines.sort();
            return lines;
        };
        const QStringList b0 = linesOf(before), b1 = linesOf(after);
        if (b0 != b1) {
            for (const QString& l : b0)
                if (!b1.contains(l))
                    out << QStringLiteral("account %1 changed, gone: ").arg(which) + l;
            for (const QString& l : b1)
                if (!b0.contains(l))
                    out << QStringLiteral("account %1 changed, new:  ").arg(which) + l;
        }
        // No row changes account; a new row has one.
        for (const auto& [table, t] : after)
            for (const Row& r : t.rows) {
                const QString id = cell(r, "id");
                const QString was = id.isEmpty() ? QString() : AccountOf(before, table, id);
                const QString now = cell(r, "ztname");
                if (!was.isEmpty() && was != now)
                    out << QStringLiteral("%1 %2 moved from account %3 to %4").arg(table, id, was, now);
                if (now.isEmpty() || now == QLatin1String("<null>"))
                    out << QStringLiteral("%1 %2 has no account").arg(table, lineOf(table, r));
            }
        // References inside the row's account.
        const std::set<QString> crossed = CrossReferences(before);
        for (const QString& c : CrossReferences(after))
            if (!crossed.count(c))
                out << c;
        // New numbers: the next free ones of the row's account's series.
        for (const Series& k : kSeries) {
            const auto bt = before.find(QString::fromLatin1(k.table));
            const auto at = after.find(QString::fromLatin1(k.table));
            if (at == after.end())
                continue;
            const QString prefix = QString::fromLatin1(k.prefix);
            std::map<QString, QString> last;             // account -> highest number before
            std::map<QString, QStringList> taken;        // account -> numbers newly given
            std::map<QString, QStringList> rowsOf;
            auto ofKind = [&](const Row& r) { return !k.flag || cell(r, "flag").toInt() == k.flag; };
            if (bt != before.end())
                for (const Row& r : bt->second.rows) {
                    const QString n = inSeries(prefix, cell(r, "dj_h").trimmed());
                    QString& l = last[cell(r, "ztname")];
                    if (ofKind(r) && !n.isEmpty() && earlier(l, n))
                        l = n;
                }
            for (const Row& r : at->second.rows) {
                if (!ofKind(r))
                    continue;
                const QString number = cell(r, "dj_h").trimmed();
                if (number.isEmpty() || number == QLatin1String("<null>"))
                    continue;
                QString was;
                if (bt != before.end()) {
                    const auto it = bt->second.byId.find(cell(r, "id"));
                    if (it != bt->second.byId.end())
                        was = cell(bt->second.rows[it->second], "dj_h").trimmed();
                }
                if (was == number)
                    continue;
                const QString account = cell(r, "ztname");
                taken[account] << number;
                rowsOf[account] << QStringLiteral("%1 %2 %3").arg(QLatin1String(k.table), cell(r, "id"), number);
            }
            for (auto& [account, numbers] : taken) {
                std::sort(numbers.begin(), numbers.end(), earlier);
                QStringList next;
                for (QString n = last[account]; next.size() < numbers.size();)
                    next << (n = NextNumberAfter(prefix, n));
                if (numbers != next)
                    out << QStringLiteral("numbered outside account %1's series (next free %2): %3")
                               .arg(account, next.value(0), rowsOf[account].join(QStringLiteral(", ")));
            }
        }
        // A row about an account's room (a log row, a text sent) is filed in
        // that account: the head office has no rooms.
        for (const char* table : {"log1", "dx"}) {
            // The room codes of the accounts' houses that the head office has no house of.
            // (The head office's own house has the same code as A's and B's:
            // the walk stands on their rows, never on the head office's.)
            std::set<QString> accountRooms;
            if (const auto houses = after.find(QStringLiteral("baseinfo")); houses != after.end())
                for (const Row& r : houses->second.rows)
                    if (cell(r, "flag") == QLatin1String("4") && cell(r, "ztname") != HeadOfficeName)
                        accountRooms.insert(cell(r, "code").trimmed());
            auto filed = [&](const Stored& st) {
                QStringList lines;
                const auto t = st.find(QString::fromLatin1(table));
                if (t != st.end())
                    for (const Row& r : t->second.rows) {
                        const QString room = cell(r, "fw_code").trimmed();
                        if (cell(r, "ztname") == HeadOfficeName && accountRooms.count(room))
                            lines << lineOf(QString::fromLatin1(table), r);
                    }
                return lines;
            };
            const QStringList was = filed(before);
            for (const QString& l : filed(after))
                if (!was.contains(l))
                    out << QStringLiteral("a row about a room filed under the head office: ") + l;
        }
        // Operators keep their account.
        const auto ops = after.find(QStringLiteral("baseinfo"));
        if (ops != after.end())
            for (const Row& r : ops->second.rows)
                if (cell(r, "flag") == QLatin1String("9") && cell(r, "expand2") != cell(r, "ztname"))
                    out << QStringLiteral("operator %1 %2 of account %3 has account %4")
                               .arg(cell(r, "id"), cell(r, "code"), cell(r, "ztname"), cell(r, "expand2"));
        return out;
    }

    // --- the forms -------------------------------------------------------------------------

    struct FormRef {
        QString cls;
        int code = 0;
    };
    // Every registered form, once per function code and once by name where no code opens it.
    std::vector<FormRef> AllForms()
    {
        std::vector<FormRef> out;
        std::set<QString> seen;
        auto probe = [&](const tv::core::FormFactory& factory, int code, const QString& name) {
            FunctionCode = code;
            QString cls = name;
            if (code) {
                QPointer<QWidget> w = factory ? factory() : nullptr;
                if (!w) {   // walked all the same: it fails as a form that does not open
                    out.push_back({QStringLiteral("(function %1)").arg(code), code});
                    return;
                }
                cls = QString::fromLatin1(w->metaObject()->className());
                delete w.data();
            }
            if (!code && seen.count(cls))
                return;
            seen.insert(cls);
            out.push_back({cls, code});
        };
        for (int code : tv::core::RegisteredFunctionCodes())
            probe(tv::core::FunctionForm(code), code, QString());
        for (const QString& name : tv::core::RegisteredFormNames())
            probe(tv::core::NamedForm(name), 0, name);
        return out;
    }

    // What the opener has current when it opens a form: the account's (A's)
    // house, client, bill, owner or fixed expense (as the house list, the
    // client list and the owner page hand them over).
    void OpenerOn(const QString& cls, const QString& account)
    {
        const Rows& a = rows(account);
        OpenSql(QStringLiteral("select * from baseinfo where flag=4") + ZtAndClause, DM->cdsFw);
        DM->cdsFw->Locate(QStringLiteral("id"), tv::data::Value(a.house101));
        OpenSql(QStringLiteral("select * from baseinfo where flag=2") + ZtAndClause, DM->cdsClient);
        DM->cdsClient->Locate(QStringLiteral("id"), tv::data::Value(a.client101));
        OpenSql(QStringLiteral("select * from cb where thismonth='202405'") + ZtAndClause, DM->cdsCb);
        DM->cdsCb->Locate(QStringLiteral("id"), tv::data::Value(a.unpaidBill));
        const bool vacant = cls == QLatin1String("TfrmRz");
        PickedHouseId = QString::number(vacant ? a.house102 : a.house101);
        PickedCode = vacant ? QStringLiteral("A#102") : QStringLiteral("A#101");
        PickedInfo = QStringLiteral("A");
        PickedDxze = vacant ? QStringLiteral("N102") : QStringLiteral("N101");
        PickedId.clear();
        PickedName.clear();
        PickedMeterNo.clear();
        if (cls == QLatin1String("TfrmYz_fk") || cls == QLatin1String("TfrmBfy_yz1")) {
            PickedId = QString::number(a.owner);
            PickedName = QStringLiteral("赵业主");
            PickedCode = QStringLiteral("A#101");
            PickedMeterNo = QStringLiteral("2000");
            PickedInfo = QStringLiteral("2024-05-15");
        } else if (cls == QLatin1String("TfrmGdzc_fk")) {
            PickedId = QString::number(lists(account).fixedExpense);
            PickedName = QStringLiteral("保洁");
            PickedCode = QStringLiteral("300");
            PickedInfo = QStringLiteral("2024-05-15");
        }
    }

    // The account of a listed row: its ztname, else the row of that id.
    QString RowAccount(ClientDataSet* ds, int row, const Stored& s) const
    {
        const int z = ds->FieldIndex(QStringLiteral("ztname"));
        if (z >= 0)
            return ds->cellText(row, z);
        const int id = ds->FieldIndex(QStringLiteral("id"));
        if (id < 0)
            return QString();
        QString found;
        for (const auto& [table, t] : s) {
            const QString acc = AccountOf(s, table, ds->cellText(row, id));
            if (acc.isEmpty())
                continue;
            if (!found.isEmpty() && found != acc)
                return QString();   // the same id in two tables of two accounts
            found = acc;
        }
        return found;
    }

    // A row of `account` in ds with a twin of the other account of the same
    // code or name (else any row of `account`); -1 when there is none. With
    // `twinOf` >= 0: the row of `account` with the same code as that row.
    int RowOf(ClientDataSet* ds, const QString& account, const Stored& s, int twinOf = -1) const
    {
        // A twin has the same value in the first of these columns in which one of the other account is alike.
        static const char* keys[] = {"fw_code", "code", "name", "zkhname", "lxr", "khname", "dj_h"};
        const int n = ds->RecordCount();
        std::vector<QString> accounts(n);
        for (int r = 0; r < n; ++r)
            accounts[r] = RowAccount(ds, r, s);
        auto twin = [&](int of, auto&& wanted) {
            for (const char* k : keys) {
                const int f = ds->FieldIndex(QString::fromLatin1(k));
                if (f < 0 || ds->cellText(of, f).isEmpty())
                    continue;
                for (int r = 0; r < n; ++r)
                    if (r != of && wanted(accounts[r]) && ds->cellText(r, f) == ds->cellText(of, f))
                        return r;
            }
            return -1;
        };
        if (twinOf >= 0)
            return twin(twinOf, [&](const QString& a) { return a == account; });
        int any = -1;
        for (int r = 0; r < n; ++r) {
            if (accounts[r] != account)
                continue;
            if (any < 0)
                any = r;
            if (twin(r, [&](const QString& a) { return !a.isEmpty() && a != account; }) >= 0)
                return r;
        }
        return any;
    }

    // Each building tree of the form on the account's first building, as
    // the operator clicks one first (at the head office the buildings stand
    // under their account): its rooms are shown then.
    static void OnBuildingOf(QWidget* form, const QString& account)
    {
        for (QTreeWidget* t : form->findChildren<QTreeWidget*>()) {
            if (t->window() != form || !t->isVisible() || !t->isEnabled() || t->topLevelItemCount() == 0)
                continue;
            QTreeWidgetItem* item = nullptr;
            for (QTreeWidgetItemIterator it(t); *it && !item; ++it)
                if ((*it)->childCount() == 0 && (!(*it)->parent() || (*it)->parent()->text(0) == account))
                    item = *it;
            for (QTreeWidgetItemIterator it(t); *it && !item; ++it)
                if ((*it)->childCount() == 0)
                    item = *it;
            if (!item)
                continue;
            t->scrollToItem(item);
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(item).center());
            QApplication::processEvents();
        }
    }

    // Each list of the form on a row of the account (A).
    void OnRowsOf(QWidget* form, const Stored& s, const QString& account)
    {
        OnBuildingOf(form, account);
        for (tv::widgets::GridView* g : form->findChildren<tv::widgets::GridView*>()) {
            ClientDataSet* ds = g->dataSet();
            if (!ds || !ds->Active() || ds->RecordCount() == 0 || ds->State() != DataSetState::Browse)
                continue;
            const int r = RowOf(ds, account, s);
            if (r >= 0 && ds->RecNo() != r + 1)
                ds->setRecNo(r + 1);
            if (qEnvironmentVariableIsSet("TV_HEAD_OFFICE_VERBOSE") && ds->FindField(QStringLiteral("id")))
                std::printf("  list %s on %s (account %s)\n", PathOf(form, g).toUtf8().constData(),
                            ds->FieldByName(QStringLiteral("id")).AsString().toUtf8().constData(),
                            RowAccount(ds, ds->RecNo() - 1, s).toUtf8().constData());
        }
    }

    // A picker: a form the runner shows with a list holding rows of account A.
    // Answered with A's row (pickB: B's row of the same code) by a double
    // click on it, else by its 选择/确定; without such a row it is closed.
    // Any other form is accepted as shown.
    void Answer(QDialog* d, bool pickB, const Stored& s)
    {
        QApplication::processEvents();
        // At an account's own desk its rows are picked (it sees no other's).
        const QString home = desk_.isEmpty() ? A() : desk_;
        pickB = pickB && desk_.isEmpty();
        for (tv::widgets::GridView* g : d->findChildren<tv::widgets::GridView*>()) {
            ClientDataSet* ds = g->dataSet();
            if (!g->isVisible() || !ds || !ds->Active())
                continue;
            const int a = RowOf(ds, home, s);
            if (a < 0)
                continue;
            ++pickers_;
            pickerSeen_ = true;
            const int r = pickB ? RowOf(ds, B(), s, a) : a;
            if (r < 0) {
                d->reject();   // B's row is not offered
                return;
            }
            picked_ << QStringLiteral("%1 row %2 of account %3").arg(QString::fromLatin1(d->metaObject()->className()))
                           .arg(r)
                           .arg(RowAccount(ds, r, s));
            ds->setRecNo(r + 1);
            int column = 0;
            while (column < g->model()->columnCount() && g->isColumnHidden(column))
                ++column;
            const QModelIndex index = g->model()->index(r, column);
            static_cast<QAbstractItemView*>(g)->scrollTo(index);
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(index).center());
            if (!d->isVisible())
                return;
            for (QPushButton* b : d->findChildren<QPushButton*>()) {
                const QString c = Caption(b);
                if (b->isVisible() && b->isEnabled() && (c.startsWith(QStringLiteral("选")) || c == QLatin1String("确定"))) {
                    b->click();
                    break;
                }
            }
            if (d->isVisible())
                d->accept();
            return;
        }
        // Another form (a payment, the readings before a check-out): what its
        // lists offer, then filled in where it asks and confirmed.
        for (const QString& o : Offered(d))
            if (offers_.insert(o).second)
                nested_ << QString::fromLatin1(d->metaObject()->className()) + QStringLiteral(": ") + o;
        Fill(d, nullptr);
        QPointer<QPushButton> confirm;
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->window() == d && b->isVisible() && b->isEnabled() && Saves(b)) {
                confirm = b;
                QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
        // A form without a list that refused the confirming (a photo not
        // taken yet): the operator does what it offers, each other button
        // once, and confirms again.
        if (confirm && d->isVisible() && d->findChildren<tv::widgets::GridView*>().isEmpty()) {
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (d->isVisible() && b != confirm && b->window() == d && b->isVisible() && b->isEnabled() && !Leaves(b)
                    && !Saves(b) && !Cancels(Caption(b)))
                    QTest::mouseClick(b, Qt::LeftButton);
            if (confirm && d->isVisible() && confirm->isVisible() && confirm->isEnabled())
                QTest::mouseClick(confirm, Qt::LeftButton);
        }
        if (d->isVisible())
            d->accept();
    }

    // While in scope, the forms the runner shows are answered (Answer).
    struct Answering {
        Answering(HeadOfficeProperty* t, const Stored& s, bool pickB = false) : previous(tv::ui::FormRunner::hook())
        {
            tv::ui::FormRunner::setHook([t, &s, pickB](QDialog* d) { t->Answer(d, pickB, s); });
        }
        ~Answering() { tv::ui::FormRunner::setHook(previous); }
        tv::ui::FormRunner::Hook previous;
    };

    // A fresh form of `f` opened on account A's rows (or another account's), on screen.
    std::unique_ptr<QWidget> Open(const FormRef& f, const Stored& s, QString account = QString())
    {
        if (account.isEmpty())
            account = A();
        opened_ = account;
        tv::ui::AppLifecycle::reset();
        // Every run begins with the meter port closed, as the program starts.
        QString closed;
        CloseMeterPort(closed);
        OpenerOn(f.cls, account);
        FunctionCode = f.code;
        const tv::core::FormFactory factory = f.code ? tv::core::FunctionForm(f.code) : tv::core::NamedForm(f.cls);
        std::unique_ptr<QWidget> w(factory ? factory() : nullptr);
        if (!w)
            return w;
        w->setAttribute(Qt::WA_DeleteOnClose, false);   // this walk owns it
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
        OnRowsOf(w.get(), s, account);
        return w;
    }
    static void Close(std::unique_ptr<QWidget>& w)
    {
        if (!w)
            return;
        GoAhead yes{QString()};
        w->close();
        w.reset();
        QApplication::processEvents();
    }

    static bool Editing(QWidget* w)
    {
        auto* f = qobject_cast<EditCycleForm*>(w);
        return f && f->Editing();
    }

    // The rows in edit: (dataset, id, state).
    struct InEdit {
        QPointer<ClientDataSet> ds;
        QString id;
        DataSetState state;
    };
    static std::vector<InEdit> RowsInEdit(QWidget* w)
    {
        std::vector<InEdit> out;
        if (auto* f = qobject_cast<EditCycleForm*>(w))
            for (ClientDataSet* ds : f->EditedDataSets())
                if (ds->Active() && ds->State() != DataSetState::Browse)
                    out.push_back({ds, ds->FindField(QStringLiteral("id")) ? ds->FieldByName(QStringLiteral("id")).AsString()
                                                                           : QString(),
                                   ds->State()});
        return out;
    }

    // The account the step's row is of: A, or B where B's row was picked for
    // a new document started with 新增.
    QString Home() const { return pickB_ && newDocument_ ? B() : A(); }

    // What the lists of a form in edit offer: rows of the account of the
    // row in edit (else of the step's) only, no name twice.
    QStringList Offered(QWidget* w) const
    {
        QStringList wrong;
        QString home = Home();
        for (const InEdit& e : RowsInEdit(w))
            if (e.ds && e.ds->FindField(QStringLiteral("ztname"))
                && !e.ds->FieldByName(QStringLiteral("ztname")).AsString().trimmed().isEmpty()) {
                home = e.ds->FieldByName(QStringLiteral("ztname")).AsString().trimmed();
                break;
            }
        for (QComboBox* box : w->findChildren<QComboBox*>()) {
            if (box->window() != w || !box->isVisible() || !box->isEnabled())
                continue;
            const bool lookup = qobject_cast<tv::widgets::DBLookupComboBox*>(box);
            QStringList seen, twice, others;
            for (int i = 0; i < box->count(); ++i) {
                const QString text = box->itemText(i);
                if (!text.isEmpty() && seen.contains(text) && !twice.contains(text))
                    twice << text;
                seen << text;
                const QString id = box->itemData(i).toString();
                const QString account = lookup && !id.isEmpty() ? AccountOf(current_, QStringLiteral("baseinfo"), id) : QString();
                if (!account.isEmpty() && account != home)
                    others << QStringLiteral("%1 (%2 of account %3)").arg(text, id, account);
            }
            if (!twice.isEmpty())
                wrong << QStringLiteral("list %1 offers %2 twice").arg(PathOf(w, box), twice.join(QStringLiteral(", ")));
            if (!others.isEmpty())
                wrong << QStringLiteral("list %1 offers rows of another account: %2").arg(PathOf(w, box), others.join(QStringLiteral(", ")));
        }
        return wrong;
    }

    // The text fields the operator can type into now: before a start, the
    // list's own (search boxes), which are no part of the edit.
    static std::set<QWidget*> TextFields(QWidget* w)
    {
        std::set<QWidget*> out;
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            if (e->window() == w && e->isVisible() && e->isEnabled() && !e->isReadOnly())
                out.insert(e);
        return out;
    }

    // What the operator fills in before 保存 where the form asks for it: the
    // table's value typed into its field, the first entry of each list left
    // empty, "1" in each empty text field of the edit (not in the list's
    // search boxes, `searchBoxes`).
    static void Fill(QWidget* w, const edit_cycle::Entry* entry, const std::set<QWidget*>& searchBoxes = {})
    {
        if (entry && entry->field && w->findChild<QWidget*>(QString::fromLatin1(entry->field))) {
            if (entry->fill)
                if (auto* d = qobject_cast<QDialog*>(w))
                    entry->fill(d);
            edit_cycle::typeInto(w, entry->field, QString::fromLatin1(entry->accepted));
        }
        ChooseLists(w);
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            if (e->window() == w && e->isVisible() && e->isEnabled() && !e->isReadOnly() && e->text().trimmed().isEmpty()
                && !searchBoxes.count(e) && !qobject_cast<QComboBox*>(e->parentWidget())
                && !qobject_cast<QAbstractSpinBox*>(e->parentWidget())) {
                e->setFocus();
                QTest::keyClicks(e, QStringLiteral("1"));
            }
    }

    // The first entry of each list left empty, chosen as the operator does.
    static void ChooseLists(QWidget* w)
    {
        for (QComboBox* box : w->findChildren<QComboBox*>())
            if (box->window() == w && box->isVisible() && box->isEnabled() && box->count() > 0 && box->currentText().isEmpty()) {
                box->setFocus();
                box->setCurrentIndex(0);
                emit box->activated(0);
            }
    }

    // 保存 of the form in edit; what is wrong with the current row after it.
    QStringList Save(QWidget* w)
    {
        QStringList offered;
        for (const QString& o : Offered(w))
            if (offers_.insert(o).second)
                offered << o;   // said once per form

        QPushButton* save = nullptr;
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->window() == w && b->isVisible() && b->isEnabled() && Saves(b)) {
                save = b;
                break;
            }
        if (!save)
            return offered;
        const std::vector<InEdit> edited = RowsInEdit(w);
        // The form works in the account of the row it edits, as that account's desk.
        for (const InEdit& e : edited)
            if (e.ds && e.ds->FindField(QStringLiteral("ztname"))) {
                const QString row = e.ds->FieldByName(QStringLiteral("ztname")).AsString().trimmed();
                if (!row.isEmpty() && row != ZtName)
                    offered << QStringLiteral("in edit on a row of account %1, the form works in account %2").arg(row, ZtName);
            }
        QTest::mouseClick(save, Qt::LeftButton);
        QApplication::processEvents();
        if (Editing(w))
            return offered;   // refused: the row stays in edit
        QStringList wrong = offered;
        for (const InEdit& e : edited) {
            if (!e.ds || !e.ds->Active() || e.state != DataSetState::Edit || e.id.isEmpty() || !e.ds->FindField(QStringLiteral("id")))
                continue;
            const QString now = e.ds->RecordCount() ? e.ds->FieldByName(QStringLiteral("id")).AsString() : QString();
            if (now != e.id)
                wrong << QStringLiteral("after 保存 the current row is %1 (account %2), the saved row was %3")
                             .arg(now, e.ds->FindField(QStringLiteral("ztname"))
                                           ? e.ds->FieldByName(QStringLiteral("ztname")).AsString()
                                           : QString(),
                                  e.id);
        }
        return wrong;
    }

    // One step: a fresh form, what `act` does to it, the checks; failures
    // recorded under the form and the step.
    void Step(const FormRef& f, const QString& step, const std::function<QStringList(QWidget*)>& act, bool pickB = false,
              const std::function<QStringList(QWidget*)>& everyAccount = {})
    {
        const Stored before = Read();
        current_ = before;
        const QString what = QStringLiteral("%1 %2: %3").arg(f.cls).arg(f.code).arg(step);
        GoAhead answers(A());
        Answering hook(this, before, pickB);
        QStringList wrong;
        picked_.clear();
        nested_.clear();
        pickB_ = pickB;
        newDocument_ = false;
        std::vector<ListGone> gone;
        try {
            std::unique_ptr<QWidget> w = Open(f, before);
            if (w) {
                const std::vector<Listed> lists = ListsOf(w.get(), before);
                const int sent = int(meters_.requests().size());
                wrong << act(w.get());
                AnswersHeard(sent);
                gone = ListsAfter(w.get(), lists);
                wrong << CloseAndCheck(w);
            }
        } catch (const std::exception& e) {
            wrong << QStringLiteral("raised: ") + QString::fromUtf8(e.what());
        }
        ++steps_;
        wrong << nested_;
        // A new document started with 新增 takes the account of the row picked for it.
        const Stored after = Read();
        wrong << ListsThatLostAnAccount(gone, before, after);
        QStringList crossed = Crossings(before, after, Home() == A() ? B() : A());
        // A step on no row of A's that changed only the other account: the
        // one action over every account's rows (the rebuild of the scores). It
        // holds when it does to each account what that account's own desk does.
        const bool otherAccountOnly
            = wrong.isEmpty() && !crossed.isEmpty() && Home() == A() && std::all_of(crossed.begin(), crossed.end(), [](const QString& l) {
                  return l.startsWith(QStringLiteral("account B changed, "));
              });
        if (otherAccountOnly && OverEveryAccount(f, step) && SameAsEachDesk(f, act, before, after)) {
            ++wholeAccountSteps_;
            crossed.clear();
        }
        // The same step at the own desk of the step's account, from the same
        // rows with the same input: it stores there what the head office
        // stored, column by column, and says the same. (Not where B's row was
        // picked for A's row: the desk offers no B's row; not for the action
        // over every account, held against each desk above.)
        // (Nor where the step stored only rows of the head office's own: a new
        // document about no account's row, 基本设置's 总公司 row; it worked as
        // 总公司's own desk then.)
        const bool headOfficesOwn
            = Normalized(before, after, A()).isEmpty() && !Normalized(before, after, HeadOfficeName).isEmpty();
        bool twin = false;
        if (!OverEveryAccount(f, step) && !(pickB && !newDocument_) && !headOfficesOwn) {
            twin = true;
            const QString home = Home();
            auto note = [&](const QString& which, const QStringList& differences) {
                for (const QString& d : differences) {
                    if (const char* why = Excused(f, step, which + d))
                        excused_ << QStringLiteral("%1: %2 (known: %3)").arg(what, which + d, QString::fromUtf8(why));
                    else
                        wrong << which + d;
                }
            };
            note(QStringLiteral("at the own desk of %1: ").arg(home == A() ? QStringLiteral("A") : QStringLiteral("B")),
                 DeskDiffers(f, act, before, after, answers.messages, home));
            // A step with a part over every account's rows of a list (the
            // month's batch: the list of every account, each account's rows
            // billed) does to B what B's desk does with that part, given the
            // same input (what was typed into A's rows is nothing at B's desk).
            if (everyAccount && home == A()) {
                crossed.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("account B changed, ")); });
                note(QStringLiteral("at the own desk of B: "), DeskDiffers(f, everyAccount, before, after, {}, B(), false));
            }
        }
        for (const QString& c : crossed) {
            if (const char* why = Excused(f, step, c))
                excused_ << QStringLiteral("%1: %2 (known: %3)").arg(what, c, QString::fromUtf8(why));
            else
                wrong << c;
        }
        if (qEnvironmentVariableIsSet("TV_HEAD_OFFICE_VERBOSE"))
            std::printf("step %s%s: %d wrong; said %s\n", what.toUtf8().constData(),
                        picked_.isEmpty() ? "" : (" [" + picked_.join(QStringLiteral("; ")) + "]").toUtf8().constData(),
                        int(wrong.size()), answers.said.join(QStringLiteral(" | ")).toUtf8().constData());
        if (qEnvironmentVariableIsSet("TV_HEAD_OFFICE_VERBOSE"))
            for (const QString& account : {A(), B(), HeadOfficeName})
                for (const QString& l : ChangesOf(before, after, account))
                    std::printf("    %s\n", l.left(400).toUtf8().constData());
        if (!wrong.isEmpty()) {
            failures_ << what + (picked_.isEmpty() ? QString() : QStringLiteral(" [picked: %1]").arg(picked_.join(QStringLiteral("; "))));
            for (const QString& l : wrong)
                failures_ << QStringLiteral("    ") + l;
            ADD_FAILURE() << what.toStdString() << "\n  " << wrong.join(QStringLiteral("\n  ")).toStdString()
                          << "\n  (said: " << answers.said.join(QStringLiteral(" | ")).toStdString() << ")";
        }
        // The next step starts from the accounts as built, not from what this one wrote
        // (A's row deleted, the lists would stand on B's).
        if (!wrong.isEmpty() || (!twin && Lines(before) != Lines(after)))
            Fresh();
    }

    // The step `act` at the own desk of `account` (logged in to it, the form
    // opened on its rows, its rows picked, the same answers), from the rows
    // the head office's step began with: what it stored in the account and
    // what it said, held against the head office's step (before -> after,
    // `said`). The rows are as built again afterwards.
    QStringList DeskDiffers(const FormRef& f, const std::function<QStringList(QWidget*)>& act, const Stored& before,
                            const Stored& after, const QStringList& said, const QString& account, bool sayings = true)
    {
        // What the walk notes of the head office's step stays as it was.
        const std::set<QString> offers = offers_;
        const QStringList picked = picked_, nested = nested_;
        const bool pickerSeen = pickerSeen_, pickB = pickB_, newDocument = newDocument_;
        const int pickers = pickers_;
        if (Lines(before) != Lines(after))
            Fresh();
        SetAccountName(account);
        LoadSessionLookups();
        const Stored deskBefore = Read();
        current_ = deskBefore;
        desk_ = account;
        pickB_ = false;
        QStringList out, deskSaid;
        {
            GoAhead answers(account);
            Answering hook(this, deskBefore);
            try {
                std::unique_ptr<QWidget> w = Open(f, deskBefore, account);
                if (w) {
                    const int sent = int(meters_.requests().size());
                    act(w.get());
                    AnswersHeard(sent);
                    Close(w);
                } else {
                    out << QStringLiteral("the form does not open at the desk");
                }
            } catch (const std::exception& e) {
                out << QStringLiteral("at the desk it raised: ") + QString::fromUtf8(e.what());
            }
            deskSaid = answers.messages;
        }
        const Stored deskAfter = Read();
        desk_.clear();
        headOffice();
        if (Lines(deskBefore) != Lines(deskAfter))
            Fresh();
        else
            LoadSessionLookups();
        offers_ = offers;
        picked_ = picked;
        nested_ = nested;
        pickerSeen_ = pickerSeen;
        pickB_ = pickB;
        newDocument_ = newDocument;
        pickers_ = pickers;
        current_ = before;
        ++deskSteps_;
        const QStringList here = Normalized(before, after, account), there = Normalized(deskBefore, deskAfter, account);
        if (qEnvironmentVariableIsSet("TV_HEAD_OFFICE_VERBOSE"))
            for (const QString& l : there)
                std::printf("    desk: %s\n", l.left(400).toUtf8().constData());
        out << tvtest::LinesOnlyInOne(there, here, QStringLiteral("the desk stores, the head office does not: "),
                                      QStringLiteral("the head office stores, the desk does not: "));
        if (sayings && said != deskSaid)
            out << QStringLiteral("the desk says \"%1\", the head office \"%2\"")
                       .arg(deskSaid.join(QStringLiteral(" | ")), said.join(QStringLiteral(" | ")));
        return out;
    }

    // What a step did to the rows of `account`, to hold against a twin
    // step's: the rows gone and the rows new, where a new row's id and a
    // column naming a new row's id say which new row (the n-th of the
    // account's in the step), a time of day is left out and a password's
    // hash (salted anew each time) is no text to compare.
    static QStringList Normalized(const Stored& before, const Stored& after, const QString& account)
    {
        std::vector<qint64> fresh;
        for (const auto& [table, t] : after)
            for (const auto& [id, at] : t.byId)
                if (!id.isEmpty() && cell(t.rows[at], "ztname") == account && AccountOf(before, table, id).isEmpty())
                    fresh.push_back(id.toLongLong());
        std::sort(fresh.begin(), fresh.end());
        std::map<QString, QString> newId;
        for (size_t i = 0; i < fresh.size(); ++i)
            newId[QString::number(fresh[i])] = QStringLiteral("<new row %1>").arg(i + 1);
        static const QRegularExpression time(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})[ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?$"));
        // (A contract's number is its tenancy's id.)
        std::set<QString> refers{QStringLiteral("id"), QStringLiteral("hth")};
        for (const Reference& r : kReferences)
            refers.insert(QString::fromLatin1(r.column));
        auto lines = [&](const Stored& s) {
            QStringList out;
            for (const auto& [table, t] : s)
                for (const Row& r : t.rows) {
                    if (cell(r, "ztname") != account)
                        continue;
                    Row row = r;
                    for (auto& [column, value] : row) {
                        if ((refers.count(column) || column.endsWith(QLatin1String("_id"))) && newId.count(value))
                            value = newId[value];
                        else if (const auto m = time.match(value); m.hasMatch())
                            value = m.captured(1);
                        else if (value.startsWith(QLatin1String("pbkdf2-")))
                            value = QStringLiteral("<a password's hash, salted anew>");
                    }
                    out << lineOf(table, row);
                }
            out.sort();
            return out;
        };
        return tvtest::LinesOnlyInOne(lines(before), lines(after), QStringLiteral("gone: "), QStringLiteral("new: "));
    }

    // A difference from the desk known and being mended elsewhere: why, else nullptr.
    static const char* Excused(const FormRef& f, const QString& step, const QString& difference)
    {
        if (qEnvironmentVariableIsSet("TV_HEAD_OFFICE_NO_EXCUSES"))   // to see whether the mending is in
            return nullptr;
        for (const KnownDifference& k : kKnownDifferences)
            if (f.cls == QLatin1String(k.form) && step.contains(QString::fromUtf8(k.step))
                && difference.contains(QString::fromUtf8(k.differs)))
                return k.why;
        return nullptr;
    }

    // The two accounts as built, the head office's own operator and lists
    // beside them, and the session's lists read again.
    void Fresh()
    {
        rebuild(true);
        headOfficeLists();
        headOfficeHouse();
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand1,expand2,ztname,isby2) values(9001,9,'system','',%1,%1,1)")
                    .arg(quoted(HeadOfficeName)));
        // What the roads to a save need: an owner's contract with the date
        // of its next payment and the amount, the houses' meters on the bus.
        ExecSql(QStringLiteral("update baseinfo set expand9='2024-01-15',zjyxq='2027-01-14',expand16='2024-05-15',expand12=2000 "
                               "where flag=678"));
        for (const auto& [account, n] : {std::pair{A(), 1}, std::pair{B(), 2}, std::pair{HeadOfficeName, 3}})
            for (const char* room : {"A#101", "A#102"})
                ExecSql(QStringLiteral("update baseinfo set zdb='%1' where flag=4 and code='%2' and ztname=%3")
                            .arg(MeterOf(n, QString::fromLatin1(room)), QString::fromLatin1(room), quoted(account)));
        rowStoredBeforeTheRule();
        houseDueThisMonth();
        // A#101 marked shut today (未开门) in A and B: 取消标识 has a mark to take away.
        for (const auto& [account, id] : {std::pair{A(), 684}, std::pair{B(), 584}})
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,bm_id,expand1,expand2,expand9,ztname) values"
                                   "(%1,10,'未开门',%2,'A#101','张三','2024-05-20 09:00:00',%3)")
                        .arg(id)
                        .arg(rows(account).house101)
                        .arg(quoted(account)));
        LoadSessionLookups();
    }

    // A#103 let to "李四" from 2024-03-25 in both accounts (A: 681..683, B:
    // 581..583), paid until 2024-05-25 and no bill of May yet: the month's
    // batch (批量抄表) lists it for its readings, at the head office twice.
    void houseDueThisMonth()
    {
        for (const bool due : {true, false}) {
            const QString account = due ? A() : B();
            const QString a = quoted(account);
            const Lists& l = lists(account);
            const int base = due ? 680 : 580;
            const QString until = QStringLiteral("2024-05-25");
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,expand30,dxze,zdb,ztname,expand10,myzj,ckzj,expand13,"
                                   "expand14,field1,bl2,bl3,z2,z3,zd2,zd3,lsjt,lsxydy1,lsxydy2,lsxydy3,lsdj1,lsdj2,lsdj3,lsdj4,"
                                   "dbjt,zjyxq,zjyxq_sd,bm_id,mj,expand8,fwlx) values(%1,4,'A#103','A','A','N103','%2',%3,1,3000,"
                                   "3000,50,0,20,1,2,0,1.5,0,100,1,10,20,30,1,2,3,4,0,'%4','%4',%1,50,%5,'住宅')")
                        .arg(base + 1)
                        .arg(MeterOf(due ? 1 : 2, QStringLiteral("A#103")), a, until)
                        .arg(l.houseType));
            ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand2,expand4,expand8,istrue,dxze,ztname) values"
                                   "(%1,2,'%1','李四','','13900000003',%2,1,'普通',%3)")
                        .arg(base + 2)
                        .arg(base + 1)
                        .arg(a));
            ExecSql(QStringLiteral("insert into client_into(id,dj_h,fw_id,fw_code,glc,kh_id,zkhname,lxdh,sfzh,jzlx,jfdate,jznum,fwzj,"
                                   "ls,df,cs_cb_date,enddate,hth,startdate,zjyxq,istrue,sflx_type,ztname) values(%1,'%2',%3,"
                                   "'A#103','A',%4,'李四','13900000003','','月交租',25,1,3000,500,5000,'2024-03-25','2025-03-24',"
                                   "7004,'2024-03-25','%5',1,%6,%7)")
                        .arg(base + 3)
                        .arg(due ? QStringLiteral("Rzd0000006") : QStringLiteral("Rzd0000003"))
                        .arg(base + 1)
                        .arg(base + 2)
                        .arg(until)
                        .arg(l.cash)
                        .arg(a));
        }
    }

    // The one action declared to work over every account's rows at once:
    // 开始分析 of the tenants' integrity analysis (信息综合查询).
    static bool OverEveryAccount(const FormRef& f, const QString& step)
    {
        return f.cls == QLatin1String("TfrmCxzs") && step.startsWith(QStringLiteral("开始分析 "));
    }

    // The actions declared to work over every account's rows of their list
    // at the head office: the month's batch (批量抄表) builds its work list of
    // every account (查询结算数据) and bills every row listed (审核并计算费用);
    // 房屋排序's 清除全部顺序序号 clears every account the list holds.
    static bool OverEveryAccountsList(const FormRef& f, const QString& act)
    {
        return (f.cls == QLatin1String("TfrmOperation2")
                && (act.startsWith(QStringLiteral("查询结算数据 ")) || act.startsWith(QStringLiteral("审核并计算费用 "))))
            || (f.cls == QLatin1String("TfrmFwsx") && act.startsWith(QStringLiteral("清除全部顺序序号 ")));
    }

    // A list of the form and the rows it shows, by account.
    struct Listed {
        QString path;
        std::map<QString, QStringList> ids;   // account -> ids of its rows shown
    };
    // A list that showed rows of an account before an action and none after.
    struct ListGone {
        QString path;
        QString account;
        QStringList ids;
        QStringList nowShown;   // the accounts it shows now
    };

    std::vector<Listed> ListsOf(QWidget* w, const Stored& s) const
    {
        std::vector<Listed> out;
        for (tv::widgets::GridView* g : w->findChildren<tv::widgets::GridView*>()) {
            ClientDataSet* ds = g->dataSet();
            if (g->window() != w || !g->isVisible() || !ds || !ds->Active() || ds->FieldIndex(QStringLiteral("id")) < 0)
                continue;
            Listed l{PathOf(w, g), {}};
            const int id = ds->FieldIndex(QStringLiteral("id"));
            for (int r = 0; r < ds->RecordCount(); ++r) {
                const QString account = RowAccount(ds, r, s).trimmed();
                if (!account.isEmpty())
                    l.ids[account] << ds->cellText(r, id);
            }
            if (l.ids.size() > 1)
                out.push_back(std::move(l));
        }
        return out;
    }

    // The lists that showed several accounts before the action and show an
    // account fewer after it (still showing rows of another).
    std::vector<ListGone> ListsAfter(QWidget* w, const std::vector<Listed>& before) const
    {
        std::vector<ListGone> out;
        if (!w || !w->isVisible())
            return out;
        for (const Listed& l : before) {
            auto* g = tvtest::ByPath<tv::widgets::GridView>(w, l.path);
            ClientDataSet* ds = g ? g->dataSet() : nullptr;
            if (!g || !g->isVisible() || !ds || !ds->Active() || ds->RecordCount() == 0)
                continue;
            const Listed now = [&] {
                Listed n{l.path, {}};
                const int id = ds->FieldIndex(QStringLiteral("id"));
                for (int r = 0; id >= 0 && r < ds->RecordCount(); ++r)
                    n.ids[RowAccount(ds, r, current_).trimmed()] << ds->cellText(r, id);
                return n;
            }();
            QStringList shown;
            for (const auto& [account, ids] : now.ids)
                shown << account;
            for (const auto& [account, ids] : l.ids)
                if (!now.ids.count(account))
                    out.push_back({l.path, account, ids, shown});
        }
        return out;
    }

    // Of those, the ones whose rows are still stored in their account as
    // they were (a row the action changed may leave the list): the list was
    // read again in another account than the one it was filled in.
    static QStringList ListsThatLostAnAccount(const std::vector<ListGone>& gone, const Stored& before, const Stored& after)
    {
        QStringList out;
        auto rowOf = [](const Stored& s, const QString& table, const QString& id) -> const Row* {
            const auto t = s.find(table);
            if (t == s.end())
                return nullptr;
            const auto r = t->second.byId.find(id);
            return r == t->second.byId.end() ? nullptr : &t->second.rows[r->second];
        };
        for (const ListGone& g : gone) {
            const bool stored = std::all_of(g.ids.begin(), g.ids.end(), [&](const QString& id) {
                for (const auto& [table, t] : after) {
                    const Row* now = rowOf(after, table, id);
                    const Row* was = rowOf(before, table, id);
                    if (now && was && cell(*now, "ztname") == g.account && *now == *was)
                        return true;
                }
                return false;
            });
            if (stored)
                out << QStringLiteral("list %1 showed rows of account %2 before the action and none after it (they are "
                                      "still stored); it shows account(s) %3 now")
                           .arg(g.path, g.account, g.nowShown.join(QStringLiteral(", ")));
        }
        return out;
    }

    // The form closed as the operator closes it: the session is in the
    // account logged in to again.
    static QStringList CloseAndCheck(std::unique_ptr<QWidget>& w)
    {
        QStringList out;
        if (!w)
            return out;
        QPointer<QWidget> form(w.get());
        {
            GoAhead yes{QString()};
            w->close();
            QApplication::processEvents();
        }
        if (!form)
            (void)w.release();   // it deleted itself as it closed
        if ((!form || !form->isVisible()) && ZtName != tv::core::LoginAccount())
            out << QStringLiteral("after the form closed the session works in account %1, not in the account logged in to (%2)")
                       .arg(ZtName, tv::core::LoginAccount());
        w.reset();
        QApplication::processEvents();
        return out;
    }

    // What a step did to the rows of `account`: the rows gone and the rows
    // new, a new row without its id (the accounts draw ids from one counter).
    static QStringList ChangesOf(const Stored& before, const Stored& after, const QString& account)
    {
        auto lines = [&account](const Stored& s, const Stored* earlier) {
            QStringList out;
            for (const auto& [table, t] : s)
                for (const Row& r : t.rows) {
                    if (cell(r, "ztname") != account)
                        continue;
                    Row row = r;
                    if (earlier && !cell(r, "id").isEmpty() && AccountOf(*earlier, table, cell(r, "id")).isEmpty())
                        row.erase(QStringLiteral("id"));
                    out << lineOf(table, row);
                }
            out.sort();
            return out;
        };
        return tvtest::LinesOnlyInOne(lines(before, nullptr), lines(after, &before), QStringLiteral("gone: "),
                                      QStringLiteral("new: "));
    }

    // The step `act` run at each account's own desk (the accounts as built,
    // the form opened on that account's rows) does to that account exactly
    // what it did at the head office (before -> after).
    bool SameAsEachDesk(const FormRef& f, const std::function<QStringList(QWidget*)>& act, const Stored& before,
                        const Stored& after)
    {
        // What the walk notes of the head office's step stays as it was.
        const std::set<QString> offers = offers_;
        const QStringList picked = picked_, nested = nested_;
        const bool pickerSeen = pickerSeen_;
        const int pickers = pickers_;
        bool same = true;
        for (const QString& account : {A(), B()}) {
            rebuild(true);
            SetAccountName(account);
            LoadSessionLookups();
            const Stored deskBefore = Read();
            current_ = deskBefore;
            GoAhead answers(account);
            Answering hook(this, deskBefore);
            try {
                std::unique_ptr<QWidget> w = Open(f, deskBefore, account);
                if (w) {
                    const int sent = int(meters_.requests().size());
                    act(w.get());
                    AnswersHeard(sent);
                    Close(w);
                }
            } catch (const std::exception&) {
                same = false;
            }
            const QStringList desk = ChangesOf(deskBefore, Read(), account);
            const QStringList office = ChangesOf(before, after, account);
            if (desk != office) {
                same = false;
                if (qEnvironmentVariableIsSet("TV_HEAD_OFFICE_VERBOSE"))
                    std::printf("  at the desk of %s:\n    %s\n  at the head office:\n    %s\n", account.toUtf8().constData(),
                                desk.join(QStringLiteral("\n    ")).toUtf8().constData(),
                                office.join(QStringLiteral("\n    ")).toUtf8().constData());
            }
        }
        headOffice();
        Fresh();
        offers_ = offers;
        picked_ = picked;
        nested_ = nested;
        pickerSeen_ = pickerSeen;
        pickers_ = pickers;
        return same;
    }

    // A button pressed (a start: then also 保存), once with the pickers it
    // shows answered with A's rows and, when it showed one, again with B's.
    // `everyAccount`: the part of it that works over every account's rows
    // of a list (none: the step works in its row's account alone).
    void Press(const FormRef& f, const QString& label, const std::function<QStringList(QWidget*)>& act,
               const std::function<QStringList(QWidget*)>& everyAccount = {})
    {
        pickerSeen_ = false;
        Step(f, label + QStringLiteral(" (picker: A's row)"), act, false, everyAccount);
        if (pickerSeen_)
            Step(f, label + QStringLiteral(" (picker: B's row of the same code)"), act, true, everyAccount);
    }

    // The actions a fresh form offers on A's row, after `start` where
    // given; whether it opened, and whether it edits then.
    std::vector<Act> Offers(const FormRef& f, const Act* start, bool& opens, bool& editing)
    {
        const Stored s = Read();
        current_ = s;
        GoAhead answers(A());
        Answering hook(this, s);
        std::unique_ptr<QWidget> w = Open(f, s);
        opens = bool(w);
        editing = false;
        if (!w)
            return {};
        if (start)
            start->run(w.get());
        else
            hasSomething_ = !w->findChildren<QAbstractItemView*>().isEmpty() || !TextFields(w.get()).empty();
        editing = Editing(w.get());
        listToType_ = ListToType(w.get(), false);
        if (!start)
            typedLists_ = ListToType(w.get(), true);
        std::vector<Act> out = start ? Acts(w.get()) : ActsOnEveryPage(w.get());
        Close(w);
        // What the look stored (the month's work list built by 查询结算数据)
        // goes: the steps after it start from the rows as built, as the desk
        // they are held against does.
        if (Lines(Read()) != Lines(s))
            Fresh();
        return out;
    }

    // What the form offers on each of its pages: on the page it opens on,
    // then on every other page of its tab widgets, the page switched to as
    // the operator clicks its tab (its lists and trees then on the rows of
    // the account the form works for).
    std::vector<Act> ActsOnEveryPage(QWidget* form)
    {
        std::vector<Act> out = Acts(form);
        std::set<QString> seen;
        for (const Act& a : out)
            seen.insert(a.label);
        for (QTabWidget* tabs : form->findChildren<QTabWidget*>()) {
            if (tabs->window() != form || !tabs->isVisible() || !tabs->tabBar()->isVisible())
                continue;
            const QString path = PathOf(form, tabs);
            const int back = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == back || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i) || !ToPage(form, path, i))
                    continue;
                const QString page = tabs->tabText(i);
                for (Act& a : Acts(form)) {
                    if (!seen.insert(a.label).second)
                        continue;
                    auto inner = a.run;
                    a.label = QStringLiteral("page %1: %2").arg(page, a.label);
                    a.run = [this, path, i, inner](QWidget* w) { return ToPage(w, path, i) && inner(w); };
                    out.push_back(std::move(a));
                }
                ToPage(form, path, back);
            }
        }
        return out;
    }

    // What the meters answered to the requests of a step (after the first
    // `sent`) is heard before the form closes, at the head office as at the desk.
    void AnswersHeard(int sent)
    {
        // (A reading of the list asks the next meter once the one before answered.)
        for (int seen = sent, i = 0; i < 20 && int(meters_.requests().size()) != seen; ++i) {
            seen = int(meters_.requests().size());
            meters_.waitForQuiet(3000);
            QTest::qWait(400);
        }
    }

    // The page `i` of the tab widget at `path`, clicked on its tab.
    bool ToPage(QWidget* w, const QString& path, int i)
    {
        auto* t = tvtest::ByPath<QTabWidget>(w, path);
        if (!t || !t->isVisible() || !t->tabBar()->isVisible() || !t->isTabEnabled(i))
            return false;
        if (t->currentIndex() == i)
            return true;
        QTabBar* bar = t->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        QApplication::processEvents();
        OnRowsOf(w, current_, opened_);
        return t->currentIndex() == i;
    }

    // A list the operator can type into: shown, with a column that takes
    // typing (`any`: whether or not it has rows now).
    static bool ListToType(QWidget* w, bool any)
    {
        for (tv::widgets::GridView* g : w->findChildren<tv::widgets::GridView*>()) {
            ClientDataSet* ds = g->dataSet();
            if (g->window() != w || !g->isVisible() || !g->isEnabled() || !g->editable() || !ds)
                continue;
            if (!any && (!ds->Active() || ds->RecordCount() == 0))
                continue;
            for (int c = 0; c < g->ColumnCount(); ++c)
                if (!g->column(c).readOnly && g->columnVisible(c))
                    return true;
        }
        return false;
    }

    // The operator types into each list that takes typing: on A's row,
    // into each cell of a number it may
    // change, that number and 10 more (the same at the head office and at
    // the desk).
    void TypeIntoLists(QWidget* w)
    {
        for (tv::widgets::GridView* g : w->findChildren<tv::widgets::GridView*>()) {
            ClientDataSet* ds = g->dataSet();
            if (g->window() != w || !g->isVisible() || !g->isEnabled() || !g->editable() || !ds || !ds->Active()
                || ds->RecordCount() == 0)
                continue;
            const int r = RowOf(ds, A(), current_);
            if (r < 0)
                continue;   // (at B's desk: A's rows are not there)
            for (int c = 0; c < g->ColumnCount(); ++c) {
                const tv::widgets::GridColumn& column = g->column(c);
                const int field = ds->FieldIndex(column.fieldName);
                if (column.readOnly || !g->columnVisible(c) || column.editor != tv::widgets::ColumnEditor::Text || field < 0)
                    continue;
                bool number = false;
                const double v = ds->cellText(r, field).toDouble(&number);
                if (!number)
                    continue;
                if (ds->RecNo() != r + 1)
                    ds->setRecNo(r + 1);
                g->setCurrentIndex(g->model()->index(r, c));
                QApplication::processEvents();
                edit_cycle::typeIntoCell(g, column.fieldName, QString::number(v + 10));
                if (qEnvironmentVariableIsSet("TV_HEAD_OFFICE_VERBOSE"))
                    std::printf("  typed %s into %s of row %d (account %s): %s\n", QString::number(v + 10).toUtf8().constData(),
                                column.fieldName.toUtf8().constData(), r, opened_.toUtf8().constData(),
                                ds->cellText(r, field).toUtf8().constData());
            }
        }
    }

    // The form minimised and restored, then the main window with it (the
    // window system takes the program's dialogs along): the session works
    // in the account it worked in before, each time.
    QStringList MinimiseAndRestore(QWidget* w)
    {
        QStringList wrong;
        const QString was = ZtName;
        auto cycle = [&](const std::vector<QWidget*>& windows, const QString& what) {
            for (QWidget* x : windows)
                x->setWindowState(x->windowState() | Qt::WindowMinimized);
            QApplication::processEvents();
            for (QWidget* x : windows)
                x->setWindowState(x->windowState() & ~Qt::WindowMinimized);
            QApplication::processEvents();
            if (ZtName != was)
                wrong << QStringLiteral("after %1 the form works in account %2, before in %3").arg(what, ZtName, was);
        };
        cycle({w}, QStringLiteral("the form was minimised and restored"));
        std::vector<QWidget*> all{main_.get(), w};
        for (QDialog* d : tv::ui::FormRunner::openForms())
            if (d != w)
                all.push_back(d);
        cycle(all, QStringLiteral("the main window was minimised and restored"));
        return wrong;
    }

    void Walk(const FormRef& f)
    {
        Fresh();
        offers_.clear();
        Step(f, QStringLiteral("open"), [](QWidget*) { return QStringList(); });
        // What the form offers on A's row, found in a fresh copy of it.
        bool editsAtOpen = false;
        bool opens = false;
        const std::vector<Act> acts = Offers(f, nullptr, opens, editsAtOpen);
        if (!opens) {
            failures_ << QStringLiteral("%1 %2: does not open").arg(f.cls).arg(f.code);
            ADD_FAILURE() << f.cls.toStdString() << " " << f.code << ": a registered form that does not open";
            return;
        }
        const edit_cycle::Entry* entry = edit_cycle::EntryOf(f.cls, f.code);
        Step(f, QStringLiteral("minimised and restored, the main window too, closed"),
             [this](QWidget* w) { return MinimiseAndRestore(w); });
        // In edit from the showing (a new document of the opener's row): 保存 as shown and filled in.
        if (editsAtOpen) {
            Step(f, QStringLiteral("保存 as opened"), [this](QWidget* w) { return Save(w); });
            Step(f, QStringLiteral("filled in, 保存"), [this, entry](QWidget* w) {
                Fill(w, entry);
                return Save(w);
            });
            Step(f, QStringLiteral("minimised and restored mid-edit, filled in, 保存"), [this, entry](QWidget* w) {
                QStringList wrong = MinimiseAndRestore(w);
                Fill(w, entry);
                return wrong << Save(w);
            });
        }
        for (const Act& act : acts) {
            const QString label = act.label;
            bool starts = false;
            std::function<QStringList(QWidget*)> every;
            if (OverEveryAccountsList(f, label))
                every = [&](QWidget* w) {
                    act.run(w);
                    return QStringList();
                };
            Press(
                f, label,
                [&](QWidget* w) {
                    const bool was = Editing(w);
                    act.run(w);
                    starts = !was && Editing(w);
                    if (was && Editing(w))
                        Fill(w, entry);   // a form in edit from the showing: what it picked, filled in
                    return Editing(w) ? Save(w) : QStringList();
                },
                every);
            if (!starts) {
                // An action that fills a list the operator types into (the
                // month's readings): typed into on the account's row, then
                // each action the form offers then.
                if (!typedLists_)
                    continue;
                bool editing = false;
                const std::vector<Act> then = Offers(f, &act, opens, editing);
                if (qEnvironmentVariableIsSet("TV_HEAD_OFFICE_VERBOSE"))
                    std::printf("  after %s: %s\n", label.toUtf8().constData(),
                                listToType_ ? "a list to type into" : "no list to type into");
                if (!listToType_)
                    continue;
                for (const Act& next : then) {
                    if (next.label.startsWith(QStringLiteral("double click")) || Cancels(next.caption))
                        continue;
                    const bool first = OverEveryAccountsList(f, act.label), second = OverEveryAccountsList(f, next.label);
                    std::function<QStringList(QWidget*)> every;
                    if (first || second)
                        every = [&, second](QWidget* w) {
                            act.run(w);
                            TypeIntoLists(w);
                            if (second)
                                next.run(w);
                            return QStringList();
                        };
                    Press(
                        f, label + QStringLiteral(" then typed into the list's row, then ") + next.label,
                        [&](QWidget* w) {
                            act.run(w);
                            TypeIntoLists(w);
                            next.run(w);
                            return Editing(w) ? Save(w) : QStringList();
                        },
                        every);
                }
                continue;
            }
            // A start: 保存 after typing the table's value, the same after a
            // minimise and restore, and every button the edit offers, then 保存.
            Step(f, label + QStringLiteral(" filled in, 保存"), [&](QWidget* w) {
                const std::set<QWidget*> searchBoxes = TextFields(w);
                act.run(w);
                if (!Editing(w))
                    return QStringList();
                Fill(w, entry, searchBoxes);
                return Save(w);
            });
            Step(f, label + QStringLiteral(" minimised and restored mid-edit, filled in, 保存"), [&](QWidget* w) {
                const std::set<QWidget*> searchBoxes = TextFields(w);
                act.run(w);
                if (!Editing(w))
                    return QStringList();
                QStringList wrong = MinimiseAndRestore(w);
                Fill(w, entry, searchBoxes);
                return wrong << Save(w);
            });
            bool editing = false;
            std::vector<Act> inEdit;
            for (const Act& b : Offers(f, &act, opens, editing))
                if (editing && b.label != label && !b.label.startsWith(QStringLiteral("double click")) && !Saves(b.caption)
                    && !Cancels(b.caption))
                    inEdit.push_back(b);
            for (const Act& next : inEdit)
                Press(f, label + QStringLiteral(" then ") + next.label + QStringLiteral(", 保存"), [&](QWidget* w) {
                    const std::set<QWidget*> searchBoxes = TextFields(w);
                    act.run(w);
                    if (!Editing(w))
                        return QStringList();
                    for (const InEdit& e : RowsInEdit(w))
                        newDocument_ = newDocument_ || e.state == DataSetState::Insert;
                    // The operator chooses from the lists before picking (a bank, a type, then the
                    // house); a list the pick left blank is chosen again.
                    ChooseLists(w);
                    next.run(w);
                    if (Editing(w))
                        Fill(w, entry, searchBoxes);
                    return Editing(w) ? Save(w) : QStringList();
                });
        }
        // A form with a list, a tree or a box to type into is walked through them.
        if (acts.empty() && !editsAtOpen && hasSomething_) {
            failures_ << QStringLiteral("%1 %2: offers nothing a step can do").arg(f.cls).arg(f.code);
            ADD_FAILURE() << f.cls.toStdString() << " " << f.code << ": reached by no step (it offers nothing a step can do)";
        }
        actsWalked_ += int(acts.size());
    }

    QStringList tables_;
    tvsim::MeterSim meters_;
    tvsim::FakeCameraInstaller camera_;
    // A window of its own left open on the screen (not through the form
    // runner) is closed, and noted; a file to choose the operator cancels.
    tvtest::OpenWindowWatchdog watchdog_{[](QWidget* m) {
        if (tv::ui::FormRunner::openForms().contains(qobject_cast<QDialog*>(m)))
            return true;
        auto* files = qobject_cast<QDialog*>(m);
        if (!files || !files->inherits("QFileDialog"))
            return false;
        files->reject();
        return true;
    }};
    QStringList failures_;
    QStringList picked_;
    QStringList nested_;            // what the forms a step showed offered wrongly
    Stored current_;                // the rows as the step began
    std::set<QString> offers_;      // what the form's lists offer wrongly, said once
    bool pickerSeen_ = false;
    bool newDocument_ = false;      // the step started a new document with a button
    bool pickB_ = false;            // the step's pickers are answered with B's rows
    int pickers_ = 0;
    int steps_ = 0;
    int actsWalked_ = 0;
    bool hasSomething_ = false;   // the form shows a list or a box to type into
    bool listToType_ = false;
    bool typedLists_ = false;     // the form shows a list that takes typing     // after the last action looked at: a list with rows to type into
    QString opened_;              // the account whose rows the form was opened on
    QString desk_;                // while the desk's twin runs: the account whose desk it is
    std::unique_ptr<TfrmMain> program_;
    std::unique_ptr<QMainWindow> main_;   // the program's main window, minimised with the forms
    int wholeAccountSteps_ = 0;     // steps over every account, each as its own desk does them
    int deskSteps_ = 0;             // steps run again at the own desk of their account
    QStringList excused_;           // differences from the desk known and excused (kKnownDifferences)
};

// The walk in shards that run side by side: each registered form, by its
// place in the registry, falls in one.
constexpr int kShards = 6;

class HeadOfficePropertyShard : public HeadOfficeProperty, public ::testing::WithParamInterface<int> {};

// Every registered form, at the head office, works in account A and leaves
// account B as it was.
TEST_P(HeadOfficePropertyShard, EveryFormWorksInTheRowsOwnAccount)
{
    headOffice();
    // The row stored before the rule is there, and the rule is back in force after it.
    const QString ruleTriggers = QStringLiteral("select count(*) from fw_data_xzl_my.sqlite_schema where type='trigger' and "
                                                "name like 'account_ref_%'");
    const QString triggersBefore = server.value(ruleTriggers, true);
    Fresh();
    ASSERT_EQ(count(QStringLiteral("select count(*) from fw_data_xzl_my..client_into where id=699")), 1);
    ASSERT_EQ(server.value(ruleTriggers, true), triggersBefore);
    ASSERT_NE(triggersBefore, QStringLiteral("0"));
    const std::vector<FormRef> forms = AllForms();
    ASSERT_GT(forms.size(), 40u);
    // One form at a time, when looking into one: its class, or class:code.
    const QString only = qEnvironmentVariable("TV_HEAD_OFFICE_FORM");
    int walked = 0;
    for (size_t i = 0; i < forms.size(); ++i) {
        const FormRef& f = forms[i];
        if (only.isEmpty() ? int(i % kShards) != GetParam()
                           : f.cls != only.section(QLatin1Char(':'), 0, 0)
                                 || (only.contains(QLatin1Char(':')) && QString::number(f.code) != only.section(QLatin1Char(':'), 1)))
            continue;
        SCOPED_TRACE(f.cls.toStdString() + " " + std::to_string(f.code));
        Walk(f);
        ++walked;
    }
    ownAccount();
    std::printf("head office property, shard %d: %d of %d forms, %d actions, %d steps (%d over every account, each as its "
                "own desk; %d again at the own desk of their account), %d pickers answered\n",
                GetParam(), walked, int(forms.size()), actsWalked_, steps_, wholeAccountSteps_, deskSteps_, pickers_);
    if (!excused_.isEmpty())
        std::printf("known differences from the desk (excused):\n  %s\n",
                    excused_.join(QStringLiteral("\n  ")).toUtf8().constData());
    if (!failures_.isEmpty())
        std::printf("crossings:\n%s\n", failures_.join(QLatin1Char('\n')).toUtf8().constData());
    if (only.isEmpty())
        EXPECT_GT(steps_, 30);
}

INSTANTIATE_TEST_SUITE_P(Shards, HeadOfficePropertyShard, ::testing::Range(0, kShards));

} // namespace
