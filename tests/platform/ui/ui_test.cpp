#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRunner.h"
#include "tests/support/ModalForms.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDate>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tv::ui;

TEST(DialogsTest, EachBoxIsRecordedWithCaptionAndKind)
{
    tvtest::ScriptedDialogs dlg;
    dlg.no().yes();
    Dialogs::info(QStringLiteral("保存成功！"));
    EXPECT_FALSE(Dialogs::yesNo(QStringLiteral("确定删除吗？")));
    EXPECT_TRUE(Dialogs::yesNo(QStringLiteral("再问一次？"), QStringLiteral("警告")));
    Dialogs::plain(QStringLiteral("没有导出权力！"));
    Dialogs::warning("w");
    EXPECT_EQ(Dialogs::show("c", "cap", MessageKind::Question, Button::Yes | Button::No | Button::Cancel,
                            Button::Cancel),
              Button::Cancel); // nothing queued: the default button
    ASSERT_EQ(dlg.count(), 6);
    const auto& m = dlg.messages();
    EXPECT_EQ(m[0].caption, QStringLiteral("提示信息"));
    EXPECT_EQ(m[0].kind, MessageKind::Information);
    EXPECT_EQ(m[1].kind, MessageKind::Question);
    EXPECT_EQ(m[1].answer, Button::No);
    EXPECT_EQ(m[2].caption, QStringLiteral("警告"));
    EXPECT_EQ(m[3].caption, QStringLiteral("Tenvoro物业租赁系统"));
    EXPECT_EQ(m[3].kind, MessageKind::Plain);
    EXPECT_EQ(m[4].kind, MessageKind::Warning);
    EXPECT_EQ(dlg.unscripted(), 1);
    EXPECT_EQ(dlg.pendingAnswers(), 0);
}

TEST(DialogsTest, InputBoxes)
{
    tvtest::ScriptedDialogs dlg;
    dlg.inputText("abc").inputText(QString());
    QString v = "def";
    EXPECT_TRUE(Dialogs::input("cap", "prompt", v));
    EXPECT_EQ(v, "abc");
    EXPECT_FALSE(Dialogs::input("cap", "prompt", v));
    EXPECT_EQ(v, "abc");
}

TEST(DialogsTest, RealBoxesShowTheirTextAndAnswer)
{
    Dialogs::setHandler(nullptr);
    QString seen;
    QTimer::singleShot(50, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                seen = box->windowTitle() + "|" + box->text();
                box->button(QMessageBox::No)->click();
            }
    });
    const bool yes = Dialogs::yesNo(QStringLiteral("确定删除吗？"));
    tvtest::ScriptedDialogs restore; // puts the harness's fallback back when it ends
    Dialogs::setHandler(nullptr);
    EXPECT_FALSE(yes);
    EXPECT_EQ(seen, QStringLiteral("提示信息|确定删除吗？"));
}

namespace {
QDialog* makeForm()
{
    auto* d = new QDialog;
    d->setObjectName("frmTest");
    auto* l = new QVBoxLayout(d);
    auto* e = new QLineEdit(d);
    e->setObjectName("Edit1");
    auto* ok = new QPushButton("ok", d);
    ok->setObjectName("btnOk");
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    l->addWidget(e);
    l->addWidget(ok);
    return d;
}
} // namespace

TEST(FormRunnerTest, HandlersActOnTheShownFormInTurn)
{
    tvtest::ModalForms forms;
    bool visibleInHandler = false;
    forms.expect([&](QDialog* d) {
        visibleInHandler = d->isVisible();
        tvtest::child<QLineEdit>(d, "Edit1")->setText("typed");
        // A nested form opened from this one gets the next handler.
        std::unique_ptr<QDialog> inner(makeForm());
        EXPECT_EQ(FormRunner::exec(inner.get()), QDialog::Rejected);
        tvtest::child<QPushButton>(d, "btnOk")->click();
    });
    forms.rejectNext();
    std::unique_ptr<QDialog> outer(makeForm());
    EXPECT_EQ(FormRunner::exec(outer.get()), QDialog::Accepted);
    EXPECT_TRUE(visibleInHandler);
    EXPECT_EQ(outer->findChild<QLineEdit*>("Edit1")->text(), "typed");
    EXPECT_EQ(forms.shown().size(), 2);
    EXPECT_EQ(forms.unexpected(), 0);
    EXPECT_TRUE(FormRunner::openForms().isEmpty());

    std::unique_ptr<QDialog> extra(makeForm());
    EXPECT_EQ(FormRunner::exec(extra.get()), QDialog::Rejected);
    EXPECT_EQ(forms.unexpected(), 1);
}

