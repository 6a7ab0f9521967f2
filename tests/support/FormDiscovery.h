#pragma once
// What a form edits and offers, found from its own controls, never from what
// the form declares:
// - the registered forms, each with the function code it is opened with;
// - its data-aware editing controls (a data control bound to a dataset
//   through a data source and not read-only, a grid with a column the
//   operator may type into) and the datasets they write;
// - its unbound inputs (a line edit, combo, spin or date box, check box or
//   memo the operator types into that no dataset is behind), of which those
//   an edit switches on are typed edits a save writes;
// - every action it offers now: buttons, pop-up and menu-bar actions, other
//   pages, other list rows, labels that act when clicked.
// Property tests walk these, so a new form, control or button is covered by
// being there. A walk's watchdog closes (and notes) a window left open.
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <set>
#include <vector>

namespace tvtest {

// --- the registered forms ----------------------------------------------------------------

struct RegisteredForm {
    QString className;
    int code = 0;   // the function code it is opened with; 0: by its class name
    tv::core::FormFactory factory;

    // A fresh form, made as the program makes it (its function code set).
    QWidget* make() const
    {
        FunctionCode = code;
        return factory ? factory() : nullptr;
    }
};

// Every form the program registered: each function code's form, then each
// named form, a class opened by a code and by its name once (by the code).
inline std::vector<RegisteredForm> RegisteredForms()
{
    std::vector<RegisteredForm> out;
    std::set<QString> byCode;
    auto add = [&](const tv::core::FormFactory& factory, int code) {
        RegisteredForm f{QString(), code, factory};
        QPointer<QWidget> w = f.make();
        if (!w)
            return;
        f.className = QString::fromLatin1(w->metaObject()->className());
        delete w.data();
        if (code == 0 && byCode.count(f.className))
            return;
        if (code != 0)
            byCode.insert(f.className);
        out.push_back(f);
    };
    for (int code : tv::core::RegisteredFunctionCodes())
        add(tv::core::FunctionForm(code), code);
    for (const QString& name : tv::core::RegisteredFormNames())
        add(tv::core::NamedForm(name), 0);
    return out;
}

// A control by its place in the form: object names, or class and position
// among its siblings where it has none, so the same control is found in a
// fresh form of the same class.
inline QString PathOf(QWidget* form, QObject* o)
{
    QStringList parts;
    for (; o && o != form; o = o->parent()) {
        QString part = o->objectName();
        if (part.isEmpty()) {
            int index = 0;
            if (QObject* p = o->parent())
                for (QObject* s : p->children()) {
                    if (s == o)
                        break;
                    if (s->metaObject() == o->metaObject())
                        ++index;
                }
            part = QStringLiteral("%1#%2").arg(QString::fromLatin1(o->metaObject()->className())).arg(index);
        }
        parts.prepend(part);
    }
    return parts.join(QLatin1Char('/'));
}

template <class T>
T* ByPath(QWidget* form, const QString& path)
{
    for (T* w : form->findChildren<T*>())
        if (PathOf(form, w) == path)
            return w;
    return nullptr;
}

// --- what a form edits -------------------------------------------------------------------

struct EditingControl {
    QPointer<QWidget> control;
    QString path;                                   // PathOf the control
    QPointer<tv::data::ClientDataSet> dataSet;      // null: an unbound input
    QString field;                                  // the field (a grid: its editable columns)
};

namespace detail {

// A control the operator can type into or change: no label, no read-only box.
inline bool TakesInput(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return !e->isReadOnly();
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
        return !s->isReadOnly();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return !m->isReadOnly();
    if (auto* m = qobject_cast<QTextEdit*>(w))
        return !m->isReadOnly();
    return qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w);
}

// The parts of another control (a combo's or spin box's line edit, a list's cell editor).
inline bool PartOfAnother(QWidget* form, QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
        if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QAbstractItemView*>(p))
            return true;
    return false;
}

} // namespace detail

// The form's data-aware editing controls (each with the dataset it writes,
// when it has one now) and its editable grids, in this window.
inline std::vector<EditingControl> DataAwareEditors(QWidget* form)
{
    std::vector<EditingControl> out;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->window() != form)
            continue;
        if (auto* grid = qobject_cast<tv::widgets::GridView*>(w)) {
            if (!grid->editable())
                continue;
            QStringList fields;
            for (int c = 0; c < grid->ColumnCount(); ++c)
                if (!grid->column(c).readOnly)
                    fields << grid->column(c).fieldName;
            if (!fields.isEmpty())
                out.push_back({w, PathOf(form, w), grid->dataSet(), fields.join(QLatin1Char(','))});
            continue;
        }
        tv::widgets::FieldLink* link = tv::widgets::FieldLinkOf(w);
        if (!link || link->readOnly() || qobject_cast<tv::widgets::DBText*>(w) || !detail::TakesInput(w))
            continue;
        out.push_back({w, PathOf(form, w), link->dataSet(), link->dataField()});
    }
    return out;
}

