#pragma once
// The one place where forms are shown modally. Tests install a hook that gets
// each form once it is on screen (inside its modal loop) and acts on it as an
// operator would: set controls, click buttons, accept() or reject().
#include <QDialog>
#include <functional>

namespace tv::ui {

class FormRunner {
public:
    using Hook = std::function<void(QDialog*)>;

    // Shows the form modally and returns its result (QDialog::Accepted/Rejected).
    // After the application was asked to end, forms are not shown any more: the
    // result is Rejected at once.
    static int exec(QDialog* form);

    // Centres the form on its screen (the forms' "screen centre" position),
    // at its opening size; once the window manager has framed it, it is
    // centred again with the frame as drawn. exec() centres a form its code
    // did not place.
    static void centre(QDialog* form);

    // The size a form opens at within `available`: the size it gave itself
    // (else its size hint), never below what its layout needs, widened so that
    // each of its tables shows all its columns and heightened so that each shows
    // a few rows. exec() and centre() give every form this size before showing it.
    static QSize openingSize(QWidget* form, const QSize& available);

    // The width a window needs for its title to show whole on a usual
    // desktop's title bar, beside the window's icon and buttons (0 for none).
    static int titleWidth(const QString& title);

    // Test seam: called for every form that exec() shows, from inside its loop.
    static void setHook(Hook hook);
    static const Hook& hook();

    // Forms currently inside exec(), innermost last.
    static QList<QDialog*> openForms();
};

} // namespace tv::ui
