/*
 * A wrapping layout places visible items left to right and starts a new row when the next item
 * would pass the right edge. One routine, arrange, serves both uses: with apply false it only
 * measures the height for a given width (heightForWidth), and with apply true it also places every
 * item (setGeometry). The layout owns the items added to it and deletes them when it is destroyed.
 * AddBuildingRoomPanes builds a horizontal splitter holding a tree and a scroll area, whose
 * resizable content widget carries one of these layouts.
 */
#include "platform/widgets/FlowLayout.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>

#include <QWidget>

namespace tv::widgets {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(4, 4, 4, 4); }

FlowLayout::~FlowLayout()
{
    // takeAt removes each item from items_ and returns null once the list is empty, which ends the
    // loop; every item the layout was given is deleted here.
    while (QLayoutItem* i = takeAt(0))
        delete i;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
int FlowLayout::count() const { return int(items_.size()); }
QLayoutItem* FlowLayout::itemAt(int i) const { return items_.value(i); }
// An index out of range gives null instead of failing, which the destructor's loop relies on to
// stop.
QLayoutItem* FlowLayout::takeAt(int i) { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
// The layout expands in neither direction, so each item keeps its size hint.
Qt::Orientations FlowLayout::expandingDirections() const { return {}; }
bool FlowLayout::hasHeightForWidth() const { return true; }
// A zero-height rect with apply false only measures the height; no item is moved.
int FlowLayout::heightForWidth(int w) const { return arrange(QRect(0, 0, w, 0), false); }

void FlowLayout::setGeometry(const QRect& r)
{
    QLayout::setGeometry(r);
    arrange(r, true);
}

// The real height depends on the width, so the hint is only the minimum: the largest item plus the
// margins.
QSize FlowLayout::sizeHint() const { return minimumSize(); }

QSize FlowLayout::minimumSize() const
{
    // expandedTo takes the larger width and the larger height separately, so the result is the
    // widest and the tallest item minimum, possibly of two different items.
    QSize s;
    for (QLayoutItem* i : items_)
        s = s.expandedTo(i->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x(), y = area.y(), rowHeight = 0;
    const int gap = 4;
    for (QLayoutItem* i : items_) {
        if (i->widget() && i->widget()->isHidden())
            continue;
        const QSize s = i->sizeHint();
        // An item wraps only when its row already holds something (rowHeight > 0), so an item
        // wider than the area sits alone on its row instead of leaving an empty row above it. With
        // area x 4..103 and items 60 wide, the first goes at x=4 and x becomes 68; 68+60 > 104, so
        // the second wraps.
        if (x + s.width() > area.right() + 1 && rowHeight > 0) {
            x = area.x();
            y += rowHeight + gap;
            rowHeight = 0;
        }
        if (apply)
            i->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + gap;
        rowHeight = qMax(rowHeight, s.height());
    }
    // Height used, measured from the rect's top: the last row's bottom plus the bottom margin.
    // With top 0, margins 4 and two rows 20 high, y ends at 28 and the result is 28+20+4 = 52.
    return y + rowHeight - rect.y() + m.bottom();
}

BuildingRoomPanes AddBuildingRoomPanes(QWidget* owner, QBoxLayout* root)
{
    auto* split = new QSplitter(Qt::Horizontal, owner);
    BuildingRoomPanes p{};
    p.tree = new QTreeWidget(split);
    p.tree->setObjectName(QStringLiteral("TreeView1"));
    p.tree->setHeaderHidden(true);
    p.tree->setMaximumWidth(260);
    p.scroll = new QScrollArea(split);
    p.scroll->setObjectName(QStringLiteral("ScrollBox1"));
    p.scroll->setWidgetResizable(true);
    p.bar = new QWidget;
    p.bar->setObjectName(QStringLiteral("ToolBar1"));
    // Constructed with bar as its parent, the layout installs itself on bar.
    new FlowLayout(p.bar);
    p.scroll->setWidget(p.bar);
    // The scroll area (index 1) takes the extra width; the tree is capped at 260 pixels.
    split->setStretchFactor(1, 1);
    root->addWidget(split, 1);
    return p;
}

} // namespace tv::widgets
