#pragma once
// Modal forms in tests. Each form that FormRunner shows is handed, once it is on
// screen, to the next queued handler, which acts as the operator would:
//
//   tvtest::ModalForms forms;
//   forms.expect([](QDialog* d) {
//       tvtest::child<QLineEdit>(d, "Edit1")->setText("abc");
//       tvtest::child<QPushButton>(d, "btnOk")->click();   // or d->accept()
//   });
//   ... code that opens the form ...
//   EXPECT_EQ(forms.shown().size(), 1);
//
// A form with no handler queued is rejected at once and counted in unexpected().
// A form still open 10 s after its handler returned is rejected and the test fails,
// so a forgotten close never hangs the run.
#include "platform/ui/FormRunner.h"

#include <QComboBox>
#include <QDialog>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace tvtest {

struct ShownForm {
    QString className;
    QString objectName;
    QString caption; // window title when it was shown
};

class ModalForms {
public:
    using Handler = std::function<void(QDialog*)>;
    ModalForms();
    ~ModalForms();
    ModalForms(const ModalForms&) = delete;
    ModalForms& operator=(const ModalForms&) = delete;

    ModalForms& expect(Handler h);
    // Convenience handlers.
    ModalForms& acceptNext() { return expect([](QDialog* d) { d->accept(); }); }
    ModalForms& rejectNext() { return expect([](QDialog* d) { d->reject(); }); }

    const QList<ShownForm>& shown() const { return shown_; }
    int unexpected() const { return unexpected_; }
    int pending() const { return int(handlers_.size()); }

private:
    void run(QDialog* d);
    tv::ui::FormRunner::Hook previous_;
    QQueue<Handler> handlers_;
    QList<ShownForm> shown_;
    int unexpected_ = 0;
};

// A named child control; fails the test (and returns nullptr) when missing.
template <class T>
T* child(QObject* parent, const QString& name)
{
    T* w = parent ? parent->findChild<T*>(name) : nullptr;
    if (!w)
        ADD_FAILURE() << "no control named " << name.toStdString();
    return w;
}

// The operator picks `text` from a combo's list (as the drop-down does: the
// item becomes current and the combo reports it activated). Fails the test
// when the list has no such item.
inline void choose(QComboBox* combo, const QString& text)
{
    const int i = combo ? combo->findText(text) : -1;
    if (i < 0) {
        ADD_FAILURE() << "no item " << text.toStdString();
        return;
    }
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

} // namespace tvtest