TEST(FormRunnerTest, AFormThatDeletesItselfOnCloseIsForgottenSafely)
{
    tvtest::ModalForms forms;
    forms.rejectNext();
    QPointer<QDialog> form(makeForm());
    form->setAttribute(Qt::WA_DeleteOnClose);
    EXPECT_EQ(FormRunner::exec(form.data()), QDialog::Rejected);
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(FormRunner::openForms().isEmpty());
}

TEST(Lifecycle, EndRequestClosesFormsButLetsMessagesShow)
{
    tvtest::ModalForms forms;
    tvtest::ScriptedDialogs dlg;
    bool stillOpenAfterRequest = false;
    forms.expect([&](QDialog* d) {
        AppLifecycle::requestEnd();
        Dialogs::info(QStringLiteral("连接不上数据库！")); // still shows
        stillOpenAfterRequest = d->isVisible();
        // The handler leaves the form open: the end request closes it.
    });
    std::unique_ptr<QDialog> form(makeForm());
    EXPECT_EQ(FormRunner::exec(form.get()), QDialog::Rejected);
    EXPECT_TRUE(stillOpenAfterRequest);
    EXPECT_TRUE(AppLifecycle::endRequested());
    EXPECT_EQ(dlg.texts(), QStringList{QStringLiteral("连接不上数据库！")});

    // After the request no form is shown and the main loop does not start.
    std::unique_ptr<QDialog> later(makeForm());
    EXPECT_EQ(FormRunner::exec(later.get()), QDialog::Rejected);
    EXPECT_EQ(forms.shown().size(), 1);
    EXPECT_EQ(AppLifecycle::exec(), 0);
    AppLifecycle::reset();
    EXPECT_FALSE(AppLifecycle::endRequested());
}

TEST(Lifecycle, TheMainLoopEndsAtItsNextTurn)
{
    QTimer::singleShot(0, [] { AppLifecycle::requestEnd(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    EXPECT_EQ(AppLifecycle::exec(), 0);
}

// Qt's own dialogs and the date pop-up speak Chinese whatever the system's language.
TEST(Translations, StandardDialogsAndDatesAreChinese)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(UseChineseTranslations());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QLocale().toString(QDate(2027, 2, 3), QStringLiteral("MMMM")), QStringLiteral("二月"));
    EXPECT_EQ(QLocale().dayName(1), QStringLiteral("星期一"));
    QLocale::setDefault(before);
}

namespace {
// A form with a caption over a table of `columns` columns of 100 pixels.
struct TableForm {
    QDialog form;
    QStandardItemModel model;
    QTableView* table = new QTableView(&form);
    explicit TableForm(int columns)
    {
        auto* l = new QVBoxLayout(&form);
        l->addWidget(new QLabel(QStringLiteral("选择打印"), &form));
        l->addWidget(table);
        model.setColumnCount(columns);
        model.setRowCount(50);
        table->setModel(&model);
        for (int c = 0; c < columns; ++c)
            table->setColumnWidth(c, 100);
    }
    int columnsWidth() const { return table->horizontalHeader()->length(); }
};
} // namespace

// Forms open wide enough for all their table's columns and high enough for a
// few rows, at least at the size they gave themselves, never beyond the screen.
TEST(FormRunnerTest, OpeningSizeShowsEveryColumnWithinTheScreen)
{
    const QSize screen(1366, 728);
    {
        TableForm f(9);
        const QSize size = FormRunner::openingSize(&f.form, screen);
        f.form.resize(size);
        f.form.show();
        QApplication::processEvents();
        EXPECT_GE(f.table->viewport()->width(), f.columnsWidth());
        EXPECT_GE(f.table->viewport()->height(), 3 * f.table->verticalHeader()->defaultSectionSize());
        EXPECT_LT(size.width(), screen.width());
    }
    {
        TableForm f(2);
        f.form.resize(760, 600);   // the size the form gives itself stays
        EXPECT_EQ(FormRunner::openingSize(&f.form, screen), QSize(760, 600));
    }
    {
        TableForm f(30);   // wider than any screen: as wide as this one
        EXPECT_EQ(FormRunner::openingSize(&f.form, screen).width(), screen.width());
    }
    {
        // exec() opens a form at that size (it used to shrink to its size hint).
        TableForm f(6);
        f.form.resize(300, 300);
        QSize shown;
        const FormRunner::Hook old = FormRunner::hook();
        FormRunner::setHook([&](QDialog* d) {
            shown = d->size();
            d->reject();
        });
        FormRunner::exec(&f.form);
        FormRunner::setHook(old);
        EXPECT_GT(shown.width(), 6 * 100);
    }
    {
        // Columns that widen to their rows when the form first shows: the
        // window grows with them (within the screen).
        TableForm f(3);
        struct Widen : QObject {
            QTableView* table;
            explicit Widen(QTableView* t) : table(t) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Show)
                    for (int c = 0; c < 3; ++c)
                        table->setColumnWidth(c, 200);
                return false;
            }
        } widen(f.table);
        f.form.installEventFilter(&widen);
        int room = 0;
        const FormRunner::Hook old = FormRunner::hook();
        FormRunner::setHook([&](QDialog* d) {
            room = f.table->viewport()->width();
            d->reject();
        });
        FormRunner::exec(&f.form);
        FormRunner::setHook(old);
        EXPECT_GE(room, f.columnsWidth());
        EXPECT_EQ(f.columnsWidth(), 600);
    }
}

