#pragma once
// The rows a ticking window has ticked (the SMS windows' 选择群发, 批量打印's
// 选择打印). The ticks are stored as marks on the rows, and a mark is shared:
// every desk of an account and the head office mark the same rows, and a
// bill's one mark serves the SMS notice and the print alike. A mark on a row
// may therefore be another desk's, or left from an earlier batch whose row has
// since left the list. The window keeps which rows it ticked itself, its list
// shows those ticked and no others (another's mark shows unticked and stays
// stored as it is), and its batch takes exactly the rows its list shows
// ticked, by their ids, never the marks as such.
#include <QHash>
#include <QList>
#include <QString>

namespace tv::data {
class ClientDataSet;
}

class WindowTicks {
public:
    explicit WindowTicks(QString markField) : field_(std::move(markField)) {}

    // The window opens: nothing ticked yet.
    void clear() { ticked_.clear(); }
    // After the list was read (in browse, before any edit): each row shows
    // whether this window ticked it.
    void show(tv::data::ClientDataSet& list) const;
    // 选择全部 (on) or 选择取消 ran in `account` and the list was read again:
    // the listed rows of that account are ticked, or none of its rows is.
    void setAccount(tv::data::ClientDataSet& list, const QString& account, bool on);
    // Before a batch, with the window's own changes applied: the ids of the
    // rows the list shows ticked, in its order; they are the window's ticks.
    QList<qint64> chosen(tv::data::ClientDataSet& list);
    bool ticked(qint64 id) const { return ticked_.contains(id); }

    // " and <alias>id in (...)" for those ids, " and 1=0" for none.
    static QString IdClause(const QList<qint64>& ids, const QString& alias = {});

private:
    QString field_;
    QHash<qint64, QString> ticked_;   // id → the row's account
};
