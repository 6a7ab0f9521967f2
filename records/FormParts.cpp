/*
 * Holds the small helpers that records windows share: a button built with its designer name, and a
 * grid whose right click opens a menu.
 */
#include "records/FormParts.h"

#include "platform/widgets/GridView.h"

#include <QMenu>
#include <QPushButton>

namespace tv::records {

QPushButton* NamedButton(QWidget* parent, const char* name, const char* caption, bool enterPresses)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!enterPresses)
        b->setAutoDefault(false);
    return b;
}

void PopupMenuOn(tv::widgets::GridView* grid, QMenu* menu)
{
    // For a scroll area Qt reports the click in viewport coordinates, so the point is mapped from
    // the viewport. With the menu as the context object, the connection ends when the menu is
    // destroyed.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                     [grid, menu](const QPoint& p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
}

} // namespace tv::records
