// Every window opens where the operator reads it whole, under a real X11
// window manager: its frame (title bar, borders) inside the work area and
// centred in it, its title not cut short. The headless platform cannot show
// this (it draws its own thin frame where it is told); here an X server
// (Xvfb) and a window manager (openbox) from the distribution run for the
// whole executable, and the frames are read from the X server itself.
// Both the whole 1366×768 screen and a work area less a 40-pixel task bar
// (openbox's margins) are walked.
#include "records/ProgramForms.h"

#include "core/CoreUi.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/U_Preview.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRunner.h"
#include "tests/support/ConnectedClient.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// --- the desktop: an X server and a window manager ---------------------------------------

// The window manager's title font, set in its configuration: the program's
// own size, bold, as desktops usually draw titles.
const char* const kTitleFont = "WenQuanYi Micro Hei";
constexpr int kTitlePoints = 9;   // 12 pixels at the server's 96 dpi

std::string openboxConfig(int bottomMargin)
{
    std::string font = std::string("<name>") + kTitleFont + "</name><size>" + std::to_string(kTitlePoints)
                       + "</size><weight>bold</weight><slant>normal</slant>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
           "  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout>\n"
           "    <font place=\"ActiveWindow\">" + font + "</font>\n"
           "    <font place=\"InactiveWindow\">" + font + "</font></theme>\n"
           "  <placement><policy>Smart</policy><center>yes</center></placement>\n"
           "  <desktops><number>1</number></desktops>\n"
           "  <margins><top>0</top><bottom>" + std::to_string(bottomMargin)
           + "</bottom><left>0</left><right>0</right></margins>\n"
           "</openbox_config>\n";
}

pid_t spawn(const std::vector<std::string>& args, int keepFd = -1)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);   // goes with the test, however it ends
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd)
            close(fd);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

std::vector<uint32_t> cardinals(xcb_connection_t* c, xcb_window_t w, const char* name)
{
    std::vector<uint32_t> out;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(c, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    if (r && r->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return out;
}

struct Desktop {
    pid_t server = 0;
    pid_t wm = 0;
    std::string display;
    std::string dir;        // the window manager's configuration
    std::string why;        // why there is none
    xcb_connection_t* x = nullptr;
    xcb_window_t root = 0;

    bool up() const { return x != nullptr; }

    void start()
    {
        char tmpl[] = "/tmp/tvtest-desktop-XXXXXX";
        if (!mkdtemp(tmpl)) {
            why = "no temporary folder";
            return;
        }
        dir = tmpl;
        writeConfig(0);
        int fds[2];
        if (pipe(fds) != 0) {
            why = "no pipe";
            return;
        }
        server = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1366x768x24", "-dpi", "96",
                        "-nolisten", "tcp", "-noreset"},
                       fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char ch = 0;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n')
            number += ch;
        close(fds[0]);
        if (number.empty()) {
            why = "the X server (Xvfb) did not start";
            return;
        }
        display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
        wm = spawn({"openbox", "--config-file", dir + "/rc.xml"});
        x = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(x)) {
            xcb_disconnect(x);
            x = nullptr;
            why = "no connection to the X server";
            return;
        }
        root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
        // The window manager is there once it names itself on the root window.
        for (int i = 0; i < 500 && cardinals(x, root, "_NET_SUPPORTING_WM_CHECK").empty(); ++i)
            usleep(20000);
        if (cardinals(x, root, "_NET_SUPPORTING_WM_CHECK").empty()) {
            xcb_disconnect(x);
            x = nullptr;
            why = "the window manager (openbox) did not start";
        }
    }

    void writeConfig(int bottomMargin) const { std::ofstream(dir + "/rc.xml") << openboxConfig(bottomMargin); }

    // The work area less a task bar of this height at the bottom.
    void setTaskBar(int height) const
    {
        writeConfig(height);
        const pid_t p = spawn({"openbox", "--reconfigure"});
        int status = 0;
        waitpid(p, &status, 0);
    }

    QRect workArea() const
    {
        const std::vector<uint32_t> v = cardinals(x, root, "_NET_WORKAREA");
        return v.size() >= 4 ? QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3])) : QRect();
    }

    ~Desktop()
    {
        if (x)
            xcb_disconnect(x);
        for (pid_t p : {wm, server})
            if (p > 0) {
                kill(p, SIGTERM);
                int status = 0;
                waitpid(p, &status, 0);
            }
        if (!dir.empty()) {
            unlink((dir + "/rc.xml").c_str());
            rmdir(dir.c_str());
        }
    }
};

bool listingOnly()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0'))
        if (arg.rfind("--gtest_list_tests", 0) == 0)
            return true;
    return false;
}

// Started before the application object, which then connects to it.
Desktop& desktop()
{
    static Desktop d;
    return d;
}
const bool kStarted = [] {
    if (listingOnly()) {
        desktop().why = "listing the tests";
    } else {
        desktop().start();
    }
    if (desktop().up())
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    else
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return desktop().up();
}();

