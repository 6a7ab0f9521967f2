/*
 * Builds and runs the password dialog: one page, its tab bar hidden, holds the operator code, the
 * old password and the new password typed twice, with 确定 and 退出 below. FormShow and 确定 act only
 * while the session's FunctionCode is 40. On show the operator code is filled in. 确定 compares the
 * two new entries, calls ChangeOperatorPassword and reports its result. The destructor copies
 * PrevFunctionCode back into FunctionCode.
 */
#include "core/uSmallForm.h"

#include "core/DataModule_Password.h"
#include "core/Session.h"

#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The function code this dialog serves; FormShow and btnOkClick return at once under any other
// code.
constexpr int kChangePassword = 40;
}

// CustomizeWindowHint with WindowTitleHint gives a title bar without the usual window buttons, and
// the fixed-size hint keeps the frame from resizing.
TfrmSmallForm::TfrmSmallForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmSmallForm"));

    auto* column = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // With a single page the tab bar is hidden, so the tab widget only frames the fields.
    PageControl1->tabBar()->hide();
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(TabSheet1, QStringLiteral("更改密码"));
    column->addWidget(PageControl1);

    auto* grid = new QGridLayout(TabSheet1);
    // Adds a labelled line edit in the given grid row; secret ones echo as password characters,
    // and each gets this dialog as event filter for the Enter rule below.
    auto edit = [&](const char* name, const char* label, int row, bool secret) {
        auto* e = new QLineEdit(TabSheet1);
        e->setObjectName(QString::fromLatin1(name));
        if (secret)
            e->setEchoMode(QLineEdit::Password);
        grid->addWidget(new QLabel(QString::fromUtf8(label), TabSheet1), row, 0, Qt::AlignRight);
        grid->addWidget(e, row, 1);
        e->installEventFilter(this);
        return e;
    };
    opr = edit("opr", "操作员：", 0, false);
    oldPwd = edit("oldPwd", "旧密码：", 1, true);
    pwd = edit("pwd", "新密码：", 2, true);
    pwd1 = edit("pwd1", "确认密码：", 3, true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Enter outside the line edits presses 确定; 退出 is kept from becoming the default button when it
    // has the focus.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("退出"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    // 退出 rejects the dialog, as Escape does, without calling anything.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog takes its layout's size hint and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmSmallForm::~TfrmSmallForm()
{
    // Gives the session back the function code that was active before this dialog.
    FunctionCode = PrevFunctionCode;
}

void TfrmSmallForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // FormShow runs after the base class on every show, not only the first.
    FormShow();
}

bool TfrmSmallForm::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in a field moves on; it does not press 确定 (which with both new
    // fields still empty would store the empty password).
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The cast limits the rule to line edits; returning true keeps the key from reaching the
        // edit and the default button.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QLineEdit*>(watched)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSmallForm::FormShow()
{
    if (FunctionCode != kChangePassword)
        return;
    PageControl1->setCurrentWidget(TabSheet1);
    // The operator code starts as the logged-in operator's; the field stays editable.
    opr->setText(OperatorCode);
}

void TfrmSmallForm::btnOkClick()
{
    if (FunctionCode != kChangePassword)
        return;
    // Both new entries are trimmed before comparing, so "abc " and "abc" match and the trimmed
    // text is what is passed on.
    const QString newPassword = pwd->text().trimmed();
    if (newPassword != pwd1->text().trimmed()) {
        tv::ui::Dialogs::info(QStringLiteral("新密码和确认密码不一致！"));
        return;
    }
    // Starts non-zero, so only a 0 returned by the call counts as success.
    int result = 1;
    try {
        result = ChangeOperatorPassword(opr->text().trimmed(), newPassword, oldPwd->text().trimmed());
    } catch (const std::exception& e) {
        tv::ui::Dialogs::error(QString::fromUtf8(e.what()));
        return;
    }
    // Any non-zero result is reported with the same wrong-password message.
    if (result != 0) {
        tv::ui::Dialogs::info(QStringLiteral("密码错误，请重新输入！"));
        return;
    }
    tv::ui::Dialogs::info(QStringLiteral("密码修改成功！"));
    // After success the password fields are cleared; the operator code stays and the dialog stays
    // open.
    oldPwd->clear();
    pwd->clear();
    pwd1->clear();
}
