#pragma once
// Where the forms of the later subsystems plug into the main window. The
// program's entry (or a test) fills the registry by explicit calls; nothing
// registers itself, since every library is static.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;
class TfrmMain;

namespace tv::core {

// Creates a form without owner; the caller shows it and releases it.
using FormFactory = std::function<QWidget*()>;

// The form the dispatcher opens for a function code. A code without a form
// shows the dispatcher's not-available message.
void RegisterFunctionForm(int functionCode, FormFactory factory);
FormFactory FunctionForm(int functionCode);

// Forms the main window's tool buttons and menu items open, by class name
// ("Tfrmkzt2", "TfrmStat_mx_tj", ...).
void RegisterNamedForm(const QString& className, FormFactory factory);
FormFactory NamedForm(const QString& className);

// What is registered, in order (a check over every form).
QList<int> RegisteredFunctionCodes();
QStringList RegisteredFormNames();

// The home page and what the login and the main window ask of it.
struct HomePageHooks {
    // Creates the home page; the core shows it maximised in the MDI area.
    std::function<QWidget*(TfrmMain*)> create;
    // Fills the counters once per run and switches on the reconnect timer.
    std::function<void(QWidget*)> refreshCounts;
    // Rebuilds the data-server connection (reconnect timer).
    std::function<void(QWidget*)> reconnectDataServer;
};
void SetHomePageHooks(HomePageHooks hooks);
const HomePageHooks& HomePage();

// What the login and the dispatcher set on the main window. The main window
// hands these over when it is created and takes them back when it goes, so the
// core below it never reaches up into the window; without one (tests of the
// data layer) there is nothing to set.
struct MainWindowHooks {
    TfrmMain* window = nullptr;                                      // handed to the home page's creation
    QWidget* widget = nullptr;                                       // the same, as the parent of windows that go with it
    std::function<void(int panel, const QString& text)> setPanelText; // status bar panels 0..3
    std::function<void(const QString& text)> setNotice;              // the notice line
    std::function<void(const QString& name, bool visible)> showToolButton;
    std::function<void(const QString& name, bool enabled)> enableAction;
    std::function<QWidget*()> homePage;                              // null until the login created it
    std::function<void(QWidget* page)> addHomePage;                  // maximised in the MDI area
    std::function<void()> raiseHomePage;
    std::function<void()> closeAll;                                  // every MDI child, then the window
};
void SetMainWindow(const MainWindowHooks* hooks);
// The main window's hooks, or null when there is no main window.
const MainWindowHooks* MainWindow();

// Loads the region table after the login (the ID-number services).
using RegionLoader = std::function<void(const QString& path)>;
void SetRegionCodeLoader(RegionLoader loader);
const RegionLoader& RegionCodeLoader();

// The SMS platform window the program creates once at start-up; the home
// page's button 短信平台 shows it. Null until set (or after it was deleted).
void SetSmsMenu(QDialog* window);
QDialog* SmsMenu();

// Forgets every registration (tests).
void ClearFormRegistry();

} // namespace tv::core
