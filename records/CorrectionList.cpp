/*
 * Helpers for the period correction windows. They build the query date editors, check the period's
 * order, and run a step so that a thrown std::exception is shown instead of escaping. They also
 * gate editing and deleting on a present, unaudited row. Finally, they throw away a correction
 * being typed and switch which controls are enabled.
 */
#include "records/CorrectionList.h"

#include "core/CoreUi.h"
#include "core/DataModule_Records.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "records/OwnerPayments.h"

#include <QDateEdit>

namespace tv::records {

QDateEdit* PeriodDateEdit(QWidget* parent, const char* name, const QDate& date)
{
    auto* d = new QDateEdit(date, parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

bool PeriodInOrder(const QDate& start, const QDate& end)
{
    // Equal dates pass, so a one-day period is allowed.
    if (start <= end)
        return true;
    tv::core::Info(QString::fromUtf8(kStartAfterEnd));
    return false;
}

bool ShowingFailure(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        // Only std::exception is caught; anything else thrown by step still propagates. The what()
        // text is read as UTF-8.
        tv::core::Info(QString::fromUtf8(e.what()));
        return false;
    }
}

namespace {
bool rowThere(tv::data::ClientDataSet* list, const char* noneMessage)
{
    // An inactive or empty list shows the message and never reaches the audit check.
    if (!list->Active() || list->IsEmpty()) {
        tv::core::Info(QString::fromUtf8(noneMessage));
        return false;
    }
    return CanEditAudited(list);
}
} // namespace

bool RowToCorrect(tv::data::ClientDataSet* list)
{
    return rowThere(list, kNothingToEdit);
}

bool RowToDelete(tv::data::ClientDataSet* list)
{
    // The question is asked only after the row passed the checks, so a refused row never prompts.
    return rowThere(list, kNothingToDelete) && tv::ui::Dialogs::yesNo(QString::fromUtf8(kAskDelete));
}

void DropCorrection(tv::data::ClientDataSet* list)
{
    // Cancel drops unposted typing first; CancelUpdates then drops changes already posted to the
    // set but not applied on the server.
    if (list->State() == tv::data::DataSetState::Edit || list->State() == tv::data::DataSetState::Insert)
        list->Cancel();
    if (list->ChangeCount() > 0)
        list->CancelUpdates();
}

void SwitchSides(bool editing, std::initializer_list<QWidget*> listSide, std::initializer_list<QWidget*> inputSide)
{
    for (QWidget* w : listSide)
        w->setEnabled(!editing);
    for (QWidget* w : inputSide)
        w->setEnabled(editing);
}

} // namespace tv::records
