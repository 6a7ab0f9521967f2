#include "platform/ui/FormRunner.h"
#include "platform/ui/AppLifecycle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>

namespace tv::ui {

namespace {
FormRunner::Hook g_hook;
QList<QPointer<QDialog>> g_open;

// Rows a list shows at least when its form opens.
constexpr int kListRows = 4;

// A usual window manager's frame: borders and a title bar.
constexpr QSize kUsualFrame(8, 32);

// A window's frame (title bar and borders) as the desktop draws it; before the
// window was first shown the desktop has not said, so a usual title bar. A
// frame reported thinner than that (a headless platform's border, a frame
// reported before its title bar) counts as a usual one: a window sized by it
// still fits when the desktop draws a usual frame.
QSize frameOf(const QWidget* form)
{
    const QSize known = form->frameGeometry().size() - form->size();
    if (form->testAttribute(Qt::WA_WState_Created) && form->isVisible() && !known.isEmpty())
        return known.expandedTo(kUsualFrame);
    return kUsualFrame;
}

QRect workArea(const QWidget* form)
{
    QScreen* s = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1366, 768);
}

// The room a form's own area has: the work area less its frame.
QSize availableFor(const QWidget* form)
{
    return workArea(form).size() - frameOf(form);
}

// Moves the window so that its frame lies inside the work area, its top left
// corner first when it is larger. A window's position is its frame's corner,
// with one exception: a window already created but not yet shown has no frame
// for Qt to allow for, so an X11 window manager puts its own area where it is
// asked to and the title bar above that (off the screen at the top). There
// the own area goes below and right of the frame assumed. Only the frame's
// size is assumed until the desktop has drawn it.
QPoint ownAreaOffset(const QWidget* form)
{
    if (!form->testAttribute(Qt::WA_WState_Created) || form->isVisible())
        return QPoint();
    const QSize frame = frameOf(form);
    const int border = frame.width() / 2;
    return QPoint(border, frame.height() - border);
}

void keepInside(QWidget* form)
{
    const QRect area = workArea(form);
    const QPoint ownArea = ownAreaOffset(form);
    QRect r(form->pos() - ownArea, form->size() + frameOf(form));
    r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width())));
    r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height())));
    form->move(r.topLeft() + ownArea);
}

// How much wider and higher the table must be to show every column and a few rows.
QSize shortfall(QTableView* t)
{
    const QHeaderView* h = t->horizontalHeader();
    const QHeaderView* v = t->verticalHeader();
    int columns = 0;
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c))
            columns += h->sectionSize(c);
    const int scrollBar = t->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t);
    const int needW = columns + (v->isHidden() ? 0 : v->width()) + 2 * t->frameWidth() + scrollBar;
    const int row = v->defaultSectionSize();
    // A list that knows it needs more (a footer under its rows) says so in its minimum.
    const int needH = std::max(kListRows * row + (h->isHidden() ? 0 : h->height()) + 2 * t->frameWidth() + scrollBar,
                               t->minimumSizeHint().height());
    return QSize(std::max(0, needW - t->width()), std::max(0, needH - t->height()));
}

// The form's size that lays its tables out wide enough, tried a few times
// since a layout shares out extra room among its columns.
QSize grownForTables(QWidget* form, QSize size, const QSize& available)
{
    QLayout* layout = form->layout();
    if (!layout)
        return size;
    const QSize old = form->size();
    const bool resized = form->testAttribute(Qt::WA_Resized);
    // A table that shares extra width with other columns of the layout gets
    // only part of each step: a few more rounds close the gap.
    for (int round = 0; round < 12; ++round) {
        form->resize(size);
        layout->invalidate();
        layout->activate();
        QSize more;
        for (QTableView* t : form->findChildren<QTableView*>()) {
            if (!t->isVisibleTo(form) || t->window() != form)
                continue;
            more = more.expandedTo(shortfall(t));
        }
        const QSize next = (size + more).boundedTo(available);
        if (next == size)
            break;
        size = next;
    }
    // Labels that wrap need more height at some widths: what the layout needs at this one.
    form->resize(size);
    layout->invalidate();
    layout->activate();
    size = size.expandedTo(form->minimumSizeHint()).boundedTo(available);
    form->resize(old);
    form->setAttribute(Qt::WA_Resized, resized);
    return size;
}

