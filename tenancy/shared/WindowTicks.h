#pragma once
// The rows a ticking window has ticked (the SMS windows' 选择群发, 批量打印's
// 选择打印). A tick is the window's choice, never an edit of the row: the
// window holds its ticks by the rows' ids, its list's check box shows them and
// a click changes them (the grid column holds them, the row is not touched),
// so no change another desk makes to a row, nor its 选择全部, can refuse a
// tick or an untick, and a list read again (another building, 全部楼栋, after
// a batch) shows the ticks the window holds.
//
// The rows also carry a stored mark, and it is shared: every desk of an
// account and the head office mark the same rows, and a bill's one mark
// serves the SMS notice and the print alike. The window stores the ticks it
// changed by hand as marks by id ("update <table> set <mark>=1 where id in
// (...) and ztname=<the row's account>", and =0 for its unticks) before its
// batch; another's mark shows unticked and stays stored as it is. A batch
// takes exactly the rows its list shows ticked, by their ids, never the marks
// as such.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tv::data {
class ClientDataSet;
}
namespace tv::widgets {
class GridView;
}

class WindowTicks {
public:
    explicit WindowTicks(QString markField) : field_(std::move(markField)) {}

    // The check box of the mark column `column` of `grid` shows and changes
    // this window's ticks (the rows of the grid's dataset, by id).
    void attach(tv::widgets::GridView* grid, int column);
    // The window opens: nothing ticked yet, nothing to store.
    void clear();
    // The operator ticks (on) or unticks the row of `id`, of `account`.
    void set(qint64 id, const QString& account, bool on);
    // 选择全部 (on) or 选择取消 ran in `account` and stored the marks of its
    // rows itself: the listed rows of that account are ticked, or none of its
    // rows is; the other accounts' ticks stay as they are.
    void setAccount(const tv::data::ClientDataSet& list, const QString& account, bool on);
    // The ids of the listed rows ticked, in the list's order.
    QList<qint64> chosen(const tv::data::ClientDataSet& list) const;
    bool ticked(qint64 id) const { return ticked_.contains(id); }
    QString accountOf(qint64 id) const { return ticked_.value(id); }

    // The statements storing the ticks changed by hand since the last store,
    // as marks of `table` by id, one per account and value; none when nothing
    // changed. stored() after they ran.
    QStringList storeSql(const QString& table) const;
    void stored() { changed_.clear(); }

    // " and <alias>id in (...)" for those ids, " and 1=0" for none.
    static QString IdClause(const QList<qint64>& ids, const QString& alias = {});
    // The ids of `chosen`, in order, that no row of `rows` has as its id
    // (the ticked rows a read did not return). Walks `rows` to its end.
    static QList<qint64> NotIn(const QList<qint64>& chosen, tv::data::ClientDataSet& rows);

private:
    void repaint() const;

    QString field_;
    QHash<qint64, QString> ticked_;    // id → the row's account
    QHash<qint64, QString> changed_;   // ticked or unticked by hand, not stored yet: id → account
    tv::widgets::GridView* grid_ = nullptr;
};
