#include "core/EditCycle.h"
#include "core/AccountContext.h"

#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_DocNo.h"
#include "core/RefusalText.h"
#include "core/Session.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QSpinBox>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <utility>
#include <vector>

using tv::data::ClientDataSet;
using tv::data::DataSetState;

namespace {

bool inEdit(const ClientDataSet& ds)
{
    return ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert;
}

// What a control shows, to see whether it changed.
QString controlText(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* b = qobject_cast<QAbstractSpinBox*>(w))
        return b->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->toPlainText();
    return {};
}

// A list the form edits in place: shown in an editable grid of the form (a
// run may make the grid read-only meanwhile: once seen, the list stays one).
// Its rows may be of several accounts, and the form takes a row's account
// only while that row is in edit.
bool editedInPlace(QWidget* form, ClientDataSet* dataSet)
{
    static const char* const kInPlace = "tvEditedInPlace";
    QVariantList seen = form->property(kInPlace).toList();
    for (const QVariant& v : seen)
        if (v.value<QObject*>() == dataSet)
            return true;
    for (auto* grid : form->findChildren<tv::widgets::GridView*>())
        if (grid->editable() && grid->dataSet() == dataSet && grid->window() == form) {
            seen.append(QVariant::fromValue<QObject*>(dataSet));
            form->setProperty(kInPlace, seen);
            return true;
        }
    return false;
}

QStringList rowTexts(ClientDataSet& ds)
{
    QStringList out;
    if (!inEdit(ds))
        return out;
    for (int i = 0; i < ds.FieldCount(); ++i)
        out << ds.Fields(i).AsString();
    return out;
}

} // namespace

// --- the form ---------------------------------------------------------------------------

EditCycleForm::EditCycleForm(QWidget* parent) : QDialog(parent)
{
    // What the data module holds when the form opens is not the form's to drop.
    if (DM)
        for (ClientDataSet* ds : DM->DataSets())
            if (ds && !HasPendingChanges(*ds))
                cleanAtShow_.append(ds);
}

EditCycleForm::~EditCycleForm()
{
    dropEverything(result() == QDialog::Accepted);
    dropDataModuleLeftovers();
}

void EditCycleForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous() && !shown_) {
        shown_ = true;
        watchAmountChecks();
        watchUnboundInputs();
        // A failure goes to the application's guard: the operator is told
        // and the form, not built whole, closes.
        FormShow();
    }
}

