#pragma once
// Keys as the operator presses them: each goes to whatever holds the keyboard
// focus at that moment (the active window's focus control), never to a
// control the test names, so a focus lost or moved shows in the result.
//
//   tvtest::retype("14a");              // Ctrl+A, then the text
//   tvtest::press(Qt::Key_Return);
//   tvtest::clickOn(button);            // the mouse: the focus moves as it does for the operator
//
// What the event loop has waiting is handled first (the operator is slower
// than the program: a window activated again after a message box, a timer).
#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace tvtest {

inline bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    if (!focus) {
        ADD_FAILURE() << "no control holds the keyboard focus";
        return false;
    }
    QTest::keyClick(focus, key, modifiers);
    return true;
}

inline void typeKeys(const QString& text)
{
    for (const QChar c : text) {
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        if (!focus) {
            ADD_FAILURE() << "no control holds the keyboard focus";
            return;
        }
        QTest::keyClick(focus, c.toLatin1());
    }
}

inline void clickOn(QWidget* w)
{
    QApplication::processEvents();
    QTest::mouseClick(w, Qt::LeftButton);
}

// What the focused control holds is selected and typed over.
inline void retype(const QString& text)
{
    if (press(Qt::Key_A, Qt::ControlModifier))
        typeKeys(text);
}

} // namespace tvtest
