#include "core/GridColumnChooser.h"

#include "core/AccountContext.h"
#include "core/DataModule_Layout.h"
#include "core/Session.h"
#include "core/uFields.h"
#include "core/uFields_1.h"

#include "classlib/csAllClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/GridView.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPointer>

#include <algorithm>

using tv::widgets::GridView;

namespace tv::core {

namespace {

template <class Fn>
void guarded(Fn fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        tv::ui::Dialogs::error(QString::fromUtf8(e.what()));
    }
}

void applyLayout(QWidget* form, GridView* view, GridKind kind)
{
    if (kind == GridKind::Banded)
        HideBandedColumns(form->objectName(), view);
    else
        ApplyGridLayout(form->objectName(), view);
}

class LayoutKeeper : public QObject {
public:
    LayoutKeeper(QWidget* form, GridView* view, GridKind kind, KeepLayoutOptions options)
        : QObject(form), form_(form), view_(view), kind_(kind), options_(options)
    {
        form->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Minimising and restoring (spontaneous show/hide) is no new showing.
        if (watched != form_ || !view_ || event->spontaneous())
            return false;
        if (event->type() == QEvent::Show) {
            stored_ = false;
            if (options_.applyOnShow)
                guarded([&] { applyLayout(form_, view_, kind_); });
        } else if (event->type() == QEvent::Hide) {
            // Every way a form goes away ends in a hide: close(), a dialog's
            // accept()/reject()/done() (Esc included), which send no close
            // event, and a plain hide(). Stored once per showing.
            if (!stored_ && options_.saveOnClose && kind_ == GridKind::Table) {
                stored_ = true;
                guarded([&] { SaveGridLayout(form_->objectName(), view_); });
            }
        }
        return false;
    }

private:
    QPointer<QWidget> form_;
    QPointer<GridView> view_;
    GridKind kind_;
    KeepLayoutOptions options_;
    bool stored_ = false;
};

} // namespace

void RunColumnChooser(QWidget* form, GridView* view, GridKind kind)
{
    if (!form || !view)
        return;
    const QString formName = form->objectName();
    QPointer<GridView> target(view);
    GetAllClass()->FormBasePart->ShowFormModal([&]() -> QWidget* {
        TfrmFieldsBase* chooser = kind == GridKind::Banded ? static_cast<TfrmFieldsBase*>(new TfrmFields_1(nullptr))
                                                           : static_cast<TfrmFieldsBase*>(new TfrmFields(nullptr));
        chooser->TargetFormName = formName;
        chooser->TargetView = view;
        return chooser;
    });
    if (target)
        guarded([&] { applyLayout(form, target, kind); });
}

QAction* AddColumnChooserEntry(QWidget* form, GridView* view, QMenu* menu, GridKind kind)
{
    QWidget* owner = menu ? static_cast<QWidget*>(menu) : static_cast<QWidget*>(view);
    auto* action = new QAction(QStringLiteral("自定义显示字段"), owner);
    action->setObjectName(QStringLiteral("actFieldsCustom"));
    QPointer<QWidget> f(form);
    QPointer<GridView> v(view);
    QObject::connect(action, &QAction::triggered, owner, [f, v, kind] {
        if (f && v)
            RunColumnChooser(f, v, kind);
    });
    if (menu) {
        menu->addAction(action);
    } else {
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
        view->addAction(action);
    }
    return action;
}

namespace {
// Every grid shows its account column at the head office.
const bool kAccountColumn = [] {
    GridView::setShowHook(&ShowAccountColumn);
    return true;
}();
} // namespace

void ShowAccountColumn(GridView& view)
{
    static const QString kAdded = QStringLiteral("colAccount");
    const QString field = QStringLiteral("ztname");
    int c = view.columnByField(field);
    // The login decides, not the account a form works in for a while (an
    // edit of one account's row, a minimise and restore in the middle of it):
    // the list still holds every account's rows.
    if (!AtHeadOffice()) {
        if (c >= 0 && view.column(c).name == kAdded)
            view.setColumnVisible(c, false);
        return;
    }
    if (c < 0) {
        tv::widgets::GridColumn account;
        account.caption = QStringLiteral("帐套");
        account.fieldName = field;
        // Wide enough for any account's name in the view's font (a phone
        // number of eleven digits, or 总公司) whatever rows it first fits: a
        // list often opens over the login's own rows and is read again with
        // every account's.
        const QFontMetrics fm = view.fontMetrics();
        int digit = 0;
        for (char d = '0'; d <= '9'; ++d)
            digit = std::max(digit, fm.horizontalAdvance(QLatin1Char(d)));
        account.width = std::max({90, 11 * digit + 12, fm.horizontalAdvance(HeadOfficeName) + 12});
        account.name = kAdded;
        // A banded view whose first band stays at the left while the others
        // scroll (the journal) shows the account in that band: a column of
        // none would stand first under the fixed columns, hidden.
        if (view.fixedBand() >= 0)
            account.band = view.fixedBand();
        c = view.addColumn(account);
        view.moveColumn(c, 0);
    }
    view.setColumnVisible(c, true);
}

void KeepGridLayout(QWidget* form, GridView* view, GridKind kind, KeepLayoutOptions options)
{
    if (form && view)
        new LayoutKeeper(form, view, kind, options);
}

} // namespace tv::core
