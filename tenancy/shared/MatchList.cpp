/*
 * Creates and fills the floating match list under a search edit, and shows a failed step's text in
 * the error dialog. MakeMatchList builds the hidden list once and connects the chosen signal to
 * copy the item's text into the edit. ShowMatches then refills and repositions it on each search.
 */
#include "tenancy/shared/MatchList.h"

#include "platform/ui/Dialogs.h"

#include <QLineEdit>

namespace tv::tenancy {

QListWidget* MakeMatchList(QWidget* form, const char* name, QLineEdit* edit,
                           void (QListWidget::*pick)(QListWidgetItem*))
{
    auto* list = new QListWidget(form);
    list->setObjectName(QString::fromLatin1(name));
    // Qt::ToolTip makes the list a top-level floating window, so it is placed in global
    // coordinates.
    list->setWindowFlags(Qt::ToolTip);
    list->hide();
    QObject::connect(list, pick, form, [list, edit](QListWidgetItem* item) {
        edit->setText(item->text());
        list->hide();
    });
    return list;
}

void ShowMatches(QListWidget* list, QLineEdit* edit, const QString& matches)
{
    list->clear();
    if (!matches.isEmpty())
        list->addItems(matches.split(QLatin1Char('\r')));
    list->move(edit->mapToGlobal(QPoint(0, edit->height())));
    list->resize(edit->width(), 160);
    list->show();
}

void ShowStepFailure(const std::exception& e)
{
    tv::ui::Dialogs::error(QString::fromUtf8(e.what()));
}

} // namespace tv::tenancy
