// The client program: creates the data module, the main window and the
// long-lived hidden windows, then runs the loop.
#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/U_Preview.h"
#include "core/uMain.h"
#include "records/ProgramForms.h"
#include "records/sms/u_dx_pt.h"

#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv)
{
    tv::ui::Application app(argc, argv); // errors no form caught reach the error box
    QApplication::setApplicationName(QStringLiteral("Tenvoro物业租赁系统"));
    tv::ui::UseChineseTranslations();
    RegisterProgramForms();

    auto* dm = new TDM;
    auto* main = new TfrmMain;
    auto* preview = new TFrmPreView; // hidden until a report is shown
    auto* dxPt = new Tfrm_dx_pt(main);
    tv::core::SetSmsMenu(dxPt); // the home page's 短信平台
    main->show();

    const int rc = tv::ui::AppLifecycle::exec();

    // The most recently created first: the windows go before the data module.
    delete dxPt;
    delete preview;
    delete main;
    delete dm;
    return rc;
}
