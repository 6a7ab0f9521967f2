#pragma once
// How a list form keeps its grid's layout and offers the column chooser:
//
//   tv::core::KeepGridLayout(this, cxGridDBTableView2);           // apply when shown, store when it goes away
//   tv::core::AddColumnChooserEntry(this, cxGridDBTableView2, PopupMenu1);  // "自定义显示字段"
//
// The form's objectName is the form name the layout rows carry; the grid's
// objectName is the view name. Failures of the layout file are shown in a box,
// never thrown into the event loop.
#include <QString>

class QAction;
class QMenu;
class QWidget;
namespace tv::widgets {
class GridView;
}

namespace tv::core {

enum class GridKind { Table, Banded };

// The chooser for the view, modally, then its result on the grid
// (ApplyGridLayout for a table view, HideBandedColumns for the banded one).
void RunColumnChooser(QWidget* form, tv::widgets::GridView* view, GridKind kind = GridKind::Table);

// Adds the entry "自定义显示字段" (objectName "actFieldsCustom") that runs the
// chooser. Without a menu the entry goes into the grid's own context menu.
QAction* AddColumnChooserEntry(QWidget* form, tv::widgets::GridView* view, QMenu* menu = nullptr,
                               GridKind kind = GridKind::Table);

struct KeepLayoutOptions {
    bool applyOnShow = true; // the operation list applies only after its chooser
    bool saveOnClose = true; // the banded journal stores nothing when it goes away
};

// Applies the stored layout at each showing of the form and stores widths and
// positions once when it goes away, whichever way: closed, accepted, rejected
// (Esc too) or hidden.
void KeepGridLayout(QWidget* form, tv::widgets::GridView* view, GridKind kind = GridKind::Table,
                    KeepLayoutOptions options = {});

// The head office sees every account's rows, whose room codes and names
// repeat: every list it shows has the account (帐套, ztname) as its first
// column, also where a desk's list hides it or has none. A desk's list is as
// designed. Installed for every grid when this unit is linked in.
void ShowAccountColumn(tv::widgets::GridView& view);

} // namespace tv::core
