#pragma once
// The edit cycle every editing form goes through, in the core so that the
// core's own editors and both subsystems' forms share it:
//
//   class TfrmXxx : public EditCycleForm { ... };   // first showing, exit rules, editing flag
//   editsDataSet(DM->cdsCb);                        // what 取消 and closing put back
//   saveEditing(RzDBMemo1, [this] { return CheckIt() && (SaveIt(), true); });
//   cancelEditing(*DM->cdsCb);
//   if (!mayDiscardEdit()) return;                  // before a reload while a row is edited
//
// The rules: a refused save leaves the row in edit as typed, with the reason
// shown; 取消 drops every change of the form's datasets not yet applied; the
// window box, Esc and 退出 ask "数据已修改，是否放弃修改？" when something was
// typed (是 drops as 取消 does, 否 stays) and drop silently otherwise; after the
// form closes no dataset of the data module holds a change it made.
#include "platform/remote/Wire.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <type_traits>

class QKeyEvent;
class QShowEvent;

namespace tv::data {
class ClientDataSet;
}

// --- the form ---------------------------------------------------------------------------

// A dialog with the edit cycle of a list form: FormShow runs once, at the
// first showing the program makes (a failure reaches the application's guard,
// which shows it and closes the form); the exit rules of its edits run when an edit loses focus while
// the form edits; setEditing switches the edit cycle's controls.
class EditCycleForm : public QDialog {
    Q_OBJECT
public:
    explicit EditCycleForm(QWidget* parent = nullptr);
    ~EditCycleForm() override;

    virtual void FormShow() {}
    // True from the start of an edit (编辑, 新增) until it is saved or cancelled.
    virtual bool Editing() const { return editing_; }

    // The datasets the form edits (the data module's or its own). 取消 and
    // every way out drop each change of them the form has not applied.
    // A dataset already in edit when the form takes it is its opener's row
    // (a dialog adding to the opener's edit): 取消 and closing put back the
    // values it held then, an accepted close leaves them for the opener's
    // save, and the opener's edit goes on either way.
    void editsDataSet(tv::data::ClientDataSet* dataSet);
    QList<tv::data::ClientDataSet*> EditedDataSets() const;
    // True when the operator changed something since the edit started: a
    // value of an edited row, a change of an edited dataset not applied, or
    // a box of the form no dataset is behind (a save writes what it holds).
    virtual bool SomethingTyped() const;

    // False after the form's data could not be loaded: its saves refuse.
    bool Loaded() const { return loaded_; }

    // A picker (选) opened for the edited row, and what finds the picked
    // row's account, run while this lives. While the row is new (not stored
    // yet) the form works meanwhile in the account it worked in before the
    // edit (the head office's: every account's rows), not in the one the
    // last pick moved the row to, so a second 选 offers every account's rows
    // again; afterwards it takes the row's account again. A stored row's
    // picker stays in its account.
    class NewRowPicking {
    public:
        explicit NewRowPicking(EditCycleForm* form);
        ~NewRowPicking();
        NewRowPicking(const NewRowPicking&) = delete;
        NewRowPicking& operator=(const NewRowPicking&) = delete;

    private:
        EditCycleForm* form_ = nullptr;
    };

    // QDialog: the window box, Esc and 退出 come here.
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

    // Enter moves on to the next control, except in `keepsEnter` and in a
    // memo (it keeps its lines).
    void moveOnWithEnter(QWidget* keepsEnter = nullptr);