bool EditCycleForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !leaving_ && !closing_ && exitRulesLive()) {
        // A window coming up over the form (a message box) or a control's own
        // menu does not leave the control; a form closing leaves nothing.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        auto* control = static_cast<QWidget*>(watched);
        auto it = exitRules_.find(control);
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()
            && it != exitRules_.end() && it.value()) {
            // Left by a click: the control clicked, before the rule's message
            // box moves the focus. Left by Tab (onto whatever comes next): none.
            const QPointer<QWidget> next = reason == Qt::MouseFocusReason ? QApplication::focusWidget() : nullptr;
            // Left again: a refusal from before holds only if the rule (or an
            // amount's own check inside it) refuses again.
            if (refused_ == control)
                refused_ = nullptr;
            const QPointer<QWidget> outer = std::exchange(leftFor_, next);
            // A number or date typed wrong is refused before the rule can
            // recompute the row (and show the field's value over the text).
            auto* edit = qobject_cast<tv::widgets::DBEdit*>(control);
            const bool ok = (!edit || edit->checkAsLeft()) && it.value()();
            leftFor_ = outer;
            if (!ok)
                noteRefusal(control, next);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EditCycleForm::keyPressEvent(QKeyEvent* e)
{
    QWidget* focus = QApplication::focusWidget();
    if (enterMovesOn_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focus != keepsEnter_
        && !qobject_cast<QPlainTextEdit*>(focus)) {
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

void EditCycleForm::watchExitRule(QWidget* control, std::function<bool()> rule)
{
    exitRules_[control] = std::move(rule);
    control->installEventFilter(this);
}

void EditCycleForm::noteRefusal(QWidget* control, QWidget* next)
{
    auto* button = qobject_cast<QAbstractButton*>(next);
    if (button && !button->isCheckable() && next != control && next->window() == this) {
        // A click on a button: the button acts on the row as it is now, so
        // it is told to stop (takeOverFocusedEdit) and the focus goes back then.
        refused_ = control;
        refusedText_ = controlText(control);
        return;
    }
    // Left by Tab (onto a button as well) or a click on another control or a
    // check box, or checked where it is
    // (Enter, 保存 from the keyboard): the focus is back in it, the text refused
    // selected to be typed over.
    refocus(control);
}

void EditCycleForm::refocus(QWidget* control)
{
    if (!control || !control->isVisible() || !control->isEnabled())
        return;
    leaving_ = true;
    control->setFocus(Qt::OtherFocusReason);
    leaving_ = false;
    if (auto* line = qobject_cast<QLineEdit*>(control))
        line->selectAll();
}

void EditCycleForm::watchAmountChecks()
{
    // An amount or date edit without a rule of its own checks itself when left.
    for (auto* amount : findChildren<tv::widgets::DBEdit*>()) {
        for (auto refused : {&tv::widgets::DBEdit::numberRefused, &tv::widgets::DBEdit::dateRefused})
            connect(amount, refused, this, [this, amount] {
                if (exitRulesLive() && !closing_)
                    noteRefusal(amount, leftFor_ ? leftFor_.data() : amount->leftFor());
            });
        connect(amount, &QLineEdit::textEdited, this, [this, amount] {
            if (refused_ == amount)
                refused_ = nullptr;
        });
    }
}

void EditCycleForm::watchUnboundInputs()
{
    // A change counts when the operator makes it: in the control that has
    // the focus (typing, a pick from its list, a click). What the form fills
    // in elsewhere is no typing.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->window() != this || tv::widgets::FieldLinkOf(w))
            continue;
        bool part = false;
        for (QWidget* p = w->parentWidget(); p && p != this && !part; p = p->parentWidget())
            part = qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QAbstractItemView*>(p);
        if (part)
            continue;
        auto typed = [this, w] {
            if (Editing() && w->hasFocus())
                typedUnbound_ = true;
        };
        if (auto* e = qobject_cast<QLineEdit*>(w))
            connect(e, &QLineEdit::textEdited, this, typed);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            connect(c, &QComboBox::currentTextChanged, this, typed);
        else if (auto* d = qobject_cast<QDateTimeEdit*>(w))
            connect(d, &QDateTimeEdit::dateTimeChanged, this, typed);
        else if (auto* n = qobject_cast<QSpinBox*>(w))
            connect(n, &QSpinBox::valueChanged, this, typed);
        else if (auto* n = qobject_cast<QDoubleSpinBox*>(w))
            connect(n, &QDoubleSpinBox::valueChanged, this, typed);
        else if (auto* b = qobject_cast<QCheckBox*>(w))
            connect(b, &QCheckBox::toggled, this, typed);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            connect(m, &QPlainTextEdit::textChanged, this, typed);
    }
}

bool EditCycleForm::takeOverFocusedEdit(QWidget* park)
{
    QWidget* fw = QApplication::focusWidget();
    // The click on 保存 took the focus from a control whose text was refused:
    // the operator has been told; the save stops, back in that control.
    if (QPointer<QWidget> w = std::exchange(refused_, nullptr);
        w && w != fw && w->isVisible() && w->isEnabled() && controlText(w) == refusedText_) {
        refocus(w);
        return false;
    }
    // An amount or date edit checks itself first (a rule may recompute the
    // row and show the field's value over a text refused); its refusal stops
    // the save as well.
    if (auto* amount = qobject_cast<tv::widgets::DBEdit*>(fw);
        amount && ((amount->isAmount() && !amount->checkNumber()) || !amount->checkDate()))
        return false;
    if (fw && exitRules_.contains(fw) && exitRules_.value(fw) && !exitRules_.value(fw)())
        return false;
    leaving_ = true;
    park->setFocus();
    leaving_ = false;
    return true;
}

void EditCycleForm::setEditing(bool on)
{
    editing_ = on;
    ToggleEditControls(this, true);
    if (on) {
        markEditStart();
    } else {
        start_.clear();
        typedUnbound_ = false;
    }
}

EditCycleForm::EditFlag& EditCycleForm::EditFlag::operator=(bool on)
{
    if (on_ == on)
        return *this;
    on_ = on;
    if (on)
        form_->editStarted();
    else
        form_->editEnded();
    return *this;
}

void EditCycleForm::editStarted()
{
    endedOn_.clear();
    if (!stateEdit_)
        accountBeforeEdit_ = tv::core::HeldAccount(this);
    stateEdit_ = false;   // the flag tells the edit's end from now on
    takeEditedRowAccount();
}

void EditCycleForm::editEnded()
{
    giveBackEditAccount();
    keepRowsEditedLast();
}

void EditCycleForm::giveBackEditAccount()
{
    // A form opened on a row keeps working in that row's account.
    if (accountBeforeEdit_.isEmpty())
        tv::core::GiveBackRowAccount(this);
    else
        tv::core::TakeRowAccount(this, accountBeforeEdit_);
}

void EditCycleForm::keepRowsEditedLast()
{
    endedOn_.clear();
    for (ClientDataSet* ds : EditedDataSets()) {
        const tv::data::Field* id = ds->Active() && !ds->IsEmpty() ? ds->FindField(QStringLiteral("id")) : nullptr;
        if (id && !id->IsNull())
            endedOn_.append({ds, id->AsValue()});
    }
    // Only the reload of the action that ended the edit: a later one is the
    // operator's own.
    if (!endedOn_.isEmpty())
        QMetaObject::invokeMethod(this, [this] { endedOn_.clear(); }, Qt::QueuedConnection);
}

EditCycleForm::NewRowPicking::NewRowPicking(EditCycleForm* form)
{
    if (!form || !tv::core::AtHeadOffice())
        return;
    for (const auto& ds : form->edited_)
        if (ds && ds->Active() && ds->State() == DataSetState::Insert) {
            form_ = form;
            form_->giveBackEditAccount();
            return;
        }
}

EditCycleForm::NewRowPicking::~NewRowPicking()
{
    if (form_)
        form_->takeEditedRowAccount();
}

void EditCycleForm::takeEditedRowAccount()
{
    // At the head office the form works in the edited row's account, as that
    // account's desk: what it offers, picks, numbers and logs is that account's.
    for (const auto& ds : edited_) {
        if (!ds || !inEdit(*ds))
            continue;
        const tv::data::Field* zt = ds->FindField(QStringLiteral("ztname"));
        if (zt && !zt->AsString().trimmed().isEmpty()) {
            tv::core::TakeRowAccount(this, zt->AsString());
            return;
        }
    }
}

void EditCycleForm::editsDataSet(ClientDataSet* dataSet)
{
    if (!dataSet || edited_.contains(dataSet))
        return;
    edited_.append(dataSet);
    // A new row moved to another account (by what was picked for it) takes
    // the form along.
    connect(dataSet, &ClientDataSet::fieldChanged, this, [this, dataSet](int field) {
        if ((editing_ || stateEdit_) && field >= 0 && field < dataSet->FieldCount()
            && dataSet->Fields(field).FieldName().compare(QStringLiteral("ztname"), Qt::CaseInsensitive) == 0)
            takeEditedRowAccount();
    });
    // A form that flags its edit before its row goes into edit takes the row's
    // account then. A form that knows its edit by the state of its datasets
    // alone (no flag) takes it as a row goes into edit and gives it back as
    // the last one leaves it.
    connect(dataSet, &ClientDataSet::stateChanged, this, [this, dataSet] {
        if (inEdit(*dataSet)) {
            editedInPlace(this, dataSet);   // noted while its grid takes typing
            if (!editing_ && !stateEdit_) {
                stateEdit_ = true;
                accountBeforeEdit_ = tv::core::HeldAccount(this);
            }
            takeEditedRowAccount();
            return;
        }
        if (!stateEdit_ && !editing_)
            return;
        for (ClientDataSet* ds : EditedDataSets())
            if (ds->Active() && inEdit(*ds))
                return;
        if (editing_) {
            // A row of a list edited in place is written: the action on it
            // is over, and the form works in the list's account again while
            // its edit (the rows typed) goes on.
            if (editedInPlace(this, dataSet))
                giveBackEditAccount();
            return;
        }
        stateEdit_ = false;
        giveBackEditAccount();
        keepRowsEditedLast();
    });
    // Read again after an edit ended: back on the row the edit ended on.
    connect(dataSet, &ClientDataSet::dataReset, this, [this, dataSet] {
        for (qsizetype i = 0; i < endedOn_.size(); ++i) {
            if (endedOn_[i].first != dataSet)
                continue;
            if (dataSet->Active() && dataSet->State() == DataSetState::Browse && dataSet->FindField(QStringLiteral("id")))
                dataSet->Locate(QStringLiteral("id"), endedOn_[i].second);
            return;
        }
    });
    if (dataSet->Active() && inEdit(*dataSet)) {
        OpenerRow row{dataSet, {}};
        for (int i = 0; i < dataSet->FieldCount(); ++i)
            row.values.append(dataSet->Fields(i).AsValue());
        openerRows_.append(row);
    }
}

const EditCycleForm::OpenerRow* EditCycleForm::openerRow(const ClientDataSet* dataSet) const
{
    for (const OpenerRow& r : openerRows_)
        if (r.dataSet == dataSet)
            return &r;
    return nullptr;
}

QList<ClientDataSet*> EditCycleForm::EditedDataSets() const
{
    QList<ClientDataSet*> out;
    for (const auto& ds : edited_)
        if (ds)
            out.append(ds.data());
    return out;
}

void EditCycleForm::markEditStart()
{
    refused_ = nullptr;
    typedUnbound_ = false;
    start_.clear();
    dropReferencesNotOffered();
    for (ClientDataSet* ds : EditedDataSets())
        start_.append({ds, rowTexts(*ds), ds->Active() ? ds->ChangeCount() : 0});
}

void EditCycleForm::dropReferencesNotOffered()
{
    // A stored row's choice its account's lists do not offer (a box showing
    // nothing chosen, or another account's name greyed): when it is another
    // account's row, it is to be chosen again, not saved again unseen. Only
    // such boxes cost a read.
    QHash<ClientDataSet*, std::vector<tv::data::Field*>> candidates;
    for (auto* box : findChildren<tv::widgets::DBLookupComboBox*>()) {
        ClientDataSet* ds = box->link().dataSet();
        tv::data::Field* f = box->link().field();
        if (!ds || !f || f->IsNull() || ds->State() != tv::data::DataSetState::Edit || !EditedDataSets().contains(ds))
            continue;
        const QString key = f->AsString().trimmed();
        if (key.isEmpty() || key == QLatin1String("0") || box->findData(f->AsString()) >= 0)
            continue;
        candidates[ds].push_back(f);
    }
    for (auto it = candidates.begin(); it != candidates.end(); ++it) {
        try {
            DropReferencesToOtherAccounts(it.key(), it.value());
        } catch (const std::exception&) {
            // Not read: the choices stay as stored, and the store still refuses a save that changes them across.
        }
    }
}

bool EditCycleForm::SomethingTyped() const
{
    if (typedUnbound_)
        return true;
    for (ClientDataSet* ds : EditedDataSets()) {
        if (!ds->Active())
            continue;
        const Snapshot* snap = nullptr;
        for (const Snapshot& s : start_)
            if (s.dataSet == ds)
                snap = &s;
        if (!snap) {
            // An edit the form started on its own: any change counts.
            if (ds->ChangeCount() > 0 || (inEdit(*ds) && ds->Modified()))
                return true;
            continue;
        }
        if (ds->ChangeCount() > snap->changes)
            return true;
        if (inEdit(*ds) && (snap->row.isEmpty() ? ds->Modified() : rowTexts(*ds) != snap->row))
            return true;
    }
    return false;
}

bool EditCycleForm::saveEditing(QWidget* park, const std::function<bool()>& save)
{
    if (!editing_)
        return false;
    if (!takeOverFocusedEdit(park))
        return false;
    if (!requireLoaded())
        return false;
    // What the save computes into the edited rows before a step fails (a
    // read, the server) goes again: the rows stay as typed, and the next
    // 保存 computes from them as the first did.
    std::vector<RowAsPrepared> typed;
    typed.reserve(size_t(EditedDataSets().size()));
    for (ClientDataSet* ds : EditedDataSets())
        typed.emplace_back(*ds);
    try {
        if (!save())
            return false;
    } catch (const std::exception& e) {
        for (RowAsPrepared& row : typed)
            row.restore();
        ShowStepError(e);
        return false;
    }
    typedUnbound_ = false;
    for (RowAsPrepared& row : typed)
        row.keep();
    setEditing(false);
    return true;
}

void EditCycleForm::cancelEditing(ClientDataSet& dataSet)
{
    if (!editing_)
        return;
    DropPendingChanges(dataSet);
    dropEverything();
    setEditing(false);
}

void EditCycleForm::cancelEditing()
{
    if (!editing_)
        return;
    dropEverything();
    setEditing(false);
}

void EditCycleForm::abandonEdit()
{
    dropEverything();
    if (editing_)
        setEditing(false);
}

bool EditCycleForm::mayDiscardEdit()
{
    // A cell of a list still open is left first, as a click elsewhere leaves
    // it (a label takes no focus): a text refused stops the action, one
    // taken is part of the edit asked about.
    if (!tv::widgets::GridView::leaveOpenCell(this))
        return false;
    if (!Editing())
        return true;
    if (SomethingTyped() && !tv::ui::Dialogs::yesNo(QStringLiteral("数据已修改，是否放弃修改？")))
        return false;
    abandonEdit();
    dropEverything();
    return true;
}

bool EditCycleForm::requireLoaded(const QString& refusal)
{
    if (loaded_)
        return true;
    tv::core::Info(refusal);
    return false;
}

void EditCycleForm::reject()
{
    // Typing in a cell of a list still open is typing too: a text its column
    // takes goes into the row first, a text it refuses is asked about as
    // it stands (是 drops it with the rest).
    bool typedInCell = false;
    if (tv::widgets::GridCellEditor* cell = tv::widgets::GridView::openCell(this); cell && cell->typed()) {
        if (cell->refusal().isEmpty())
            tv::widgets::GridView::leaveOpenCell(this);
        else
            typedInCell = true;
    }
    if (Editing() || typedInCell) {
        if ((typedInCell || SomethingTyped()) && !tv::ui::Dialogs::yesNo(QStringLiteral("数据已修改，是否放弃修改？")))
            return; // stays open, the edit as it was
        abandonEdit();
    }
    dropEverything();
    QDialog::reject();
}

void EditCycleForm::done(int result)
{
    // The focus leaving with the window checks nothing.
    closing_ = true;
    dropEverything(result == QDialog::Accepted);
    dropDataModuleLeftovers();
    QDialog::done(result);
    closing_ = false;
}

void EditCycleForm::dropEverything(bool keepOpenerRows)
{
    refused_ = nullptr;
    typedUnbound_ = false;
    for (ClientDataSet* ds : EditedDataSets()) {
        const OpenerRow* opener = openerRow(ds);
        if (!opener) {
            if (HasPendingChanges(*ds))
                DropPendingChanges(*ds);
            continue;
        }
        // The opener's edit is not the form's to end: only what the form
        // changed in it goes.
        if (keepOpenerRows || !ds->Active() || !inEdit(*ds))
            continue;
        for (int i = 0; i < ds->FieldCount() && i < opener->values.size(); ++i) {
            try {
                if (!(ds->Fields(i).AsValue() == opener->values[i]))
                    ds->Fields(i).setValue(opener->values[i]);
            } catch (...) {
            }
        }
    }
}

void EditCycleForm::dropDataModuleLeftovers()
{
    for (const auto& ds : cleanAtShow_)
        if (ds && HasPendingChanges(*ds))
            DropPendingChanges(*ds);
}

// --- the function code ------------------------------------------------------------------

FunctionCodeScope::FunctionCodeScope(int code, const QString& title) : code_(FunctionCode), title_(FunctionTitle)
{
    FunctionCode = code;
    if (!title.isEmpty())
        FunctionTitle = title;
}

FunctionCodeScope::~FunctionCodeScope()
{
    FunctionCode = code_;
    FunctionTitle = title_;
}

// --- steps ------------------------------------------------------------------------------

void ShowStepError(const std::exception& e)
{
    // Every text the operator meets is Chinese: the operator's own texts (a
    // refusal, a mapped server text, a value that is no number) as they are,
    // a program's English words behind a sentence that says what to do.
    const QString what = QString::fromUtf8(e.what()).trimmed();
    if (what.isEmpty())
        tv::core::Info(QStringLiteral("操作未能完成，请重试！"));
    else if (tv::core::RefusalText(what) == what)
        tv::core::Info(what);
    else
        tv::core::Info(QStringLiteral("操作未能完成，请重试；仍不能完成请与供应商联系！\n（") + what + QStringLiteral("）"));
}

void DropPendingChanges(ClientDataSet& dataSet)
{
    try {
        dataSet.Cancel();
        if (dataSet.Active() && dataSet.ChangeCount() > 0)
            dataSet.CancelUpdates();
    } catch (...) {
    }
}

void SendEditedRow(ClientDataSet& dataSet, const std::function<void()>& send)
{
    const bool typed = inEdit(dataSet);
    if (typed)
        dataSet.Post();
    try {
        send();
    } catch (...) {
        if (typed) {
            dataSet.ReturnToEdit();
            if (dataSet.State() == DataSetState::Browse)
                dataSet.Edit();
        }
        throw;
    }
}

void SendEditedRowAlone(ClientDataSet& dataSet)
{
    SendEditedRow(dataSet, [&dataSet] {
        tv::core::UnitOfWork uow;
        uow.apply(dataSet);
        uow.commit();
    });
}

bool HasPendingChanges(const ClientDataSet& dataSet)
{
    return dataSet.Active() && (inEdit(dataSet) || dataSet.ChangeCount() > 0);
}

RowAsPrepared::RowAsPrepared(ClientDataSet& dataSet)
{
    if (!dataSet.Active() || !inEdit(dataSet))
        return;
    dataSet_ = &dataSet;
    row_ = dataSet.GetBookmark();
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        values_.append(dataSet.Fields(i).AsValue());
}

RowAsPrepared::RowAsPrepared(RowAsPrepared&& other) noexcept
    : dataSet_(other.dataSet_), row_(other.row_), values_(std::move(other.values_))
{
    other.dataSet_ = nullptr;
}

RowAsPrepared::~RowAsPrepared()
{
    restore();
}

void RowAsPrepared::keep()
{
    dataSet_ = nullptr;
}

void RowAsPrepared::restore()
{
    ClientDataSet* ds = dataSet_.data();
    if (!ds || !ds->Active() || !inEdit(*ds) || ds->GetBookmark() != row_ || ds->FieldCount() != values_.size())
        return;
    for (int i = 0; i < values_.size(); ++i) {
        try {
            if (!(ds->Fields(i).AsValue() == values_[i]))
                ds->Fields(i).setValue(values_[i]);
        } catch (...) {
            // A field the set no longer takes keeps what it holds.
        }
    }
}
