// A connection lost in the middle of the work, over every registered form:
// with the connection to the server dropped just before, the form's opening
// and each action it offers tell the loss once at most for each press of the
// operator's (a page's there and back is two), every text in Chinese, leave no
// window half built, and the program goes on: the reconnect works and the
// next call reaches the server. The connection is dropped for real (its
// socket shut, as a network that went away) and the steps reach the forms
// as the program's events do, so that what escapes a handler meets the
// application's one guard.
#include "tests/records/EditCycleTable.h"

#include "core/Reconnect.h"
#include "platform/remote/SocketConnection.h"
#include "platform/report/Output.h"
#include "platform/ui/Application.h"

#include <QMouseEvent>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using namespace edit_cycle;

// Shuts every socket of this process connected to `port`: the client learns
// of it at its next call, as of a network that went away. The number shut.
int DropConnections(quint16 port)
{
    int shut = 0;
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET
            || ntohs(peer.sin_port) != port)
            continue;
        ::shutdown(fd, SHUT_RDWR);
        ++shut;
    }
    return shut;
}

// Runs `step` as an event the program dispatches (a click's handler, a
// menu's action), through the application's guard.
void AsAnEvent(const std::function<void()>& step)
{
    bool done = false;
    QMetaObject::invokeMethod(
        qApp, [&] { step(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        qApp, [&] { done = true; }, Qt::QueuedConnection);
    for (int i = 0; i < 1000 && !done; ++i)
        QApplication::processEvents();
    QApplication::processEvents();
}

// The operator's presses while it lives, as the application starts a new
// action at each (a press not answering a box): the number of boxes shown
// before each. A press Qt hands on to the parents of the widget that did not
// take it is one press.
class Presses : public QObject {
public:
    explicit Presses(std::function<int()> shown) : shown_(std::move(shown)) { qApp->installEventFilter(this); }
    ~Presses() override { qApp->removeEventFilter(this); }
    QList<int> at;

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        if ((e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick
             && e->type() != QEvent::KeyPress)
            || !e->spontaneous() || tv::ui::Dialogs::openCount() != 0)
            return false;
        // Handed on: the same kind and time, to a parent of the last receiver.
        const quint64 stamp = static_cast<QInputEvent*>(e)->timestamp();
        bool handedOn = e->type() == lastType_ && stamp == lastStamp_ && last_;
        if (handedOn) {
            handedOn = false;
            for (QObject* p = last_->parent(); p && !handedOn; p = p->parent())
                handedOn = p == receiver;
        }
        last_ = receiver;
        lastType_ = e->type();
        lastStamp_ = stamp;
        if (!handedOn)
            at << shown_();
        return false;
    }

private:
    std::function<int()> shown_;
    QPointer<QObject> last_;
    QEvent::Type lastType_ = QEvent::None;
    quint64 lastStamp_ = 0;
};

bool HasChinese(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

class LostConnection : public EditCycleForms {
protected:
    void SetUp() override
    {
        EditCycleForms::SetUp();
        if (HasFatalFailure())
            return;
        tv::report::setPrintDialogHandler([](QPrinter&, int, int) { return false; });
        watchdog_.start();
    }
    void TearDown() override
    {
        watchdog_.stop();
        tv::report::setPrintDialogHandler({});
        EditCycleForms::TearDown();
    }

    // What the operator was told after the connection dropped and `step`
    // ran, the questions (answered 否) left out, action by action (the
    // step's presses: a page's there and back is two); `guarded`: by the
    // application's guard (an error no handler caught).
    struct Told {
        QList<QStringList> actions;
        bool guarded = false;
    };
    Told WithTheConnectionLost(const std::function<void()>& step)
    {
        EXPECT_GE(DropConnections(server.port()), 1);
        const int before = dialogs.count();
        Presses presses([this] { return dialogs.count(); });
        AsAnEvent(step);
        Told told;
        told.actions << QStringList();
        for (int i = before; i < dialogs.count(); ++i) {
            while (told.actions.size() < presses.at.size() && presses.at.at(told.actions.size()) <= i)
                told.actions << QStringList();
            const tv::ui::Message& m = dialogs.messages().at(i);
            if (m.kind == tv::ui::MessageKind::Question)
                continue;
            told.actions.last() << m.text;
            told.guarded = told.guarded || (m.kind == tv::ui::MessageKind::Error && m.caption == tv::ui::Dialogs::appTitle());
        }
        return told;
    }

    // The program goes on: the reconnect the main window's timer makes
    // works, and the next call reaches the server.
    void Reconnected()
    {
        ReconnectDataServer();
        EXPECT_TRUE(DM->socket_data->Connected());
        ClientDataSet one;
        EXPECT_NO_THROW(OpenSql(QStringLiteral("select 1"), &one));
        dialogs.clear();
    }

    // The loss told once at most in each action, every text in Chinese
    // (what the step tells anyway, an export's note, stands beside it).
    static void OneChineseMessage(const Told& told)
    {
        for (const QStringList& action : told.actions) {
            int losses = 0;
            for (const QString& t : action) {
                EXPECT_TRUE(HasChinese(t)) << t.toStdString();
                losses += t.contains(tv::remote::text::notConnected()) || t.contains(tv::remote::text::connectionClosed());
            }
            EXPECT_LE(losses, 1) << action.join(QStringLiteral(" | ")).toStdString();
        }
    }

    // Windows on the screen now, but for `form`.
    static QList<QWidget*> OtherWindows(QWidget* form)
    {
        QList<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != form && w->isVisible() && !qobject_cast<QMenu*>(w))
                out << w;
        return out;
    }

    // A file to choose: the operator cancels.
    tvtest::OpenWindowWatchdog watchdog_{[](QWidget* m) {
        auto* files = qobject_cast<QDialog*>(m);
        if (!files || !files->inherits("QFileDialog"))
            return false;
        files->reject();
        return true;
    }};
};

TEST_F(LostConnection, EveryOpeningAndEveryActionTellsOnceAndTheProgramGoesOn)
{
    dialogs.declineUnscripted();
    int openings = 0;
    int actions = 0;
    for (const tvtest::RegisteredForm& r : tvtest::RegisteredForms()) {
        SCOPED_TRACE(r.className.toStdString() + " " + std::to_string(r.code));
        const Entry* e = EntryOf(r.className, r.code);
        const auto prepare = [&] {
            if (e && e->before)
                e->before();
        };

        // The opening: made and shown as a click's handler does.
        prepare();
        const QList<QWidget*> before = OtherWindows(nullptr);
        QPointer<QWidget> form;
        const Told told = WithTheConnectionLost([&] {
            form = r.make();
            form->show();
        });
        ++openings;
        OneChineseMessage(told);
        // A form that could not open is gone from the screen; one that
        // opened (reading nothing, or telling why it could not) stands whole.
        if (told.guarded)
            EXPECT_TRUE(!form || !form->isVisible()) << "left on the screen half built";
        for (QWidget* w : OtherWindows(form))
            EXPECT_TRUE(before.contains(w)) << "a window was left: " << w->metaObject()->className();
        delete form.data();
        Reconnected();

        // Every action the form offers, on a fresh form opened while connected.
        prepare();
        std::unique_ptr<QWidget> probe(r.make());
        probe->show();
        QApplication::processEvents();
        if (!probe->isVisible())
            continue;
        const std::vector<tvtest::FormAction> offered = tvtest::ActionsOf(probe.get());
        probe.reset();
        dialogs.clear();
        for (const tvtest::FormAction& a : offered) {
            SCOPED_TRACE(a.what.toStdString());
            prepare();
            std::unique_ptr<QWidget> f(r.make());
            f->show();
            QApplication::setActiveWindow(f.get());
            QApplication::processEvents();
            dialogs.clear();
            const QList<QWidget*> open = OtherWindows(f.get());
            bool there = false;
            const Told actionTold = WithTheConnectionLost([&] { there = a.run(f.get()); });
            tvtest::CloseMenus();
            if (there)
                ++actions;
            OneChineseMessage(actionTold);
            for (QWidget* w : OtherWindows(f.get()))
                EXPECT_TRUE(open.contains(w)) << "a window was left: " << w->metaObject()->className();
            Reconnected();
            tvtest::ScriptedDialogs answer;
            answer.yes().yes();
            f.reset();
            dialogs.clear();
        }
    }
    EXPECT_GE(openings, 30);
    EXPECT_GE(actions, 100);
}

} // namespace
