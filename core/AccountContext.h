#pragma once
// The account a form works in.
//
// A desk logged in to one account works in it everywhere. The head office
// (总公司) sees every account, and a form of it that works on one account's
// row works as a desk of that account: the session's account and its clauses
// (ZtName, ZtAndClause, ...) are that account's while the form works on the
// row, so the statements it sends, the pickers and forms it opens, the lists
// it offers (banks, types, buildings), the numbers it takes, the log rows
// it writes and the settings it reads (the account's cs row) are all that
// account's, exactly as at the account's own desk.
//
// A form takes a row's account
//   - when it is opened on a row (AccountScope around the opening: the form
//     and everything it opens is built and run in that account),
//   - when an edit starts on a row of its own (the edit cycle's edit flag
//     does this for every editing form), and when a new row's account is set by what it
//     picks (a new document moved to the picked row's account),
// and gives it back when the edit ends or the form goes. The innermost form
// (or scope) that holds an account decides; with none, the login account.
// A row of the head office's own makes the form 总公司's desk (its own rows
// only, as another account's row makes it that account's); with no form
// working on a row the head office sees every account's rows.
//
// A form whose list holds rows of several accounts never works in one of
// them: an edit in place of one row (a cell typed into an editable grid)
// takes the row's account while the row is in edit and gives it back as the
// row is written, so what the form does over the whole list afterwards (a
// run, a save of every typed row) covers every account the list was filled
// with (the edit cycle does this for every form with an editable grid).
#include <QString>

class QWidget;

namespace tv::data {
class ClientDataSet;
}

namespace tv::core {

// The account logged in to (总公司 at the head office), whatever the forms
// work in now.
QString LoginAccount();
bool AtHeadOffice();

// The window of `w` works in the account of a row (`rowZtname`) until it is
// closed (a close, a dialog's done(), a hide by the program) or deleted, or
// gives the account back; a minimise and restore change nothing. Only at the head office; an
// empty account (a row of no account yet) changes nothing.
void TakeRowAccount(QWidget* w, const QString& rowZtname);
void GiveBackRowAccount(QWidget* w);

// The account the window of `w` works in: what it took, else the account the
// session works in now.
QString FormAccount(const QWidget* w);
// What the window of `w` took, "" when it took none.
QString HeldAccount(const QWidget* w);

// The view a list was filled in: an account's rows (a desk's, or the
// head office working on one account's row), or at the head office every
// account's (no form working on a row).
struct ListView {
    QString account;
    bool everyAccount = false;
};
// The view the session works in now.
ListView ListViewNow();

// A step about one account's row with no form of its own (an action of a
// list, which opens forms on that row): the session works in that account
// while the scope lives. At a desk, or for an empty account, nothing changes.
// A row of 总公司's own makes it 总公司's desk: its own rows only.
class AccountScope {
public:
    explicit AccountScope(const QString& rowZtname);
    // A list read again in the view it was filled in (every account's rows
    // at the head office, whatever row the action was about).
    explicit AccountScope(const ListView& view);
    ~AccountScope();
    AccountScope(const AccountScope&) = delete;
    AccountScope& operator=(const AccountScope&) = delete;

private:
    int id_ = 0;
};

// A name shown with its account where names repeat across accounts (a
// building label, a bank of the head office's lists): "01（帐套）"; the name
// alone for no account.
QString WithAccount(const QString& name, const QString& account);

// The account a list row carries, trimmed; "" for a list without an account
// column (ztname).
QString RowAccount(const tv::data::ClientDataSet& list, int row);

// Whether a row of a shared list (banks, types, buildings, house types, ...)
// may be offered for a row of the account worked in now: at the head office
// only the rows of that account, so a choice never refers to another
// account's row. Lists without an account column offer every row.
bool Offered(const tv::data::ClientDataSet& list, int row);

} // namespace tv::core
