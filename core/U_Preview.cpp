/*
 * Builds the print-preview dialog: a toolbar of buttons with drawn glyphs, an empty strip, and the
 * TfrPreview page view that takes all remaining height. Each button forwards to one TfrPreview
 * call. The dialog installs itself as the event filter of every widget in it, including widgets
 * added later, and hands each key press to the preview's handleKey, except scroll keys inside a
 * QGraphicsView. The global FrmPreView points at the first instance built until that instance is
 * destroyed. Each activation of the window resets the zoom to actual size.
 */
#include "core/U_Preview.h"

#include "platform/ui/FormRunner.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

TFrmPreView* FrmPreView = nullptr;

namespace {

// The order only has to match the cases in glyphIcon's switch.
enum Glyph { GActual, GWhole, GWidth, GFirst, GPrev, GNext, GLast, GPrint, GClose };

// Small drawn glyphs, so the toolbar needs no image files.
QIcon glyphIcon(int g)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 60, 110);
    p.setPen(QPen(ink, 1.2));
    p.setBrush(ink);
    // Draws a triangle 5 pixels wide and 10 tall whose left edge is at x. A left triangle points
    // left, so GFirst draws a bar at x 3 to 4.5 followed by a triangle from 6 to 11.
    auto tri = [&](bool left, double x) {
        QPainterPath path;
        if (left) {
            path.moveTo(x + 5, 3);
            path.lineTo(x, 8);
            path.lineTo(x + 5, 13);
        } else {
            path.moveTo(x, 3);
            path.lineTo(x + 5, 8);
            path.lineTo(x, 13);
        }
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (g) {
    case GActual: {
        QFont f;
        // A 9-pixel bold font fits "1:1" inside the 16-pixel square.
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case GWhole:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 1.5, 8, 13));
        p.drawLine(QPointF(6, 5), QPointF(10, 5));
        p.drawLine(QPointF(6, 8), QPointF(10, 8));
        break;
    case GWidth:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 3, 13, 10));
        p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
        break;
    case GFirst:
        p.drawRect(QRectF(3, 3, 1.5, 10));
        tri(true, 6);
        break;
    case GPrev: tri(true, 5); break;
    case GNext: tri(false, 6); break;
    case GLast:
        tri(false, 5);
        p.drawRect(QRectF(11.5, 3, 1.5, 10));
        break;
    case GPrint:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(ink);
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 10, 8, 4.5));
        break;
    case GClose:
        // Only the close glyph uses a red, thicker pen. It draws lines alone, so the ink brush set
        // above does not show.
        p.setPen(QPen(QColor(160, 30, 30), 2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    }
    return QIcon(pm);
}

bool isScrollKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right ||
           key == Qt::Key_Home || key == Qt::Key_End;
}

} // namespace

TFrmPreView::TFrmPreView(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPreView"));
    setWindowTitle(QStringLiteral("Custom preview"));
    resize(1000, 750);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(33);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 4, 4, 4);
    bar->setSpacing(2);

    // The group is exclusive, so exactly one zoom button shows as checked.
    zoomGroup_ = new QButtonGroup(this);
    zoomGroup_->setExclusive(true);
    frSpeedButton2 = addButton("frSpeedButton2", QStringLiteral("实际大小"), GActual);
    frSpeedButton1 = addButton("frSpeedButton1", QStringLiteral("适合窗口"), GWhole);
    frSpeedButton3 = addButton("frSpeedButton3", QStringLiteral("适合宽度"), GWidth);
    for (QToolButton* b : {frSpeedButton2, frSpeedButton1, frSpeedButton3}) {
        b->setCheckable(true);
        zoomGroup_->addButton(b);
    }
    // Actual size starts checked, matching what FormActivate sets.
    frSpeedButton2->setChecked(true);
    // Fit width stays connected below but cannot be clicked while hidden.
    frSpeedButton3->setVisible(false);
    bar->addSpacing(8);
    frSpeedButton4 = addButton("frSpeedButton4", QStringLiteral("第一页"), GFirst);
    frSpeedButton5 = addButton("frSpeedButton5", QStringLiteral("上一页"), GPrev);
    frSpeedButton6 = addButton("frSpeedButton6", QStringLiteral("下一页"), GNext);
    frSpeedButton7 = addButton("frSpeedButton7", QStringLiteral("最后一页"), GLast);
    bar->addSpacing(8);
    frSpeedButton10 = addButton("frSpeedButton10", QStringLiteral("打印"), GPrint);
    frSpeedButton11 = addButton("frSpeedButton11", QStringLiteral("关闭"), GClose);
    bar->addStretch(1);
    root->addWidget(Panel1);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(24);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    root->addWidget(Panel2);

    frPreview1 = new TfrPreview(this);
    frPreview1->setObjectName(QStringLiteral("frPreview1"));
    root->addWidget(frPreview1, 1);

    connect(frSpeedButton2, &QToolButton::clicked, this, &TFrmPreView::frSpeedButton2Click);
    connect(frSpeedButton1, &QToolButton::clicked, this, &TFrmPreView::frSpeedButton1Click);
    connect(frSpeedButton3, &QToolButton::clicked, this, &TFrmPreView::frSpeedButton3Click);
    connect(frSpeedButton4, &QToolButton::clicked, this, &TFrmPreView::frSpeedButton4Click);
    connect(frSpeedButton5, &QToolButton::clicked, this, &TFrmPreView::frSpeedButton5Click);
    connect(frSpeedButton6, &QToolButton::clicked, this, &TFrmPreView::frSpeedButton6Click);
    connect(frSpeedButton7, &QToolButton::clicked, this, &TFrmPreView::frSpeedButton7Click);
    connect(frSpeedButton10, &QToolButton::clicked, this, &TFrmPreView::frSpeedButton10Click);
    connect(frSpeedButton11, &QToolButton::clicked, this, &TFrmPreView::frSpeedButton11Click);

    // Every key goes to the preview first, whichever control has the focus.
    watchKeys(this);

    // Only the first dialog built becomes the global one. Later instances leave FrmPreView
    // pointing at it.
    if (!FrmPreView)
        FrmPreView = this;
}