// Until the desktop has drawn the window's frame its size was assumed; a
// frame drawn wider or higher than that would stand past the work area's
// edge. Once it is drawn (shown with it, or moved into it), the window is
// fitted inside, once.
class FitOnceFramed : public QObject {
public:
    explicit FitOnceFramed(QWidget* form) : QObject(form) { form->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* form = static_cast<QWidget*>(watched);
        const QEvent::Type t = e->type();
        if (!done_ && (t == QEvent::Show || t == QEvent::Move || t == QEvent::Resize) && form->isVisible()
            && form->frameGeometry().size() != form->size()) {
            done_ = true;
            const QRect frame = form->frameGeometry();
            if (!workArea(form).contains(frame)) {
                const QSize fits = form->size().boundedTo(availableFor(form));
                if (fits != form->size())
                    form->resize(fits);
                keepInside(form);
            }
            deleteLater();
        }
        return false;
    }

private:
    bool done_ = false;
};

void applyOpeningSize(QDialog* form)
{
    // Once: a form shown again keeps the size the operator left it at.
    if (form->isVisible() || form->property("tvOpeningSized").toBool())
        return;
    const QSize opened = FormRunner::openingSize(form, availableFor(form));
    form->resize(opened);
    form->setProperty("tvOpeningSized", true);
    new FitOnceFramed(form);
    // Lists fill on their first showing and widen their columns to what they
    // hold: the window grows with them once, unless the operator resized it.
    QPointer<QDialog> guard(form);
    QTimer::singleShot(0, form, [guard, opened] {
        if (!guard || !guard->isVisible() || guard->size() != opened)
            return;
        const QSize grown = grownForTables(guard, opened, availableFor(guard)).expandedTo(opened);
        if (grown == opened)
            return;
        guard->resize(grown);
        keepInside(guard); // still wholly on the screen
    });
}
} // namespace

QSize FormRunner::openingSize(QWidget* form, const QSize& available)
{
    if (!form)
        return {};
    // Sizes as they will be shown: the style's fonts and margins first.
    form->ensurePolished();
    for (QWidget* w : form->findChildren<QWidget*>())
        w->ensurePolished();
    if (QLayout* l = form->layout())
        l->activate();
    // A size the form gave itself counts; the layout's needs come first.
    QSize size = form->testAttribute(Qt::WA_Resized) ? form->size() : form->sizeHint();
    size = size.expandedTo(form->minimumSizeHint()).expandedTo(form->minimumSize());
    if (form->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed || form->maximumSize() == form->minimumSize())
        return size.boundedTo(form->maximumSize());
    size = size.boundedTo(available);
    size = grownForTables(form, size, available);
    return size.boundedTo(form->maximumSize());
}

int FormRunner::exec(QDialog* form)
{
    if (!form)
        return QDialog::Rejected;
    if (AppLifecycle::endRequested())
        return QDialog::Rejected;

    // A form with WA_DeleteOnClose is gone when exec() returns: it is only
    // ever looked at through a guard.
    QPointer<QDialog> self(form);
    g_open.append(self);
    struct Pop {
        QPointer<QDialog> f;
        ~Pop()
        {
            g_open.removeIf([this](const QPointer<QDialog>& p) { return p.isNull() || p == f; });
        }
    } pop{self};

    applyOpeningSize(form);
    if (g_hook) {
        Hook h = g_hook;
        QPointer<QDialog> guard(form);
        // The zero timer fires inside the dialog's own loop, after show().
        QTimer::singleShot(0, form, [h, guard] {
            if (guard)
                h(guard.data());
        });
    }
    return form->exec();
}

void FormRunner::centre(QDialog* form)
{
    if (!form)
        return;
    QScreen* s = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    applyOpeningSize(form);
    QRect r(QPoint(0, 0), form->size() + frameOf(form));
    r.moveCenter(s->availableGeometry().center());
    form->move(r.topLeft() + ownAreaOffset(form));
    keepInside(form);
}

void FormRunner::setHook(Hook hook) { g_hook = std::move(hook); }
const FormRunner::Hook& FormRunner::hook() { return g_hook; }

QList<QDialog*> FormRunner::openForms()
{
    QList<QDialog*> out;
    for (const auto& p : g_open)
        if (p)
            out.append(p.data());
    return out;
}

} // namespace tv::ui
