/*
 * Shows prepared report pages in a Qt print-preview widget and drives page moves, zoom, printing
 * and keys for it. loadPages sets the widget's own printer to the pages' paper and asks for a
 * repaint, which comes back through paintRequested to paintPages, drawing every page onto that
 * printer. Page moves all pass through GoToPage's range check, while scrolling reaches the
 * QGraphicsView found among the widget's children.
 */
#include "platform/report/FrPreview.h"

#include "platform/report/Output.h"

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QScrollBar>
#include <algorithm>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>

using namespace tv::report;

// The private constructor gives the same printer to the base widget and to printer_, which owns it
// and deletes it with the preview.
TfrPreview::TfrPreview(QWidget* parent) : TfrPreview(new QPrinter(QPrinter::HighResolution), parent) {}

TfrPreview::TfrPreview(QPrinter* printer, QWidget* parent) : QPrintPreviewWidget(printer, parent), printer_(printer)
{
    // updatePreview emits paintRequested; without this connection the preview would show no pages.
    connect(this, &QPrintPreviewWidget::paintRequested, this, &TfrPreview::paintPages);
    setZoomMode(QPrintPreviewWidget::CustomZoom);
    setZoomFactor(1.0);
}

TfrPreview::~TfrPreview() = default;

void TfrPreview::loadPages(std::shared_ptr<const PreparedPages> pages)
{
    pages_ = std::move(pages);
    // The paper is set before the repaint so pages are laid out at the right size and orientation;
    // with null pages the printer keeps its last paper and paintPages draws nothing.
    if (pages_)
        setupPrinter(*printer_, *pages_);
    updatePreview();
    setCurrentPage(1);
    if (zoomMode() == QPrintPreviewWidget::CustomZoom)
        scrollToPageTop();
    emit pagesLoaded();
}

void TfrPreview::Clear()
{
    loadPages(nullptr);
}

void TfrPreview::paintPages(QPrinter* printer)
{
    if (!pages_ || pages_->count() == 0)
        return;
    QPainter painter(printer);
    // Pages are laid out in millimetres; at 1200 dpi this is 1200 / 25.4 ≈ 47.24 printer pixels
    // per millimetre.
    const double pxPerMm = printer->resolution() / 25.4;
    for (int i = 0; i < pages_->count(); ++i) {
        if (i > 0)
            printer->newPage();
        paintPage(painter, pages_->pages[size_t(i)], pxPerMm, BoldMode::Drawn);
    }
}

void TfrPreview::GoToPage(int page)
{
    // With no pages AllPages is 0, so every move is ignored; Prev on page 1 asks for page 0 and
    // stays.
    if (page < 1 || page > AllPages())
        return;
    setCurrentPage(page);
}

void TfrPreview::First()
{
    GoToPage(1);
}

void TfrPreview::Prev()
{
    GoToPage(currentPage() - 1);
}

void TfrPreview::Next()
{
    GoToPage(currentPage() + 1);
}

void TfrPreview::Last()
{
    GoToPage(AllPages());
}

void TfrPreview::Zoom100()
{
    setZoomMode(QPrintPreviewWidget::CustomZoom);
    setZoomFactor(1.0);
    // A zoom keeps the view's centre; at actual size the operator reads from the top.
    scrollToPageTop();
}

void TfrPreview::scrollToPageTop()
{
    auto* view = findChild<QGraphicsView*>();
    if (!view || !view->scene() || AllPages() == 0)
        return;
    // Every item without a parent is taken as one page; sorting by y puts them in page order, so
    // the current page sits at index currentPage() - 1.
    QList<QGraphicsItem*> pageItems;
    for (QGraphicsItem* it : view->scene()->items())
        if (!it->parentItem())
            pageItems << it;
    std::sort(pageItems.begin(), pageItems.end(),
              [](QGraphicsItem* a, QGraphicsItem* b) { return a->pos().y() < b->pos().y(); });
    const int index = currentPage() - 1;
    if (index < 0 || index >= pageItems.size())
        return;
    // The page corner is mapped through the view's zoom, and the scroll bars stop 10 pixels short
    // of it to leave a margin above and left of the page.
    const QPointF pt = view->transform().map(pageItems[index]->pos());
    view->verticalScrollBar()->setValue(int(pt.y()) - 10);
    view->horizontalScrollBar()->setValue(int(pt.x()) - 10);
}

void TfrPreview::OnePage()
{
    fitInView();
}

void TfrPreview::PageWidth()
{
    fitToWidth();
}

void TfrPreview::Print()
{
    if (!pages_ || pages_->count() == 0)
        return;
    printWithDialog(*pages_, currentPage(), window());
}

bool TfrPreview::handleKey(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageDown: Next(); return true;
    case Qt::Key_PageUp: Prev(); return true;
    // Home and End without Ctrl fall through to the second switch, where they scroll the view
    // instead of moving pages.
    case Qt::Key_Home:
        if (!ctrl)
            break;
        First();
        return true;
    case Qt::Key_End:
        if (!ctrl)
            break;
        Last();
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomIn(); return true;
    case Qt::Key_Minus: zoomOut(); return true;
    case Qt::Key_P:
        if (!ctrl)
            return false;
        Print();
        return true;
    default: break;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Scrolling belongs to the page view inside, whichever control had the focus.
        if (auto* view = findChild<QGraphicsView*>()) {
            // The view receives a new event with the same key, modifiers and text; without a view
            // the key is left to the caller.
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
            QCoreApplication::sendEvent(view, &copy);
            return true;
        }
        return false;
    default: return false;
    }
}