// --- frames as the X server has them ----------------------------------------------------------

struct XWindow {
    xcb_window_t id = 0;
    QRect rect;   // in the parent's coordinates
};

std::vector<XWindow> children(xcb_connection_t* c, xcb_window_t w)
{
    std::vector<XWindow> out;
    xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!t)
        return out;
    const xcb_window_t* kids = xcb_query_tree_children(t);
    for (int i = 0; i < xcb_query_tree_children_length(t); ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
        const bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        if (!mapped)
            continue;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
        if (g)
            out.push_back({kids[i], QRect(g->x, g->y, g->width, g->height)});
        free(g);
    }
    free(t);
    return out;
}

// The window manager's frame around a window: its ancestor that is a child of the root.
XWindow frameOf(const Desktop& d, QWidget* w)
{
    xcb_window_t win = xcb_window_t(w->winId());
    for (;;) {
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(d.x, xcb_query_tree(d.x, win), nullptr);
        if (!t)
            return {};
        const xcb_window_t parent = t->parent;
        free(t);
        if (parent == d.root || parent == 0)
            break;
        win = parent;
    }
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(d.x, xcb_get_geometry(d.x, win), nullptr);
    XWindow f{win, g ? QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width) : QRect()};
    free(g);
    return f;
}

// The width the window manager gives the title's text: its title bar is the
// frame's child holding the most windows (label and buttons), the label the
// widest of those as high as the text.
int titleRoom(const Desktop& d, const XWindow& frame)
{
    XWindow bar;
    size_t most = 0;
    for (const XWindow& c : children(d.x, frame.id)) {
        const size_t n = children(d.x, c.id).size();
        if (n > most) {
            most = n;
            bar = c;
        }
    }
    int room = -1;
    for (const XWindow& c : children(d.x, bar.id))
        if (c.rect.height() * 2 > bar.rect.height())
            room = std::max(room, c.rect.width());
    return room;
}

int titleWidth(const QString& title)
{
    QFont f(QString::fromLatin1(kTitleFont));
    f.setPixelSize(kTitlePoints * 96 / 72);
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(title);
}

// Events are handled until the frame has stayed where it is for a while
// (the window manager framed and placed the window, the program fitted it).
QRect settled(const Desktop& d, QWidget* w)
{
    QElapsedTimer clock;
    clock.start();
    QRect last;
    qint64 since = 0;
    while (clock.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        xcb_flush(d.x);
        const QRect now = w->isVisible() ? frameOf(d, w).rect : QRect();
        if (now != last) {
            last = now;
            since = clock.elapsed();
        } else if (now.isValid() && now.width() > w->width() && clock.elapsed() - since >= 100) {
            break;
        }
        QThread::msleep(3);
    }
    return last;
}

struct Seen {
    QString what;
    QRect frame;
    int dx = 0, dy = 0;   // frame centre less the work area's
    int room = 0;         // the title's room in the title bar
    int needs = 0;        // the title's width
};

// Where a window's frame stands and whether its title shows whole; every
// fault is a failure naming it. A window opening is centred too.
Seen look(const Desktop& d, QWidget* w, const QString& what, bool opening = true)
{
    SCOPED_TRACE(what.toStdString());
    Seen s{what, settled(d, w)};
    const QRect area = d.workArea();
    s.dx = s.frame.center().x() - area.center().x();
    s.dy = s.frame.center().y() - area.center().y();
    // (Read again should the window manager be redrawing the title bar.)
    for (int i = 0; i < 20 && (s.room = titleRoom(d, frameOf(d, w))) < 0; ++i)
        QThread::msleep(10);
    s.needs = titleWidth(w->windowTitle());
    const std::string at = QStringLiteral("frame %1,%2 %3×%4 in %5×%6")
                               .arg(s.frame.x())
                               .arg(s.frame.y())
                               .arg(s.frame.width())
                               .arg(s.frame.height())
                               .arg(area.width())
                               .arg(area.height())
                               .toStdString();
    EXPECT_TRUE(area.contains(s.frame)) << at;
    // Centred, each way the window leaves room to be.
    if (opening && s.frame.width() < area.width())
        EXPECT_LE(std::abs(s.dx), 1) << at;
    if (opening && s.frame.height() < area.height())
        EXPECT_LE(std::abs(s.dy), 1) << at;
    if (!w->windowTitle().isEmpty())
        EXPECT_GE(s.room, s.needs) << "title \"" << w->windowTitle().toStdString() << "\" cut: " << at;
    return s;
}