// The datasets the form's data-aware controls write, each once.
inline QList<tv::data::ClientDataSet*> DataSetsEditedByControls(QWidget* form)
{
    QList<tv::data::ClientDataSet*> out;
    for (const EditingControl& c : DataAwareEditors(form))
        if (c.dataSet && !out.contains(c.dataSet.data()))
            out.append(c.dataSet.data());
    return out;
}

// The form's unbound inputs, in this window (a list's cell editor and the
// parts of a combo or spin box are not counted apart).
inline std::vector<EditingControl> UnboundInputs(QWidget* form)
{
    std::vector<EditingControl> out;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->window() != form || tv::widgets::FieldLinkOf(w) || !detail::TakesInput(w) || detail::PartOfAnother(form, w))
            continue;
        out.push_back({w, PathOf(form, w), nullptr, QString()});
    }
    return out;
}

// The unbound inputs an edit switched on: off (or hidden) before, reachable
// now. `before` is UnboundInputs' paths that were reachable before the edit.
inline std::vector<EditingControl> InputsTheEditSwitchedOn(QWidget* form, const QStringList& reachableBefore)
{
    std::vector<EditingControl> out;
    for (const EditingControl& c : UnboundInputs(form))
        if (c.control && c.control->isVisible() && c.control->isEnabled() && !reachableBefore.contains(c.path))
            out.push_back(c);
    return out;
}

// The paths of the unbound inputs the operator can reach now.
inline QStringList ReachableInputs(QWidget* form)
{
    QStringList out;
    for (const EditingControl& c : UnboundInputs(form))
        if (c.control && c.control->isVisible() && c.control->isEnabled())
            out << c.path;
    return out;
}

// --- the actions a form offers -----------------------------------------------------------

// What the operator can reach: shown and enabled, in this window.
inline bool Reachable(QWidget* form, QWidget* w)
{
    return w && w->window() == form && w->isVisible() && w->isEnabled();
}

inline QString Caption(QAbstractButton* b)
{
    return b->text().remove(QLatin1Char('&')).trimmed();
}

// Leaving the form (退出, 关闭, 返回).
inline bool Leaves(QAbstractButton* b)
{
    static const QStringList leaving = {QStringLiteral("退出"), QStringLiteral("关闭"), QStringLiteral("返回")};
    return leaving.contains(Caption(b));
}

// The menu a control pops up on a right click, shown; nullptr when none.
inline QMenu* PopUp(QWidget* host)
{
    if (host->contextMenuPolicy() != Qt::CustomContextMenu)
        return nullptr;
    QWidget* area = host;
    if (auto* view = qobject_cast<QAbstractItemView*>(host))
        area = view->viewport();
    emit host->customContextMenuRequested(area->rect().center());
    QApplication::processEvents();
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

inline void CloseMenus()
{
    while (QWidget* p = QApplication::activePopupWidget())
        p->close();
}

// The actions of a menu the operator can choose, by their texts (a
// submenu's as "sub/item").
inline void MenuActions(QMenu* menu, const QString& prefix, QList<QPair<QString, QAction*>>& out)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible() || !a->isEnabled())
            continue;
        const QString name = prefix + a->text().remove(QLatin1Char('&'));
        if (a->menu())
            MenuActions(a->menu(), name + QLatin1Char('/'), out);
        else
            out.append({name, a});
    }
}

struct FormAction {
    QString what;                          // for the report
    std::function<bool(QWidget*)> run;     // on a fresh form of the same class; false: not there in it
};

inline void ClickAt(QWidget* w, const QPoint& p, bool twice)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, p);
    if (twice)
        QTest::mouseDClick(w, Qt::LeftButton, {}, p);
}

