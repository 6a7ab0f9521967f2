#include "ctr_form.h"

#include "CoreUi.h"
#include "FormRegistry.h"
#include "Session.h"
#include "cs_Namechange.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

namespace {
const QString kNoFunction = QStringLiteral("没有该功能，请于供应商联系！");
const QString kMainWindowPanel = QStringLiteral("当前窗体：主窗体");
}

Tclass_ctr_form* CtrForm()
{
    static Tclass_ctr_form* instance = new Tclass_ctr_form;
    return instance;
}

void Tclass_ctr_form::BindMainActions(const std::vector<QAction*>& actions)
{
    for (QAction* a : actions)
        connect(a, &QAction::triggered, this, [this, a] { ActionExecute(a); });
}

void Tclass_ctr_form::ActionExecute(QAction* sender)
{
    const QString name = sender ? sender->objectName() : QString();
    PrevFunctionCode = FunctionCode;
    FunctionCode = GetNameChange()->ActionCode(name);

    tv::core::FormFactory factory;
    if (FunctionCode != 41 && FunctionCode != 68 && FunctionCode != 0) {
        factory = tv::core::FunctionForm(FunctionCode);
        if (!factory)
            FunctionCode = 0; // the function's form is not part of this build
    }
    if (FunctionCode == 0) {
        tv::core::Info(kNoFunction);
        return;
    }

    FunctionTitle.clear();
    GetNameChange()->ActionCaption(name, FunctionTitle);
    const tv::core::MainWindowHooks* main = tv::core::MainWindow();
    if (main)
        main->setPanelText(0, QStringLiteral("当前窗体：") + FunctionTitle);

    switch (FunctionCode) {
    case 41:
        if (main)
            main->closeAll();
        break;
    case 68:
        // Only a home page the login created is brought up.
        if (main)
            main->raiseHomePage();
        break;
    default: {
        // The status bar names the form while it is open; once a modal form
        // has closed the operator is back at the main window. A form that
        // shows itself (and stays) keeps its name there.
        QPointer<QWidget> made;
        const tv::core::FormFactory make = [&factory, &made] { return made = factory(); };
        // The basic settings keep their own caption.
        tv::core::ShowFunctionForm(make, FunctionCode == 5 ? QString() : FunctionTitle);
        if (main && !made)
            main->setPanelText(0, kMainWindowPanel);
        break;
    }
    }
}
