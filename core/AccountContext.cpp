#include "core/AccountContext.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"

#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace tv::core {

namespace {

struct Holder {
    int id = 0;
    QPointer<QWidget> window;   // null for a scope
    bool scope = false;
    QString account;
    QPointer<QObject> watch;    // gives a window's account back
    bool everyAccount = false;  // the head office seeing every account's rows (a list read again in it)
};

std::vector<Holder> g_holders;
int g_nextId = 0;
// The account worked in whose settings could not be read when it was taken
// (its defaults stand meanwhile): read again at the next take or give-back.
QString g_settingsUnread;

// The innermost holder, or none (the login account: at the head office
// every account's rows).
const Holder* heldNow()
{
    for (auto it = g_holders.rbegin(); it != g_holders.rend(); ++it)
        if (it->scope || it->window)
            return &*it;
    return nullptr;
}

// The session's account and clauses: those of `account`, the head office's
// empty ones (every account's rows) unless it works as 总公司's own desk.
void setWorkingAccount(const QString& account, bool ownRowsOnly)
{
    SetWorkingAccount(account);
    if (account != HeadOfficeName || !ownRowsOnly)
        return;
    const QString literal = SqlText(account);
    ZtAndClause = QStringLiteral(" and ztname=") + literal;
    ZtWhereClause = QStringLiteral(" where ztname=") + literal;
    ZtAliasClause = QStringLiteral(" and a.ztname=") + literal;
}

void apply()
{
    // A desk works in its own account unless a holder switched it.
    if (!AtHeadOffice() && ZtName == LoginZtName)
        return;
    std::erase_if(g_holders, [](const Holder& h) { return !h.scope && !h.window; });
    const Holder* held = AtHeadOffice() ? heldNow() : nullptr;
    const QString account = held && !held->everyAccount ? held->account : LoginZtName;
    // A form working on one of the head office's own rows works as
    // 总公司's desk (its own rows only); with none held, and in a list read
    // again in it, the head office sees every account's rows.
    const bool ownRowsOnly = held && !held->everyAccount;
    const bool everyAccountNow = ZtName == HeadOfficeName && ZtAndClause.isEmpty();
    const bool everyAccount = account == HeadOfficeName && !ownRowsOnly;
    if (account == ZtName && everyAccount == everyAccountNow && g_settingsUnread != account)
        return;
    setWorkingAccount(account, ownRowsOnly);
    // The account's own settings (company name, settle day, ...), as its desk
    // reads them. Read here also from a window's going: a failure leaves the
    // account's defaults (never the previous account's settings) and the
    // next statement meets the failure itself.
    try {
        LoadWorkingAccountParams();
        g_settingsUnread.clear();
    } catch (const std::exception&) {
        g_settingsUnread = account;
    }
    tv::widgets::DBLookupComboBox::reloadOffers();
}

void release(int id)
{
    std::erase_if(g_holders, [id](const Holder& h) { return h.id == id; });
    apply();
}

// Gives a window's account back when the window closes or is deleted. A
// close, a dialog's done() and a hide by the program hide the window from
// here; a minimise, and the window system hiding it (minimising the main
// window takes its dialogs along), hide it spontaneously: the form is still
// open there and keeps its account through the restore.
class WindowWatch : public QObject {
public:
    WindowWatch(QWidget* window, int id) : QObject(window), id_(id) { window->installEventFilter(this); }
    ~WindowWatch() override { release(id_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && watched == parent() && !event->spontaneous())
            release(id_);
        return false;
    }

private:
    int id_;
};

const bool kOfferFilter = [] {
    tv::widgets::DBLookupComboBox::setOfferFilter(
        [](const tv::data::ClientDataSet& list, int row) { return Offered(list, row); });
    return true;
}();

} // namespace

QString LoginAccount()
{
    return LoginZtName;
}

bool AtHeadOffice()
{
    return LoginZtName == HeadOfficeName;
}

void TakeRowAccount(QWidget* w, const QString& rowZtname)
{
    const QString account = rowZtname.trimmed();
    if (!w || account.isEmpty() || !AtHeadOffice())
        return;
    QWidget* window = w->window();
    // A window closed (hidden by the program after it was shown) works in no
    // account: what its code does as it closes takes none that outlives it.
    if (window->isHidden() && window->testAttribute(Qt::WA_WState_ExplicitShowHide))
        return;
    for (Holder& h : g_holders)
        if (h.window == window) {
            h.account = account;
            apply();
            return;
        }
    const int id = ++g_nextId;
    g_holders.push_back({id, window, false, account, new WindowWatch(window, id)});
    apply();
}

void GiveBackRowAccount(QWidget* w)
{
    if (!w)
        return;
    QWidget* window = w->window();
    QPointer<QObject> watch;
    for (const Holder& h : g_holders)
        if (!h.scope && h.window == window)
            watch = h.watch;
    // The watch gives the account back as it goes.
    delete watch.data();
}

QString FormAccount(const QWidget* w)
{
    const QWidget* window = w ? w->window() : nullptr;
    for (auto it = g_holders.rbegin(); it != g_holders.rend(); ++it)
        if (!it->scope && it->window && it->window == window)
            return it->account;
    return ZtName;
}

QString HeldAccount(const QWidget* w)
{
    const QWidget* window = w ? w->window() : nullptr;
    for (const Holder& h : g_holders)
        if (!h.scope && h.window && h.window == window)
            return h.account;
    return QString();
}

AccountScope::AccountScope(const QString& rowZtname)
{
    const QString account = rowZtname.trimmed();
    if (account.isEmpty() || !AtHeadOffice())
        return;
    id_ = ++g_nextId;
    g_holders.push_back({id_, nullptr, true, account});
    apply();
}

AccountScope::AccountScope(const ListView& view) : AccountScope(view.everyAccount ? QString() : view.account)
{
    if (!view.everyAccount || !AtHeadOffice())
        return;
    id_ = ++g_nextId;
    g_holders.push_back({id_, nullptr, true, HeadOfficeName, {}, true});
    apply();
}

ListView ListViewNow()
{
    return {ZtName, AtHeadOffice() && ZtAndClause.isEmpty()};
}

AccountScope::~AccountScope()
{
    if (id_)
        release(id_);
}

QString WithAccount(const QString& name, const QString& account)
{
    return account.isEmpty() ? name : name + QStringLiteral("（") + account + QStringLiteral("）");
}

QString RowAccount(const tv::data::ClientDataSet& list, int row)
{
    const int column = list.FieldIndex(QStringLiteral("ztname"));
    return column >= 0 ? list.cellText(row, column).trimmed() : QString();
}

bool Offered(const tv::data::ClientDataSet& list, int row)
{
    if (!AtHeadOffice())
        return true;
    const int column = list.FieldIndex(QStringLiteral("ztname"));
    return column < 0 || list.cellText(row, column).trimmed() == ZtName;
}

} // namespace tv::core
