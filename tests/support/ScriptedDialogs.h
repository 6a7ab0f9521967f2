#pragma once
// Message boxes in tests: answers come from a script, every box is recorded.
//
//   tvtest::ScriptedDialogs dlg;          // installed until it goes out of scope
//   dlg.answer(tv::ui::Button::Yes);      // the next box offering a choice gets Yes
//                                         // (OK-only boxes pass queued answers by)
//   ... run the code ...
//   EXPECT_EQ(dlg.texts(), QStringList{"确定删除吗？", "删除成功！"});
//   EXPECT_EQ(dlg.last().caption, "提示信息");
//
// A box shown with no answer queued gets its default button (or Ok, else Yes;
// 否 or 取消 after declineUnscripted());
// unscripted() counts those among boxes that offered a choice.
// onScreen(): each box is Qt's own message box, shown on the screen and
// answered as the operator does, by a mouse click on its button (the focus
// leaves the window under it and comes back, as it does for the operator).
#include "platform/ui/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <functional>

namespace tvtest {

class ScriptedDialogs : public tv::ui::DialogHandler {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Answers for the next boxes, in order.
    ScriptedDialogs& answer(tv::ui::Button b);
    ScriptedDialogs& yes() { return answer(tv::ui::Button::Yes); }
    ScriptedDialogs& no() { return answer(tv::ui::Button::No); }
    // Every box offering a choice with no answer queued gets 否 (取消 where
    // it offers no 否), as an operator declining whatever is asked.
    ScriptedDialogs& declineUnscripted(bool on = true)
    {
        decline_ = on;
        return *this;
    }
    ScriptedDialogs& onScreen(bool on = true)
    {
        onScreen_ = on;
        return *this;
    }
    // The next input box gets this text (a null QString = cancelled).
    ScriptedDialogs& inputText(const QString& text);
    // Called for every box as it is shown (e.g. to look at the program's state then).
    std::function<void(const tv::ui::Message&)> onShow;

    const QList<tv::ui::Message>& messages() const { return shown_; }
    QStringList texts() const;
    int count() const { return int(shown_.size()); }
    bool contains(const QString& text) const;
    tv::ui::Message last() const { return shown_.isEmpty() ? tv::ui::Message{} : shown_.last(); }
    int unscripted() const { return unscripted_; }
    int pendingAnswers() const { return int(answers_.size()); }
    void clear() { shown_.clear(); }

    tv::ui::Button show(const tv::ui::Message& m) override;
    bool input(const QString& caption, const QString& prompt, QString& value) override;

private:
    tv::ui::Button answerOnScreen(const tv::ui::Message& m, tv::ui::Button answer);
    tv::ui::DialogHandler* previous_ = nullptr;
    QQueue<tv::ui::Button> answers_;
    QQueue<QString> inputs_;
    QList<tv::ui::Message> shown_;
    int unscripted_ = 0;
    bool decline_ = false;
    bool onScreen_ = false;
};

} // namespace tvtest
