#include "platform/ui/FormRunner.h"
#include "platform/ui/AppLifecycle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWindowStateChangeEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QWindow>

namespace tv::ui {

namespace {
FormRunner::Hook g_hook;
QList<QPointer<QDialog>> g_open;

// Rows a list shows at least when its form opens.
constexpr int kListRows = 4;

// A usual window manager's frame: borders and a title bar.
constexpr QSize kUsualFrame(8, 32);

// A usual title bar's window icon and three buttons, each about as wide as
// the bar is high, and a little room at its ends.
constexpr int kTitleBarDecoration = 4 * 32 + 16;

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

// The frame's size as the desktop has drawn it around the shown window; empty
// while it has not (not shown, or not yet framed by the window manager).
QSize drawnFrame(const QWidget* form)
{
    if (!form->testAttribute(Qt::WA_WState_Created) || !form->isVisible())
        return {};
    const QSize drawn = form->frameGeometry().size() - form->size();
    return drawn.isEmpty() ? QSize() : drawn;
}

// The frame a window is placed with: the one drawn, else a usual one.
QSize placedFrame(const QWidget* form)
{
    const QSize drawn = drawnFrame(form);
    return drawn.isValid() ? drawn : kUsualFrame;
}

// Moves the window so that its frame lies inside the work area, its top left
// corner first when it is larger. A window's position is its frame's corner,
// with one exception: a window created before it was first placed (as a form
// that asked for its window id) has no frame for Qt to allow for while its
// frame is unknown (not yet shown, or shown and not yet framed), so an X11
// window manager puts its own area where it is asked to and the title bar
// above that (off the screen at the top). There the own area goes below and
// right of the frame assumed. Only the frame's size is assumed until the
// desktop has drawn it.
QPoint ownAreaOffset(const QWidget* form)
{
    if (!form->testAttribute(Qt::WA_WState_Created))
        return QPoint();
    if (form->isVisible() && (drawnFrame(form).isValid() || !form->property("tvCreatedUnplaced").toBool()))
        return QPoint();
    const QSize frame = frameOf(form);
    const int border = frame.width() / 2;
    return QPoint(border, frame.height() - border);
}

void placeFrame(QWidget* form, QRect r)
{
    const QRect area = workArea(form);
    r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width())));
    r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height())));
    form->move(r.topLeft() + ownAreaOffset(form));
}

void keepInside(QWidget* form)
{
    placeFrame(form, QRect(form->pos() - ownAreaOffset(form), form->size() + placedFrame(form)));
}