    // `rule` runs when `control` loses focus while exitRulesLive(). A rule
    // giving bool refuses the control's text with false (after showing why).
    template <typename Rule>
    void watchExit(QWidget* control, Rule rule)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Rule&>>)
            watchExitRule(control, [rule]() mutable { rule(); return true; });
        else
            watchExitRule(control, std::function<bool()>(std::move(rule)));
    }
    // What 保存 does before it reads the row: the rule of the control being
    // left runs, then focus goes to `park` without any rule running again.
    // False when the rule (or an amount edit's own check) refused the text:
    // the focus stays in that control and the save must not go on. A click
    // on 保存 moves the focus before 保存 runs, so the rule has run then: when
    // it refused, the operator has been told, and the save stops with the
    // focus back in that control.
    bool takeOverFocusedEdit(QWidget* park);
    // By default the rules run while the form edits (as the form tells it:
    // a list form may know its edit by its dataset's state).
    virtual bool exitRulesLive() const { return Editing(); }

    // Sets the flag and inverts the edit cycle's controls (ToggleEditControls
    // with the form's function-code Tag). Starting an edit takes the row as it
    // is then as the untyped state (markEditStart).
    virtual void setEditing(bool on);
    // The edited rows as they are now count as untyped (after a form filled in
    // its defaults). A stored row's choice of another account's row that the
    // form's lists do not offer is cleared first, to be chosen again
    // (DropReferencesToOtherAccounts).
    void markEditStart();
    // 保存: the edit being left is taken over (takeOverFocusedEdit; a text it
    // refuses stops the save), then `save` runs; it gives false after showing why it refuses, or throws when the
    // server refuses (the message is shown), and the row stays in edit as
    // typed. True when saved: browsing again. Does nothing while not editing,
    // and refuses while the form's data is not loaded.
    bool saveEditing(QWidget* park, const std::function<bool()>& save);
    // 取消: every change of the edited datasets (and of `dataSet`) not applied
    // goes, then browsing again. Does nothing while not editing.
    void cancelEditing(tv::data::ClientDataSet& dataSet);
    void cancelEditing();
    // What 取消 does in this form; closing with 是 runs it too.
    virtual void abandonEdit();
    // Before an action that reloads, refilters or moves an edited dataset:
    // true when it may go on. While something typed is being edited, asks
    // "数据已修改，是否放弃修改？" (是 abandons the edit); an untyped edit is dropped.
    bool mayDiscardEdit();

    // A load the form's saves depend on failed (false) or succeeded (true).
    void setLoaded(bool ok) { loaded_ = ok; }
    // False (with `refusal` shown) while not loaded.
    bool requireLoaded(const QString& refusal = QStringLiteral("数据没有读取成功，不能保存！"));

    // The edit flag: setting it is where the edit cycle sees an edit start or
    // end, whatever else a form's own setEditing switches. At the head office
    // an edit takes the edited row's account and its end gives it back; the
    // list reloaded after the edit ends (in the same action) stays on the
    // row the edit ended on, found by its id, not on another account's row
    // of the same code.
    class EditFlag {
    public:
        explicit EditFlag(EditCycleForm* form) : form_(form) {}
        EditFlag(const EditFlag&) = delete;
        EditFlag& operator=(const EditFlag&) = delete;
        EditFlag& operator=(bool on);
        operator bool() const { return on_; }

    private:
        EditCycleForm* form_;
        bool on_ = false;
    };
    EditFlag editing_{this};

