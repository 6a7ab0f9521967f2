#include "core/EditCycle.h"

#include "core/CoreUi.h"
#include "core/DataModule_Checks.h"
#include "platform/data/ClientDataSet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShowEvent>

using tv::data::ClientDataSet;

// --- the form ---------------------------------------------------------------------------

EditCycleForm::EditCycleForm(QWidget* parent) : QDialog(parent) {}

void EditCycleForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous() && !shown_) {
        shown_ = true;
        try {
            FormShow();
        } catch (const std::exception& ex) {
            ShowStepError(ex);
        }
    }
}

bool EditCycleForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !leaving_ && exitRulesLive()) {
        auto it = exitRules_.find(static_cast<QWidget*>(watched));
        if (it != exitRules_.end() && it.value())
            it.value()();
    }
    return QDialog::eventFilter(watched, event);
}

void EditCycleForm::keyPressEvent(QKeyEvent* e)
{
    if (enterMovesOn_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && QApplication::focusWidget() != keepsEnter_) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(e);
}

void EditCycleForm::moveOnWithEnter(QWidget* keepsEnter)
{
    enterMovesOn_ = true;
    keepsEnter_ = keepsEnter;
}

void EditCycleForm::watchExit(QWidget* control, std::function<void()> rule)
{
    exitRules_[control] = std::move(rule);
    control->installEventFilter(this);
}

void EditCycleForm::takeOverFocusedEdit(QWidget* park)
{
    if (QWidget* fw = QApplication::focusWidget(); fw && exitRules_.contains(fw) && exitRules_.value(fw))
        exitRules_.value(fw)();
    leaving_ = true;
    park->setFocus();
    leaving_ = false;
}

void EditCycleForm::setEditing(bool on)
{
    editing_ = on;
    ToggleEditControls(this, true);
}

bool EditCycleForm::saveEditing(QWidget* park, const std::function<bool()>& save)
{
    if (!editing_)
        return false;
    takeOverFocusedEdit(park);
    try {
        if (!save())
            return false;
    } catch (const std::exception& e) {
        ShowStepError(e);
        return false;
    }
    setEditing(false);
    return true;
}

void EditCycleForm::cancelEditing(ClientDataSet& dataSet)
{
    if (!editing_)
        return;
    DropPendingChanges(dataSet);
    setEditing(false);
}

// --- steps ------------------------------------------------------------------------------

void ShowStepError(const std::exception& e)
{
    tv::core::Info(QString::fromUtf8(e.what()));
}

void DropPendingChanges(ClientDataSet& dataSet)
{
    try {
        dataSet.Cancel();
        if (dataSet.ChangeCount() > 0)
            dataSet.CancelUpdates();
    } catch (...) {
    }
}
