/*
 * Keeps the form and hook registrations in function-local statics, each built at its first use, so
 * any call in any order finds them ready. A lookup of a code or name never registered returns an
 * empty FormFactory (QHash::value's default), and the caller must test it before calling.
 * Registering a key twice keeps only the later factory. ClearFormRegistry empties the tables and
 * resets the home page, region loader and SMS window, but leaves the main window hooks as they
 * are.
 */
#include "FormRegistry.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <algorithm>

namespace tv::core {
namespace {
QHash<int, FormFactory>& functionForms()
{
    static QHash<int, FormFactory> forms;
    return forms;
}
QHash<QString, FormFactory>& namedForms()
{
    static QHash<QString, FormFactory> forms;
    return forms;
}
HomePageHooks& homePage()
{
    static HomePageHooks hooks;
    return hooks;
}
const MainWindowHooks*& mainWindow()
{
    static const MainWindowHooks* hooks = nullptr;
    return hooks;
}
RegionLoader& regionLoader()
{
    static RegionLoader loader;
    return loader;
}
// A QPointer, so SmsMenu gives null once the window has been deleted and no stale pointer is
// handed out.
QPointer<QDialog>& smsMenu()
{
    static QPointer<QDialog> window;
    return window;
}
} // namespace

void SetSmsMenu(QDialog* window)
{
    smsMenu() = window;
}

QDialog* SmsMenu()
{
    return smsMenu().data();
}

void SetRegionCodeLoader(RegionLoader loader)
{
    regionLoader() = std::move(loader);
}

const RegionLoader& RegionCodeLoader()
{
    return regionLoader();
}

void RegisterFunctionForm(int functionCode, FormFactory factory)
{
    functionForms().insert(functionCode, std::move(factory));
}

FormFactory FunctionForm(int functionCode)
{
    return functionForms().value(functionCode);
}

// QHash keys come in no fixed order; sorting gives the ascending order the checks over every form
// rely on.
QList<int> RegisteredFunctionCodes()
{
    QList<int> codes = functionForms().keys();
    std::sort(codes.begin(), codes.end());
    return codes;
}

QStringList RegisteredFormNames()
{
    QStringList names = namedForms().keys();
    names.sort();
    return names;
}

void RegisterNamedForm(const QString& className, FormFactory factory)
{
    namedForms().insert(className, std::move(factory));
}

FormFactory NamedForm(const QString& className)
{
    return namedForms().value(className);
}

void SetHomePageHooks(HomePageHooks hooks)
{
    homePage() = std::move(hooks);
}

const HomePageHooks& HomePage()
{
    return homePage();
}

void SetMainWindow(const MainWindowHooks* hooks)
{
    mainWindow() = hooks;
}

const MainWindowHooks* MainWindow()
{
    return mainWindow();
}

void ClearFormRegistry()
{
    functionForms().clear();
    namedForms().clear();
    homePage() = HomePageHooks{};
    regionLoader() = RegionLoader{};
    smsMenu() = nullptr;
}

} // namespace tv::core