// A window's position is its frame's corner, known yet or not: move() asks
// the window manager to put the frame there. A form placed before it is
// shown lies, with a usual title bar and borders, centred in the work area;
// one as high as the screen allows under that frame has its frame's top at
// the work area's top and its bottom on the screen; one larger than the
// screen shows its top left corner (title bar and window box).
TEST(FormRunnerTest, AFormNotYetShownIsCentredWithItsFrameInsideTheWorkArea)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize usualFrame(8, 32);
    struct Case {
        const char* name;
        QSize size;
    };
    const Case cases[] = {
        {"small", QSize(300, 200)},
        {"as high as the screen allows", QSize(400, area.height() - usualFrame.height())},
        {"larger than the screen", QSize(area.width() + 50, area.height() + 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog form;
        form.setFixedSize(c.size);
        FormRunner::centre(&form);
        ASSERT_FALSE(form.isVisible());
        const QRect frame(form.pos(), form.size() + usualFrame);
        if (frame.width() <= area.width() && frame.height() <= area.height()) {
            EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y();
            EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1);
            EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1);
        } else {
            EXPECT_EQ(frame.topLeft(), area.topLeft());
        }
    }
}

// A window created before it is shown (its native window made, as a form
// that asked for its window id) is placed by its own area under X11: the
// title bar would go above the point asked for. Its own area goes below the
// frame assumed, so the frame still lies inside the work area, centred; asked
// again, the place stays.
TEST(FormRunnerTest, AFormCreatedButNotShownIsPlacedByItsOwnAreaBelowTheFrame)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize usualFrame(8, 32);
    QDialog form;
    form.setFixedSize(300, 200);
    form.winId();
    ASSERT_TRUE(form.testAttribute(Qt::WA_WState_Created));
    FormRunner::centre(&form);
    const QPoint placed = form.pos();
    const QRect frame(placed - QPoint(usualFrame.width() / 2, usualFrame.height() - usualFrame.width() / 2),
                      form.size() + usualFrame);
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y();
    EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1);
    FormRunner::centre(&form);
    EXPECT_EQ(form.pos(), placed);
}

// A window whose frame, once the desktop has drawn it, would stand past the
// work area's edge (its size or place was reckoned with a frame assumed) is
// fitted inside when it first shows.
TEST(FormRunnerTest, AFormIsFittedInsideOnceItsFrameIsDrawn)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog form;
    form.resize(300, 200);
    form.move(area.right() - 100, area.bottom() - 100);
    QRect shown;
    const FormRunner::Hook old = FormRunner::hook();
    FormRunner::setHook([&](QDialog* d) {
        QApplication::processEvents();
        shown = d->frameGeometry();
        d->reject();
    });
    FormRunner::exec(&form);
    FormRunner::setHook(old);
    EXPECT_TRUE(area.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "×" << shown.height();
}

// A short message box is as wide as its caption needs beside a usual title
// bar's window icon and buttons: the desktop shows "提示信息" whole, not "提…息".
TEST(DialogsTest, AShortBoxShowsItsCaptionWhole)
{
    Dialogs::setHandler(nullptr);
    int width = 0;
    QString title;
    QTimer::singleShot(50, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                width = box->frameGeometry().width();
                title = box->windowTitle();
                box->button(QMessageBox::Ok)->click();
            }
    });
    Dialogs::info(QStringLiteral("好"));
    tvtest::ScriptedDialogs restore;
    Dialogs::setHandler(nullptr);
    ASSERT_EQ(title, QStringLiteral("提示信息"));
    // A usual title bar: the window icon and three buttons, each about as
    // wide as the bar is high (24..32 px), and a little room at its ends.
    const QFontMetrics caption(QApplication::font("QMdiSubWindowTitleBar"));
    EXPECT_GE(width, caption.horizontalAdvance(title) + 4 * 32);
}
