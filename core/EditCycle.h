#pragma once
// The edit cycle every editing form goes through, in the core so that the
// core's own editors and both subsystems' forms share it:
//
//   class TfrmXxx : public EditCycleForm { ... };   // first showing, exit rules, editing flag
//   saveEditing(RzDBMemo1, [this] { return CheckIt() && (SaveIt(), true); });
//   cancelEditing(*DM->cdsCb);
#include <QDialog>
#include <QHash>
#include <exception>
#include <functional>

class QKeyEvent;
class QShowEvent;

namespace tv::data {
class ClientDataSet;
}

// --- the form ---------------------------------------------------------------------------

// A dialog with the edit cycle of a list form: FormShow runs once, at the
// first showing the program makes (a failure is shown, not thrown into the
// event loop); the exit rules of its edits run when an edit loses focus while
// the form edits; setEditing switches the edit cycle's controls.
class EditCycleForm : public QDialog {
    Q_OBJECT
public:
    explicit EditCycleForm(QWidget* parent = nullptr);

    virtual void FormShow() {}
    // True from the start of an edit (编辑, 新增) until it is saved or cancelled.
    bool Editing() const { return editing_; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

    // Enter moves on to the next control, except in `keepsEnter` (a memo keeps its lines).
    void moveOnWithEnter(QWidget* keepsEnter);

    // `rule` runs when `control` loses focus while exitRulesLive().
    void watchExit(QWidget* control, std::function<void()> rule);
    // What 保存 does before it reads the row: the rule of the control being
    // left runs, then focus goes to `park` without any rule running again.
    void takeOverFocusedEdit(QWidget* park);
    // By default the rules run while the form edits.
    virtual bool exitRulesLive() const { return editing_; }

    // Sets the flag and inverts the edit cycle's controls (ToggleEditControls
    // with the form's function-code Tag).
    virtual void setEditing(bool on);
    // 保存: the edit being left is taken over (takeOverFocusedEdit), then `save`
    // runs; it gives false after showing why it refuses, or throws when the
    // server refuses (the message is shown), and the row stays in edit. True when
    // saved: browsing again. Does nothing while not editing.
    bool saveEditing(QWidget* park, const std::function<bool()>& save);
    // 取消: the row's edit and the changes not applied go (DropPendingChanges),
    // then browsing again. Does nothing while not editing.
    void cancelEditing(tv::data::ClientDataSet& dataSet);

    bool editing_ = false;

private:
    QHash<QWidget*, std::function<void()>> exitRules_;
    QWidget* keepsEnter_ = nullptr;
    bool enterMovesOn_ = false;
    bool leaving_ = false;
    bool shown_ = false;
};

// The text of a failed step in the "提示信息" box.
void ShowStepError(const std::exception& e);
// The current row's edit and every change not applied go (a save the server
// refused leaves its change posted); used by 取消 and on closing, errors swallowed.
void DropPendingChanges(tv::data::ClientDataSet& dataSet);
