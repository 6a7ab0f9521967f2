/*
 * Drives a drop-down of names under a line edit. Each edit by the operator runs filter(), which
 * narrows the source through FilterLinesByInitials and shows the matches or hides the list. A
 * double click runs pick(), which copies the name into the edit and hides the list. The source
 * must be filled by setSource or loadAccountNames before typing helps. With floating on,
 * PlaceUnder moves the list under the edit each time it fills.
 */
#include "records/shared/NameSearch.h"

#include "core/DataModule_Search.h"

#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <memory>

namespace tv::records {

void PlaceUnder(QWidget* list, QWidget* edit)
{
    QWidget* window = list->parentWidget();
    // Without a parent window there is nothing to place against, and without an edit nothing to
    // place under.
    if (!window || !edit)
        return;
    const QPoint below = edit->mapTo(window, QPoint(0, edit->height()));
    const int width = std::max(edit->width(), 160);
    // As tall as the room left in the window allows, within reason.
    const int room = window->height() - below.y();
    // Height is the room below the edit clamped to 60..200. An edit ending 500 px down a 600 px
    // window gives 100. One ending at 580 gives 20, raised to 60, so the list may run past the
    // window's edge.
    const int height = std::clamp(room, 60, 200);
    list->setGeometry(below.x(), below.y(), width, height);
    list->raise();
}

// Parented to the edit, so this helper is destroyed with the edit.
NameSearchList::NameSearchList(QLineEdit* edit, QListWidget* list)
    : QObject(edit)
    , edit_(edit)
    , list_(list)
{
    list_->hide();
    // textEdited, not textChanged, so the setText in pick() does not run the filter again and
    // reopen the list.
    connect(edit_, &QLineEdit::textEdited, this, &NameSearchList::filter);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { pick(item->text()); });
}

void NameSearchList::loadAccountNames()
{
    try {
        std::unique_ptr<QStringList> names(GetNameList());
        // A null result is taken as no names.
        source_ = names ? *names : QStringList();
    } catch (const std::exception&) {
        source_.clear(); // the filter still works by typing the name
    }
}

void NameSearchList::hide()
{
    list_->hide();
}

void NameSearchList::filter(const QString& typed)
{
    list_->clear();
    if (typed.isEmpty()) {
        list_->hide();
        return;
    }
    // The matches come back as one string separated by carriage returns. Empty pieces are dropped,
    // so a trailing separator adds no blank row.
    const QStringList lines = FilterLinesByInitials(source_, typed).split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    list_->addItems(lines);
    if (!lines.isEmpty() && floating_)
        PlaceUnder(list_, edit_);
    list_->setVisible(!lines.isEmpty());
    if (!lines.isEmpty())
        list_->raise();
}

void NameSearchList::pick(const QString& name)
{
    edit_->setText(name);
    list_->hide();
}

} // namespace tv::records