private:
    void dropReferencesNotOffered();
    struct Snapshot {
        QPointer<tv::data::ClientDataSet> dataSet;
        QStringList row;    // values of the edited row when the edit started
        int changes = 0;    // changes in the log then
    };
    struct OpenerRow {
        QPointer<tv::data::ClientDataSet> dataSet;
        QList<tv::remote::Value> values;   // the row when the form took it
    };
    void watchExitRule(QWidget* control, std::function<bool()> rule);
    // At the head office: the form works in the account of the row it edits.
    void takeEditedRowAccount();
    // The edit flag changed.
    void editStarted();
    void editEnded();
    // An edit ends: the window works in the account it held before the edit.
    void giveBackEditAccount();
    // The rows the last edit ended on, kept current through the reload that follows.
    void keepRowsEditedLast();
    // A control's text was refused; `next` is where the focus was going (a
    // button clicked: kept for takeOverFocusedEdit; else the focus goes back).
    void noteRefusal(QWidget* control, QWidget* next);
    void refocus(QWidget* control);
    void watchAmountChecks();
    // The operator's changes of the form's unbound inputs during an edit.
    void watchUnboundInputs();
    // keepOpenerRows: an accepted close hands the opener's rows back as they are.
    void dropEverything(bool keepOpenerRows = false);
    const OpenerRow* openerRow(const tv::data::ClientDataSet* dataSet) const;
    void dropDataModuleLeftovers();

    QHash<QWidget*, std::function<bool()>> exitRules_;
    QList<QPointer<tv::data::ClientDataSet>> edited_;
    QList<OpenerRow> openerRows_;
    QList<Snapshot> start_;
    // Datasets of the data module that held no change when the form was shown.
    QList<QPointer<tv::data::ClientDataSet>> cleanAtShow_;
    QPointer<QWidget> refused_;   // left with a refused text for a button
    QPointer<QWidget> leftFor_;   // while a rule runs as its control is left: where the focus went
    QString refusedText_;         // what it showed then
    QWidget* keepsEnter_ = nullptr;
    bool enterMovesOn_ = false;
    bool leaving_ = false;
    bool shown_ = false;
    bool loaded_ = true;
    bool closing_ = false;
    bool typedUnbound_ = false;   // an unbound input changed by the operator since the edit started
    // The window's account before the edit took the edited row's ("" none).
    QString accountBeforeEdit_;
    // An edit the form knows by its datasets' state alone (no edit flag) is going on.
    bool stateEdit_ = false;
    // (dataset, id of the row the edit ended on), until the action that ended it is over.
    QList<QPair<QPointer<tv::data::ClientDataSet>, tv::remote::Value>> endedOn_;
};

// Sets the main window's function code (and its caption) for an action and
// gives both back when it goes out of scope, whichever way the action ends.
class FunctionCodeScope {
public:
    FunctionCodeScope(int code, const QString& title = QString());
    ~FunctionCodeScope();
    FunctionCodeScope(const FunctionCodeScope&) = delete;
    FunctionCodeScope& operator=(const FunctionCodeScope&) = delete;

private:
    int code_;
    QString title_;
};

// The text of a failed step in the "提示信息" box.
void ShowStepError(const std::exception& e);
// The current row's edit and every change not applied go (a save the server
// refused leaves its change posted); used by 取消 and on closing, errors swallowed.
void DropPendingChanges(tv::data::ClientDataSet& dataSet);
// 保存 of a row typed in the dataset: the row in edit is posted and `send`
// takes the change to the server. When `send` throws (the server or a guard
// refused), the row goes back into edit as typed and its change waits in no
// log for a later save; the error goes on to the caller.
void SendEditedRow(tv::data::ClientDataSet& dataSet, const std::function<void()>& send);
// SendEditedRow of the dataset's changes alone, as one unit.
void SendEditedRowAlone(tv::data::ClientDataSet& dataSet);
// True when the dataset holds a change not applied or a row in edit.
bool HasPendingChanges(const tv::data::ClientDataSet& dataSet);

// The current row of a dataset in edit as it stands before a save computes
// into it (dates stepped on from the prepared ones, numbers, amounts). A save
// that fails anywhere after that (a read, the server, a refusal) puts it back:
// restore() at once, or on leaving the scope unless keep() was called, so
// that the next try computes from the same values and stores what the first
// would have. Nothing is kept of a dataset not in edit; restore() leaves a
// row that is no longer in edit or no longer current alone, and a row the
// save read again (a fresh row: what it holds is the server's, with what the
// operator typed put back onto it).
class RowAsPrepared {
public:
    explicit RowAsPrepared(tv::data::ClientDataSet& dataSet);
    ~RowAsPrepared();
    RowAsPrepared(const RowAsPrepared&) = delete;
    RowAsPrepared& operator=(const RowAsPrepared&) = delete;
    RowAsPrepared(RowAsPrepared&& other) noexcept;
    void restore();
    // The save went through: the row stays as computed.
    void keep();

private:
    QPointer<tv::data::ClientDataSet> dataSet_;
    quint64 row_ = 0;   // the row's bookmark: a row read again has another
    QList<tv::remote::Value> values_;
};
