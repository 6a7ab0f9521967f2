#pragma once
// Small pieces the records windows build alike.
class QGridLayout;
class QMenu;
class QPushButton;
class QWidget;
namespace tv::widgets {
class GridView;
}

namespace tv::records {

// A button under its designer name; enterPresses false keeps Enter from
// pressing it when it has the focus of a dialog.
QPushButton* NamedButton(QWidget* parent, const char* name, const char* caption, bool enterPresses = true);
// A caption and its control as the pair-th pair of a row of an input box's grid.
void PlaceCaptioned(QGridLayout* grid, QWidget* box, int row, int pair, const char* caption, QWidget* control);
// A right click on the grid pops the menu up where the mouse is.
void PopupMenuOn(tv::widgets::GridView* grid, QMenu* menu);

} // namespace tv::records
