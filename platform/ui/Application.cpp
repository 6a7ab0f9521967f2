#include "platform/ui/Application.h"

#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <exception>

namespace tv::ui {

namespace {

ErrorText& errorText()
{
    static ErrorText text;
    return text;
}

void showError(const QString& what)
{
    const ErrorText& map = errorText();
    Dialogs::show(map ? map(what) : what, Dialogs::appTitle(), MessageKind::Error);
}

// A window whose showing failed is closed once the showing is over (inside
// its own modal loop when it has one), without asking: nothing was typed.
void closeHalfBuilt(QObject* receiver, const QEvent* event)
{
    if (!event || event->type() != QEvent::Show || !receiver || !receiver->isWidgetType())
        return;
    auto* window = static_cast<QWidget*>(receiver);
    if (!window->isWindow())
        return;
    QPointer<QWidget> guard(window);
    QMetaObject::invokeMethod(
        window,
        [guard] {
            if (!guard || !guard->isVisible())
                return;
            if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
                dialog->done(QDialog::Rejected);
            else
                guard->close();
        },
        Qt::QueuedConnection);
}

// Enter in a form never presses a button that acts. Qt's dialogs make each
// push button an "auto default" one: the first in the tab order becomes the
// default as the dialog shows, and any button clicked becomes it, so that
// Enter in a box or a list's cell presses it (a query, a run). A form's push
// buttons are no default buttons, but for the one the form made its default
// itself (a small dialog's 确定) and those of a button box (a message box's
// 是 and 否). Done as a window is shown (before the dialog picks its
// default) and as a button is shown later.
void keepEnterOffButton(QPushButton* b)
{
    if (b->isDefault() || !b->autoDefault() || !qobject_cast<QDialog*>(b->window()))
        return;
    for (QWidget* p = b->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QDialogButtonBox*>(p))
            return;
    b->setAutoDefault(false);
}

void keepEnterOffButtons(QObject* receiver)
{
    if (!receiver->isWidgetType())
        return;
    if (auto* b = qobject_cast<QPushButton*>(receiver)) {
        keepEnterOffButton(b);
        return;
    }
    auto* form = qobject_cast<QDialog*>(receiver);
    if (!form || !form->isWindow())
        return;
    for (QPushButton* b : form->findChildren<QPushButton*>())
        if (b->window() == form)
            keepEnterOffButton(b);
}

} // namespace

void SetErrorText(ErrorText text) { errorText() = std::move(text); }

bool DeliverGuarded(const std::function<bool()>& deliver, QObject* receiver, const QEvent* event)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(QStringLiteral("程序发生未知错误！"));
    }
    closeHalfBuilt(receiver, event);
    return false;
}

bool UseChineseTranslations()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    if (!QCoreApplication::instance())
        return false;
    bool loaded = false;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* domain : {"qtbase", "qtmultimedia", "qtserialport"}) {
        auto* t = new QTranslator(QCoreApplication::instance());
        if (t->load(chinese, QString::fromLatin1(domain), QStringLiteral("_"), dir)) {
            QCoreApplication::installTranslator(t);
            loaded = loaded || QLatin1String(domain) == QLatin1String("qtbase");
        } else {
            delete t;
        }
    }
    return loaded;
}

QFont ProgramFont()
{
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    return f;
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setFont(ProgramFont());
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // A press of the operator's (not one answering a box) starts a new
    // action: what it runs into is told again.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        if (event->spontaneous() && Dialogs::openCount() == 0)
            Dialogs::newAction();
        break;
    case QEvent::Show:
        keepEnterOffButtons(receiver);
        break;
    default:
        break;
    }
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); }, receiver, event);
}

} // namespace tv::ui
