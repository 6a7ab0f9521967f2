/*
 * Keeps a window's ticks apart from the rows. ticked_ maps each ticked row id to its account, and
 * changed_ maps each id the operator flipped since the last store to its account. The grid column
 * callbacks that attach installs read ticked_ and flip it through set, so painting or clicking
 * never touches the dataset. setAccount follows a 选择全部 or 选择取消 that stored its own marks. storeSql
 * turns changed_ into update statements grouped by account and value, and stored() empties
 * changed_ once they ran. chosen, IdClause and NotIn turn the ticks into the ids a batch reads and
 * the ids it did not find.
 */
#include "tenancy/shared/WindowTicks.h"

#include "core/AccountContext.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/GridView.h"

#include <QMap>
#include <QSet>

#include <algorithm>

using tv::data::ClientDataSet;

namespace {

// The id of a visible row of the list, 0 for none.
qint64 rowId(const ClientDataSet& list, int row)
{
    // The id column is looked up on every call, so a list opened again still resolves it. An
    // inactive list, a missing id column or a row outside 0..RecordCount-1 gives 0, which hold,
    // setAccount and chosen skip.
    const int id = list.FieldIndex(QStringLiteral("id"));
    if (!list.Active() || id < 0 || row < 0 || row >= list.RecordCount())
        return 0;
    return list.cellValue(row, id).toInt();
}

// "1,2,3", each id as a number.
QString idList(const QList<qint64>& ids)
{
    // Each id passes through SqlInteger before the join, with no spaces between, so the text fits
    // an "in (...)" clause.
    QStringList keys;
    keys.reserve(ids.size());
    for (qint64 id : ids)
        keys << SqlInteger(QString::number(id));
    return keys.join(QLatin1Char(','));
}

} // namespace

void WindowTicks::attach(tv::widgets::GridView* grid, int column)
{
    grid_ = grid;
    // grid_ is kept even when the column is out of range, so repaint still refreshes that grid;
    // the callbacks are then not installed.
    if (!grid || column < 0 || column >= grid->ColumnCount())
        return;
    tv::widgets::GridColumn& c = grid->column(column);
    // Answered per painted row from ticked_ alone, so a row's stored mark never shows here, and a
    // row without an id shows unticked.
    c.held = [this, grid](int row) {
        const ClientDataSet* list = grid->dataSet();
        return list && ticked_.contains(rowId(*list, row));
    };
    // A click on a row without an id is ignored; otherwise set records it together with the
    // account the row carries.
    c.hold = [this, grid](int row, bool on) {
        const ClientDataSet* list = grid->dataSet();
        if (const qint64 id = list ? rowId(*list, row) : 0)
            set(id, tv::core::RowAccount(*list, row), on);
    };
}

void WindowTicks::clear()
{
    ticked_.clear();
    changed_.clear();
    repaint();
}

void WindowTicks::set(qint64 id, const QString& account, bool on)
{
    // A repeated tick or untick changes nothing and queues no statement.
    if (on == ticked_.contains(id))
        return;
    if (on)
        ticked_.insert(id, account);
    else
        ticked_.remove(id);
    // Ticked and unticked again before a store: the second click stores the
    // untick all the same (a mark set meanwhile by this window's earlier store).
    changed_.insert(id, account);
    repaint();
}

void WindowTicks::setAccount(const ClientDataSet& list, const QString& account, bool on)
{
    auto ofAccount = [&account](const QString& rowAccount) {
        // An empty account matches every row, so "" acts on all accounts; otherwise account names
        // compare without regard to case.
        return account.isEmpty() || rowAccount.compare(account, Qt::CaseInsensitive) == 0;
    };
    // The statement stored every mark of the account: nothing of it is pending.
    for (auto it = changed_.begin(); it != changed_.end();)
        it = ofAccount(it.value()) ? changed_.erase(it) : std::next(it);
    // On select only the listed rows of the account that have an id are ticked, and its ticks on
    // rows not listed stay. On cancel every tick of the account goes, listed or not.
    if (on) {
        for (int r = 0; list.Active() && r < list.RecordCount(); ++r) {
            const QString rowAccount = tv::core::RowAccount(list, r);
            if (const qint64 id = rowId(list, r); id && ofAccount(rowAccount))
                ticked_.insert(id, rowAccount);
        }
    } else {
        for (auto it = ticked_.begin(); it != ticked_.end();)
            it = ofAccount(it.value()) ? ticked_.erase(it) : std::next(it);
    }
    repaint();
}

QList<qint64> WindowTicks::chosen(const ClientDataSet& list) const
{
    // Walks the list, not ticked_, so the order is the list's, ticks of rows not shown are left
    // out, and a row repeated in the list gives its id once.
    QList<qint64> ids;
    for (int r = 0; list.Active() && r < list.RecordCount(); ++r)
        if (const qint64 id = rowId(list, r); id && ticked_.contains(id) && !ids.contains(id))
            ids << id;
    return ids;
}

QStringList WindowTicks::storeSql(const QString& table) const
{
    // account → value → ids
    QMap<QString, QMap<int, QList<qint64>>> groups;
    // The value is read from ticked_ at store time, so the last click decides: 1 for still ticked,
    // 0 for unticked. Example: ids 5 and 9 ticked and 7 unticked, all of account A, give "=0 ...
    // in (7)" and then "=1 ... in (5,9)", because QMap orders the keys 0 before 1.
    for (auto it = changed_.cbegin(); it != changed_.cend(); ++it)
        groups[it.value()][ticked_.contains(it.key()) ? 1 : 0] << it.key();
    QStringList out;
    for (auto a = groups.cbegin(); a != groups.cend(); ++a) {
        // A row of no account: the account worked in (at the head office, none).
        const QString account = a.key().isEmpty() ? ZtAndClause : QStringLiteral(" and ztname=") + SqlText(a.key());
        for (auto v = a.value().cbegin(); v != a.value().cend(); ++v) {
            QList<qint64> ids = v.value();
            // Sorted, so the statement text does not depend on QHash order.
            std::sort(ids.begin(), ids.end());
            out << QStringLiteral("update ") + table + QStringLiteral(" set ") + field_ + QLatin1Char('=')
                       + QString::number(v.key()) + QStringLiteral(" where id in (") + idList(ids) + QLatin1Char(')')
                       + account;
        }
    }
    return out;
}

QString WindowTicks::IdClause(const QList<qint64>& ids, const QString& alias)
{
    // No ids gives a clause that matches nothing, so a batch with nothing ticked reads no rows
    // rather than all of them.
    if (ids.isEmpty())
        return QStringLiteral(" and 1=0");
    return QStringLiteral(" and ") + alias + QStringLiteral("id in (") + idList(ids) + QLatin1Char(')');
}

QList<qint64> WindowTicks::NotIn(const QList<qint64>& chosen, ClientDataSet& rows)
{
    QSet<qint64> read;
    // Example: chosen {4,6,8} and rows read with ids 4 and 8 give {6}.
    for (rows.First(); !rows.Eof(); rows.Next())
        read.insert(rows.FieldByName(QStringLiteral("id")).AsInteger());
    QList<qint64> left;
    for (const qint64 id : chosen)
        if (!read.contains(id))
            left << id;
    return left;
}

void WindowTicks::repaint() const
{
    // Only the viewport is redrawn; the held callback then asks for each row's tick again.
    if (grid_)
        grid_->viewport()->update();
}