TFrmPreView::~TFrmPreView()
{
    // The global is cleared only when it points at this dialog.
    if (FrmPreView == this)
        FrmPreView = nullptr;
}

QToolButton* TFrmPreView::addButton(const char* name, const QString& hint, int glyph)
{
    auto* b = new QToolButton(Panel1);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setAutoRaise(true);
    b->setFixedSize(24, 24);
    b->setIcon(glyphIcon(glyph));
    b->setIconSize(QSize(16, 16));
    // The buttons never take the keyboard focus, so clicking one leaves the focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    // Relies on Panel1's layout, so the constructor calls this only after the bar layout exists.
    Panel1->layout()->addWidget(b);
    return b;
}

void TFrmPreView::watchKeys(QObject* o)
{
    // Walks the widget tree once. Widgets created afterwards are caught by the ChildAdded branch
    // of eventFilter.
    o->installEventFilter(this);
    for (QObject* c : o->children())
        if (c->isWidgetType())
            watchKeys(c);
}

int TFrmPreView::ShowModal()
{
    // The window is maximized before it runs modally.
    setWindowState(windowState() | Qt::WindowMaximized);
    const int r = tv::ui::FormRunner::exec(this);
    // Only the Accepted result, which 关闭 gives, maps to 1. Any other ending maps to 2.
    return r == QDialog::Accepted ? 1 : 2;
}

void TFrmPreView::FormActivate()
{
    frSpeedButton2->setChecked(true);
    frPreview1->Zoom100();
}

void TFrmPreView::frSpeedButton2Click()
{
    frPreview1->Zoom100();
}

void TFrmPreView::frSpeedButton1Click()
{
    frPreview1->OnePage();
}

void TFrmPreView::frSpeedButton3Click()
{
    frPreview1->PageWidth();
}

void TFrmPreView::frSpeedButton4Click()
{
    frPreview1->First();
}

void TFrmPreView::frSpeedButton5Click()
{
    frPreview1->Prev();
}

void TFrmPreView::frSpeedButton6Click()
{
    frPreview1->Next();
}

void TFrmPreView::frSpeedButton7Click()
{
    frPreview1->Last();
}

void TFrmPreView::frSpeedButton10Click()
{
    frPreview1->Print();
}

void TFrmPreView::frSpeedButton11Click()
{
    done(QDialog::Accepted);
}

bool TFrmPreView::event(QEvent* e)
{
    // This runs on every activation, not just the first show, so returning to the window undoes
    // fit-window.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

bool TFrmPreView::eventFilter(QObject* watched, QEvent* e)
{
    // A new widget child of any watched object is watched too. Returning false lets the child
    // event go on as usual.
    if (e->type() == QEvent::ChildAdded) {
        if (auto* ce = static_cast<QChildEvent*>(e); ce->child()->isWidgetType())
            watchKeys(ce->child());
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    // The page view scrolls by itself when it has the focus.
    if (isScrollKey(ke->key())) {
        // Walks up from the object the key went to. If any ancestor is a QGraphicsView, the scroll
        // key passes through unfiltered.
        for (QObject* o = watched; o; o = o->parent())
            if (qobject_cast<QGraphicsView*>(o))
                return false;
    }
    // handleKey's result decides whether the key is consumed or passed on to the watched widget.
    return frPreview1->handleKey(ke);
}