class WindowPlacement : public ConnectedClient {
protected:
    void SetUp() override
    {
        if (!desktop().up())
            GTEST_SKIP() << "no X server with a window manager: " << desktop().why;
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        ProgramDir = prog.path();
        tv::core::ClearFormRegistry();
        RegisterProgramForms();
    }
    void TearDown() override
    {
        if (!desktop().up())
            return;
        tv::core::ClearFormRegistry();
        ConnectedClient::TearDown();
    }

    // The work area less a task bar of this height, once the program sees it.
    void useTaskBar(int height)
    {
        desktop().setTaskBar(height);
        QElapsedTimer clock;
        clock.start();
        while (QGuiApplication::primaryScreen()->availableGeometry().height() != 768 - height
               && clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1366, 768 - height));
        ASSERT_EQ(desktop().workArea(), QRect(0, 0, 1366, 768 - height));
    }

    // Every registered form opened as the operator opens it: the dispatcher
    // for a function (centred first), the main window's buttons for a named
    // form (shown as it is) and other forms (centred first); then message
    // boxes and the print preview brought back from maximised.
    std::vector<Seen> walk()
    {
        std::vector<Seen> seen;
        QString opened;
        const tv::ui::FormRunner::Hook saved = tv::ui::FormRunner::hook();
        tv::ui::FormRunner::setHook([&](QDialog* d) {
            seen.push_back(look(desktop(), d, opened));
            // A window opened maximised, brought back by the operator.
            if (d->isMaximized()) {
                d->showNormal();
                seen.push_back(look(desktop(), d, opened + QStringLiteral(" (restored)"), false));
            }
            d->reject();
        });
        for (int code : tv::core::RegisteredFunctionCodes()) {
            opened = QStringLiteral("function %1").arg(code);
            PrevFunctionCode = FunctionCode;
            FunctionCode = code;
            tv::core::ShowFunctionForm(tv::core::FunctionForm(code), QStringLiteral("功能%1").arg(code));
            dialogs.clear();
        }
        for (const QString& name : tv::core::RegisteredFormNames()) {
            opened = name + QStringLiteral(" (main window)");
            const tv::core::FormFactory make = tv::core::NamedForm(name);
            QPointer<QWidget> w(make());
            tv::core::ShowOwnedModal(w);
            delete w.data();
            opened = name;
            tv::core::ShowFunctionForm(make, QString());
            dialogs.clear();
        }
        {
            opened = QStringLiteral("TFrmPreView");
            TFrmPreView preview(nullptr);
            preview.ShowModal();
        }
        tv::ui::FormRunner::setHook(saved);

        // The program's own message boxes, short and long.
        tv::ui::DialogHandler* handler = tv::ui::Dialogs::handler();
        tv::ui::Dialogs::setHandler(nullptr);
        const struct {
            QString text, caption;
        } boxes[] = {
            {QStringLiteral("保存成功！"), tv::ui::Dialogs::infoCaption()},
            {QStringLiteral("确定删除吗？"), QStringLiteral("确认")},
            {QStringLiteral("当前帐套的数据已经整理完毕，共处理了一千二百条记录，请重新登录系统后再继续操作。"),
             tv::ui::Dialogs::infoCaption()},
        };
        for (const auto& b : boxes) {
            opened = QStringLiteral("message box ") + b.caption + QStringLiteral(": ") + b.text;
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QElapsedTimer clock;
                clock.start();
                while (!box && clock.elapsed() < 3000) {
                    QApplication::processEvents(QEventLoop::AllEvents, 5);
                    box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                }
                if (!box) {
                    ADD_FAILURE() << "no box for " << opened.toStdString();
                    return;
                }
                seen.push_back(look(desktop(), box, opened));
                box->done(QMessageBox::Ok);
            });
            tv::ui::Dialogs::show(b.text, b.caption, tv::ui::MessageKind::Information);
        }
        tv::ui::Dialogs::setHandler(handler);
        return seen;
    }
};

void print(const std::vector<Seen>& seen, const QRect& area)
{
    std::printf("work area %d×%d: frame (left,top size) and its centre less the area's\n", area.width(),
                area.height());
    for (const Seen& s : seen)
        std::printf("  %-40s %5d,%-5d %4d×%-4d  dx %4d dy %4d  title %d/%d\n", qPrintable(s.what), s.frame.x(),
                    s.frame.y(), s.frame.width(), s.frame.height(), s.dx, s.dy, s.needs, s.room);
}

TEST_F(WindowPlacement, EveryWindowOpensCentredWholeWithItsTitleReadable)
{
    for (int taskBar : {0, 40}) {
        SCOPED_TRACE(QStringLiteral("task bar %1").arg(taskBar).toStdString());
        useTaskBar(taskBar);
        if (HasFatalFailure())
            return;
        const std::vector<Seen> seen = walk();
        if (qEnvironmentVariableIsSet("TVTEST_PRINT_PLACES"))
            print(seen, desktop().workArea());
        EXPECT_GT(seen.size(), 100u);
    }
    desktop().setTaskBar(0);
}

} // namespace