void centreFrame(QWidget* form)
{
    QRect r(QPoint(0, 0), form->size() + placedFrame(form));
    r.moveCenter(workArea(form).center());
    placeFrame(form, r);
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

// A window shown is grown for its lists and placed once the window manager
// has framed it. Until then where it is and how large its frame is are
// guesses, and an X11 window manager takes a size or place asked for between
// show() and its framing as the window's own area's, without the frame: a
// window moved to the top of the work area then has its title bar above the
// screen. The framing itself moves nothing, so the window waits for its first
// exposure (the window manager maps it once it has framed it) or, where the
// frame is known at once, the turn after show(). Then, once (and again when
// the frame becomes known only later):
// - lists filled on the first showing have widened their columns: the window
//   grows with them (unless it was resized meanwhile), and is wide enough for
//   its title, within the work area;
// - a form to be centred is centred with the frame as drawn; every window is
//   moved so that its frame lies inside the work area.
// A window brought back from maximised or minimised is fitted inside again.
class PlaceWhenFramed : public QObject {
public:
    PlaceWhenFramed(QWidget* form, QSize opened) : QObject(form), form_(form), opened_(opened)
    {
        form->installEventFilter(this);
        // The turn after exec() shows it, ahead of whatever else waits for that turn.
        placeIfFramedNextTurn();
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == form_) {
            switch (e->type()) {
            case QEvent::Show:
                shown();
                break;
            case QEvent::WindowStateChange:
                if (static_cast<QWindowStateChangeEvent*>(e)->oldState()
                    & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
                    refit_ = true;
                break;
            case QEvent::Move:
            case QEvent::Resize:
                if (!placed_ || !plain(form_))
                    break;
                if ((unframed_ || refit_) && drawnFrame(form_).isValid()) {
                    // The frame came after the window was placed, or the
                    // window came back from maximised: placed again with it.
                    if (unframed_)
                        arrange();
                    else
                        fitInside();
                    unframed_ = refit_ = false;
                } else if (e->type() == QEvent::Resize && settling_.isValid() && settling_.elapsed() < kSettlingMs) {
                    // The form's layout settled its size after it was placed
                    // (a message box wraps its text).
                    arrange();
                }
                break;
            default:
                break;
            }
        } else if (e->type() == QEvent::Expose && watched == form_->windowHandle() && form_->windowHandle()->isExposed()) {
            exposed();
        }
        return false;
    }

private:
    static bool plain(const QWidget* w)
    {
        return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    }

    void shown()
    {
        if (QWindow* window = form_->windowHandle(); window && window != watchedWindow_) {
            window->installEventFilter(this);
            watchedWindow_ = window;
        }
        placeIfFramedNextTurn();
    }

    // Mapped: an X11 window manager has framed the window by now, though Qt
    // may learn of the frame only when the window is next configured. A
    // window whose frame is not known yet is placed with a usual frame
    // assumed, and placed again once its frame is known (with no window
    // manager, never).
    void exposed() { place(); }

    // Placed before its frame was known: placed again as soon as it is
    // (Qt learns of it when the window manager configures the window, which
    // need not move the window: it is looked at for a little while).
    void awaitFrame()
    {
        if (!awaiting_) {
            awaiting_ = new QTimer(this);
            awaiting_->setInterval(10);
            QObject::connect(awaiting_, &QTimer::timeout, this, [this] {
                if (!unframed_ || ++tries_ > kTries) {
                    awaiting_->stop();
                } else if (drawnFrame(form_).isValid()) {
                    awaiting_->stop();
                    unframed_ = false;
                    if (plain(form_))
                        arrange();
                }
            });
        }
        tries_ = 0;
        awaiting_->start();
    }

    // Where the platform draws a window's frame as it shows it, the turn
    // after show(). Under X11 the window manager frames it later, and Qt
    // keeps the frame it reads until the window is next configured: read
    // before the window is mapped it would stay "none", so it is not read.
    void placeIfFramedNextTurn()
    {
        QTimer::singleShot(0, this, [this] {
            const QWindow* window = form_->windowHandle();
            if (!window || (QGuiApplication::platformName() == QLatin1String("xcb") && !window->isExposed()))
                return;
            if (drawnFrame(form_).isValid())
                place();
        });
    }

    void place()
    {
        if (placed_ || !form_->isVisible())
            return;
        placed_ = true;
        if (!plain(form_)) {
            refit_ = true;
            return;
        }
        const QSize available = availableFor(form_);
        QSize size = form_->size();
        if (size == opened_)
            size = grownForTables(form_, size, available).expandedTo(size);
        size.setWidth(std::max(size.width(), FormRunner::titleWidth(form_->windowTitle())));
        size = size.boundedTo(available).expandedTo(form_->size()).boundedTo(form_->maximumSize());
        if (size != form_->size())
            form_->resize(size);
        unframed_ = !drawnFrame(form_).isValid();
        arrange();
        settling_.start();
        if (unframed_)
            awaitFrame();
    }

    // Centred when it is to be, and inside the work area.
    void arrange()
    {
        if (form_->property("tvCentred").toBool())
            centreFrame(form_);
        fitInside();
    }

    void fitInside()
    {
        const QSize frame = placedFrame(form_);
        if (workArea(form_).contains(QRect(form_->pos() - ownAreaOffset(form_), form_->size() + frame)))
            return;
        const QSize fits = form_->size().boundedTo(workArea(form_).size() - frame);
        if (fits != form_->size())
            form_->resize(fits);
        keepInside(form_);
    }

    // A little while after it is placed the window still settles its own size.
    static constexpr int kSettlingMs = 500;

    QWidget* form_;
    QPointer<QWindow> watchedWindow_;
    QSize opened_;
    static constexpr int kTries = 50;
    QElapsedTimer settling_;
    QTimer* awaiting_ = nullptr;
    int tries_ = 0;
    bool placed_ = false;
    bool unframed_ = false;   // placed before its frame was known
    bool refit_ = false;      // back from maximised: fitted once its frame shows
};

void applyOpeningSize(QDialog* form)
{
    // Once: a form shown again keeps the size the operator left it at.
    if (form->isVisible() || form->property("tvOpeningSized").toBool())
        return;
    const QSize opened = FormRunner::openingSize(form, availableFor(form));
    form->resize(opened);
    form->setProperty("tvOpeningSized", true);
    new PlaceWhenFramed(form, opened);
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
    // Wide enough for its title, as far as the screen allows.
    size.setWidth(std::max(size.width(), std::min(titleWidth(form->windowTitle()), available.width())));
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

    // A form its code did not place opens centred on the screen.
    if (!form->isVisible() && !form->testAttribute(Qt::WA_Moved))
        centre(form);
    else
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
    applyOpeningSize(form);
    // Centred again with its frame as drawn once the window manager framed it.
    form->setProperty("tvCentred", true);
    if (form->testAttribute(Qt::WA_WState_Created) && !form->isVisible() && !form->testAttribute(Qt::WA_Moved))
        form->setProperty("tvCreatedUnplaced", true);
    centreFrame(form);
}

int FormRunner::titleWidth(const QString& title)
{
    if (title.isEmpty())
        return 0;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarDecoration;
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
