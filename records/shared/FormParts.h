#pragma once
// Small pieces the records windows build alike.
class QGridLayout;
class QMenu;
class QWidget;
namespace tv::widgets {
class GridView;
}

namespace tv::records {

// A caption and its control as the pair-th pair of a row of an input box's grid.
void PlaceCaptioned(QGridLayout* grid, QWidget* box, int row, int pair, const char* caption, QWidget* control);
// A right click on the grid pops the menu up where the mouse is.
void PopupMenuOn(tv::widgets::GridView* grid, QMenu* menu);

} // namespace tv::records