// Every button, menu action, page and list row the form offers now, but for
// the buttons `skip` names and those that leave the form.
inline std::vector<FormAction> ActionsOf(QWidget* f, const QStringList& skip = {})
{
    std::vector<FormAction> out;
    for (QAbstractButton* b : f->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b))
            continue;
        if (!Reachable(f, b) || Leaves(b) || skip.contains(b->objectName()))
            continue;
        const QString path = PathOf(f, b);
        out.push_back({QStringLiteral("button %1 (%2)").arg(path, Caption(b)), [path](QWidget* g) {
                           auto* w = ByPath<QAbstractButton>(g, path);
                           if (!Reachable(g, w))
                               return false;
                           QTest::mouseClick(w, Qt::LeftButton);
                           return true;
                       }});
    }
    // A pop-up takes the focus: a cell's editor open in a list closes and goes meanwhile.
    QList<QPointer<QWidget>> hosts;
    for (QWidget* host : f->findChildren<QWidget*>())
        hosts << host;
    for (QWidget* host : hosts) {
        if (!host || !Reachable(f, host) || host->contextMenuPolicy() != Qt::CustomContextMenu)
            continue;
        QMenu* menu = PopUp(host);
        if (!menu)
            continue;
        QList<QPair<QString, QAction*>> items;
        MenuActions(menu, QString(), items);
        CloseMenus();
        const QString path = PathOf(f, host);
        for (const auto& item : items) {
            const QString text = item.first;
            out.push_back({QStringLiteral("menu of %1: %2").arg(path, text), [path, text](QWidget* g) {
                               auto* h = ByPath<QWidget>(g, path);
                               if (!Reachable(g, h))
                                   return false;
                               QMenu* m = PopUp(h);
                               if (!m)
                                   return false;
                               QList<QPair<QString, QAction*>> now;
                               MenuActions(m, QString(), now);
                               CloseMenus();
                               for (const auto& [t, a] : now)
                                   if (t == text) {
                                       a->trigger();
                                       return true;
                                   }
                               return false;
                           }});
        }
    }
    for (QMenuBar* bar : f->findChildren<QMenuBar*>()) {
        if (!Reachable(f, bar))
            continue;
        for (QAction* top : bar->actions()) {
            if (!top->menu() || !top->isEnabled() || !top->isVisible())
                continue;
            QList<QPair<QString, QAction*>> items;
            MenuActions(top->menu(), QString(), items);
            for (const auto& item : items) {
                const QString text = item.first;
                const QString path = PathOf(f, bar);
                const QString title = top->text();
                out.push_back({QStringLiteral("menu bar %1: %2").arg(title, text), [path, title, text](QWidget* g) {
                                   auto* b2 = ByPath<QMenuBar>(g, path);
                                   if (!Reachable(g, b2))
                                       return false;
                                   for (QAction* t : b2->actions())
                                       if (t->text() == title && t->menu()) {
                                           QList<QPair<QString, QAction*>> now;
                                           MenuActions(t->menu(), QString(), now);
                                           for (const auto& [x, a] : now)
                                               if (x == text) {
                                                   a->trigger();
                                                   return true;
                                               }
                                       }
                                   return false;
                               }});
            }
        }
    }
    for (QTabWidget* tabs : f->findChildren<QTabWidget*>()) {
        if (!Reachable(f, tabs) || !tabs->tabBar()->isVisible())
            continue;
        const QString path = PathOf(f, tabs);
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == tabs->currentIndex() || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                continue;
            out.push_back({QStringLiteral("page %1 of %2").arg(tabs->tabText(i), path), [path, i](QWidget* g) {
                               auto* t = ByPath<QTabWidget>(g, path);
                               if (!Reachable(g, t) || !t->tabBar()->isVisible() || !t->isTabEnabled(i))
                                   return false;
                               // There and back to the page it was on.
                               QTabBar* bar = t->tabBar();
                               const int back = t->currentIndex();
                               QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                               if (t->isTabEnabled(back) && bar->isVisible())
                                   QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(back).center());
                               return true;
                           }});
        }
    }
    for (QAbstractItemView* view : f->findChildren<QAbstractItemView*>()) {
        if (!Reachable(f, view) || !view->model() || view->model()->rowCount() < 2)
            continue;
        const QString path = PathOf(f, view);
        for (const bool twice : {false, true}) {
            out.push_back({QStringLiteral("%1 on another row of %2").arg(twice ? "double click" : "click", path),
                           [path, twice](QWidget* g) {
                               auto* v = ByPath<QAbstractItemView>(g, path);
                               if (!Reachable(g, v) || !v->model() || v->model()->rowCount() < 2)
                                   return false;
                               const int row = v->currentIndex().row() == 0 ? 1 : 0;
                               const QModelIndex index = v->model()->index(row, 0);
                               v->scrollTo(index);
                               ClickAt(v->viewport(), v->visualRect(index).center(), twice);
                               return true;
                           }});
        }
    }
    // Labels that act when clicked (the building labels): they show a hand.
    for (QLabel* l : f->findChildren<QLabel*>()) {
        if (!Reachable(f, l) || l->cursor().shape() != Qt::PointingHandCursor)
            continue;
        const QString path = PathOf(f, l);
        out.push_back({QStringLiteral("label %1 (%2)").arg(path, l->text()), [path](QWidget* g) {
                           auto* w = ByPath<QLabel>(g, path);
                           if (!Reachable(g, w))
                               return false;
                           QTest::mouseClick(w, Qt::LeftButton);
                           return true;
                       }});
    }
    return out;
}

// --- a window left open --------------------------------------------------------------

// While it runs, a modal window still on the screen at the next look (a
// dialog of its own that no step answered, not through the program's
// runner) is noted as a failure and closed, so the walk goes on. `excused`
// sees each modal window first: true when the walk leaves it alone or has
// dealt with it itself (a runner's form, a file dialog the operator cancels).
class OpenWindowWatchdog {
public:
    explicit OpenWindowWatchdog(std::function<bool(QWidget*)> excused = {}) : excused_(std::move(excused))
    {
        timer_.setInterval(3000);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    }
    void start() { timer_.start(); }
    void stop() { timer_.stop(); }

private:
    void look()
    {
        QWidget* m = QApplication::activeModalWidget();
        if (m && excused_ && excused_(m))
            return;
        if (m && m == last_) {
            ADD_FAILURE() << "a window stayed open: " << m->metaObject()->className();
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            else
                m->close();
        }
        last_ = QApplication::activeModalWidget();
    }

    std::function<bool(QWidget*)> excused_;
    QTimer timer_;
    QPointer<QWidget> last_;
};

} // namespace tvtest
