#pragma once
// The floating list of matches under a search edit of the house list and the
// pickers ("ResultList", "ResultList_fh"), and the guard their handlers run in.
//
//   ResultList = MakeMatchList(this, "ResultList", Edit1, &QListWidget::itemDoubleClicked);
//   ShowMatches(ResultList, Edit1, FilterLinesByInitials(SourceList, Edit1->text()));
#include <QListWidget>
#include <QString>
#include <exception>

class QLineEdit;

namespace tv::tenancy {

// A hidden list floating over `form`; a line chosen by `pick` (a click or a
// double click) goes into `edit` and the list closes.
QListWidget* MakeMatchList(QWidget* form, const char* name, QLineEdit* edit,
                           void (QListWidget::*pick)(QListWidgetItem*));

// Fills the list with `matches` (lines separated by '\r') and shows it just
// below `edit`, as wide as the edit.
void ShowMatches(QListWidget* list, QLineEdit* edit, const QString& matches);

// Shows the text of a failed step in the error box.
void ShowStepFailure(const std::exception& e);

// Runs a handler; a failure is shown, not thrown into the event loop.
template <class F>
void guarded(F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        ShowStepFailure(e);
    }
}

} // namespace tv::tenancy
