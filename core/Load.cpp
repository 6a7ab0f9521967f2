/*
 * Runs the login dialog: it recalls the last phone number from kmz.ini, takes phone and password,
 * and lets the dialog close only when the whole login has gone through or the program is ending.
 * Every way out (确定, 取消, Esc, the window box) ends in done, which runs FormCloseQuery once. That
 * query checks the password on the account server, connects to the data server, logs the operator
 * in, fills the status bar, and then checks the version and fetches the notice. LoginCancelled
 * chooses between ending the program and trying the login.
 */
#include "Load.h"

#include "CoreUi.h"
#include "DataModule.h"
#include "FormRegistry.h"
#include "Session.h"

#include "classlib/csAllClass.h"
#include "classlib/csFileBase.h"
#include "classlib/csFormBase.h"
#include "platform/system/Clock.h"
#include "platform/system/Desktop.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRunner.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

namespace {
const QString kStorageSection = QStringLiteral("LoadForm");
const QString kStorageKey = QStringLiteral("RzEdit1.Text");

QString exceptionText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}
} // namespace

TLoadForm::TLoadForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LoadForm"));
    setWindowTitle(QStringLiteral("系统登陆"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(350, 181);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(4);
    Image1 = new QLabel(QStringLiteral("Tenvoro物业租赁系统"), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(350, 117);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setStyleSheet(QStringLiteral("background:#2f6fb0;color:white;font-size:20px;"));
    column->addWidget(Image1);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(12, 0, 12, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    Label5 = new QLabel(QStringLiteral("手机号："), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setFixedWidth(146);
    Label6 = new QLabel(QStringLiteral("密  码："), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzEdit2->setFixedWidth(146);
    RzEdit2->setEchoMode(QLineEdit::Password);
    btnLogin = new QPushButton(QStringLiteral("确定"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setDefault(true);
    btnLogin->setAutoDefault(true);
    btnClose = new QPushButton(QStringLiteral("取消"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    grid->addWidget(Label5, 0, 0);
    grid->addWidget(RzEdit1, 0, 1);
    grid->addWidget(btnLogin, 0, 2);
    grid->addWidget(Label6, 1, 0);
    grid->addWidget(RzEdit2, 1, 1);
    grid->addWidget(btnClose, 1, 2);
    column->addLayout(grid);

    // The tab order runs password, 确定, 取消, phone, and focus starts in the password box because the
    // phone number usually comes back from the last login.
    setTabOrder(RzEdit2, btnLogin);
    setTabOrder(btnLogin, btnClose);
    setTabOrder(btnClose, RzEdit1);
    RzEdit2->setFocus();

    // accept() reaches done, where the login is actually checked; a refused login keeps the dialog
    // open with what was typed.
    connect(btnLogin, &QPushButton::clicked, this, [this] {
        btnLoginClick();
        accept();
    });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        btnCloseClick();
        reject();
    });
    FormCreate();
}

QString TLoadForm::storageFile() const
{
    return ProgramDir + QStringLiteral("kmz.ini");
}

void TLoadForm::FormCreate()
{
    // The phone number of the last login comes back.
    RzEdit1->setText(GetAllClass()->FilePart->ReadIniString(storageFile(), kStorageSection, kStorageKey));
}

void TLoadForm::SaveStorage()
{
    GetAllClass()->FilePart->WriteIniString(storageFile(), kStorageSection, kStorageKey, RzEdit1->text());
}

void TLoadForm::btnLoginClick()
{
    // With an empty phone number LoginCancelled is set, so the accept that follows takes
    // FormCloseQuery's cancelled branch: the end is requested and the dialog closes.
    OperatorCode = QStringLiteral("system");
    if (RzEdit1->text().trimmed().isEmpty()) {
        tv::core::Info(QStringLiteral("请输入手机号！"));
        LoginCancelled = true;
        return;
    }
    SetAccountName(RzEdit1->text());
    LoginPhone = RzEdit1->text();
    LoginPassword = RzEdit2->text();
    LoginCancelled = false;
}

void TLoadForm::btnCloseClick()
{
    LoginCancelled = true;
}

void TLoadForm::reject()
{
    // Esc and an end request reach here without the 取消 button.
    LoginCancelled = true;
    done(QDialog::Rejected);
}

void TLoadForm::closeEvent(QCloseEvent* event)
{
    // The close event is ignored so that closing goes through reject and done like every other way
    // out, and cannot bypass the close query.
    event->ignore();
    reject();
}

void TLoadForm::done(int result)
{
    // A done reached while FormCloseQuery is still running, for example from inside one of its
    // message boxes, is ignored; the outer call decides whether the dialog closes.
    if (inRoad_)
        return; // the road is still running; it decides
    bool canClose = true;
    inRoad_ = true;
    FormCloseQuery(canClose);
    inRoad_ = false;
    // A client that is ending lets its dialog go.
    if (!canClose && !tv::core::EndRequested())
        return;
    // The phone number is stored at every close that goes through, a cancelled one included, so
    // the next start offers it again.
    SaveStorage();
    QDialog::done(result);
}

void TLoadForm::FormCloseQuery(bool& CanClose)
{
    // Cancelled: the program is asked to end and CanClose stays true, so the dialog closes.
    if (LoginCancelled) {
        tv::core::RequestEnd();
        return;
    }
    // Refused unless a later step sets it true; each failure below returns with the dialog left
    // open for another try.
    CanClose = false;

    // The password is checked on the account server before anything of the
    // account is read or written.
    int port = 0;
    try {
        port = ServerPortNumber();
    } catch (const std::exception& e) {
        tv::ui::Dialogs::error(exceptionText(e));
        return;
    }
    QString accepted;
    try {
        ConnectAccountServer(port);
        accepted = DM->CallAccount(QStringLiteral("Fuses"), {LoginPhone, LoginPassword}).toText();
    } catch (const std::exception&) {
        tv::core::Info(QStringLiteral("网络不通，请检查网络！"));
        LoginCancelled = true;
        tv::core::RequestEnd();
        CanClose = true;
        return;
    }
    // The account server answers with an empty text when the phone number and password do not
    // match.
    if (accepted.isEmpty()) {
        tv::core::Info(QStringLiteral("手机号或密码错误！"));
        return;
    }

    // Data server, the account's parameters and lookups.
    bool connected = false;
    try {
        connected = ConnectDataServer(IpSetting);
    } catch (const std::exception& e) {
        tv::ui::Dialogs::error(exceptionText(e)); // a port that is not a number
        return;
    }
    if (!connected) {
        tv::core::Info(QStringLiteral("连接不上数据库！"));
        return;
    }
    // ConnectDataServer may have requested the end; no operator login is attempted then.
    if (tv::core::EndRequested())
        return; // the account's database does not exist

    try {
        OperatorLogin(QStringLiteral("system"), QString(), ZtName);
    } catch (const std::exception& e) {
        tv::ui::Dialogs::error(exceptionText(e));
        return;
    }
    OperatorCode = QStringLiteral("system");

    if (const tv::core::MainWindowHooks* main = tv::core::MainWindow()) {
        main->setPanelText(0, QStringLiteral("当前窗体：主窗体"));
        main->setPanelText(1, QStringLiteral("操作员：") + OperatorCode);
        main->setPanelText(2, QStringLiteral("登录日期：")
                                  + tv::system::Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        main->setPanelText(3, QStringLiteral("登录帐套：") + ZtName);
    }
    CanClose = true;

    // DashboardLoaded limits the counter refresh to once per run; without a main window a null
    // page is passed and the refresh creates it.
    if (!DashboardLoaded) {
        const auto& hooks = tv::core::HomePage();
        // Without an operator row the page does not exist yet: the first refresh creates it.
        if (hooks.refreshCounts)
            hooks.refreshCounts(tv::core::MainWindow() ? tv::core::MainWindow()->homePage() : nullptr);
        DashboardLoaded = true;
    }

    // CanClose is already true here, so a version mismatch or a network failure in this step still
    // closes the dialog, but with the end requested.
    try {
        const QString version = DM->CallAccount(QStringLiteral("FOnSj"), {QString()}).toText();
        if (version != Version()) {
            tv::core::Info(QStringLiteral("已发布新版本，请进行产品免费升级！"));
            StartUpdater();
            tv::core::RequestEnd();
            return;
        }
        const QString notice = DM->CallAccount(QStringLiteral("Fmemo"), {LoginPhone, QString()}).toText();
        if (const tv::core::MainWindowHooks* main = tv::core::MainWindow())
            main->setNotice(notice);
    } catch (const std::exception&) {
        tv::core::Info(QStringLiteral("网络不通，请检查网络！"));
        LoginCancelled = true;
        tv::core::RequestEnd();
    }
}

QString UpdaterFileName()
{
    return QStringLiteral("relayup");
}

void StartUpdater()
{
    const QString path = ProgramDir + UpdaterFileName();
    QString error;
    // A missing file and a start that fails both show the same message naming the path; the error
    // text itself is not used.
    if (!QFileInfo(path).isFile() || !tv::system::Desktop::start(path, {}, &error))
        tv::core::Info(QStringLiteral("无法启动升级程序，缺少文件：") + path);
}

void RunLoginDialog()
{
    GetAllClass()->FormBasePart->ShowFormModal<TLoadForm>();
}
