/*
 * Helpers the records windows share for placing captioned controls in a grid and for wiring a
 * grid's right-click menu.
 */
#include "records/shared/FormParts.h"

#include "platform/widgets/GridView.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>

namespace tv::records {

void PlaceCaptioned(QGridLayout* grid, QWidget* box, int row, int pair, const char* caption, QWidget* control)
{
    // Pair n takes grid columns 2n for the caption and 2n+1 for the control, so pair 1 on row 0
    // fills columns 2 and 3.
    grid->addWidget(new QLabel(QString::fromUtf8(caption), box), row, pair * 2);
    grid->addWidget(control, row, pair * 2 + 1);
}

void PopupMenuOn(tv::widgets::GridView* grid, QMenu* menu)
{
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click point is mapped from the viewport, not the grid itself, to put the menu under the
    // mouse. The menu is the connection's context, so the link ends with the menu.
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                     [grid, menu](const QPoint& p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
}

} // namespace tv::records
