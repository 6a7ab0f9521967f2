// Test entry: the program's application object, headless, around GoogleTest:
// an error no handler caught stops at the event that raised it and reaches
// the message box, as in the program.
// Every run gets its own folders for c:\, d:\ and the Windows folder, a desktop
// that opens and starts nothing, and fallbacks for message boxes and modal forms
// a test did not script (boxes get their default answer, forms are rejected), so
// nothing ever waits for a person.
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRunner.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <cstdio>
#include <utility>
#include <gtest/gtest.h>

namespace tvtest {
void installRunDefaults(const QString& drivesRoot);
}

namespace {

class FallbackDialogs : public tv::ui::DialogHandler {
public:
    tv::ui::Button show(const tv::ui::Message& m) override
    {
        std::fprintf(stderr, "[tvtest] unscripted message box \"%s\": %s\n", qPrintable(m.caption), qPrintable(m.text));
        if (m.defaultButton != tv::ui::Button::None)
            return m.defaultButton;
        if (m.buttons.testFlag(tv::ui::Button::Ok))
            return tv::ui::Button::Ok;
        return m.buttons.testFlag(tv::ui::Button::Yes) ? tv::ui::Button::Yes : tv::ui::Button::Cancel;
    }
    bool input(const QString& caption, const QString&, QString&) override
    {
        std::fprintf(stderr, "[tvtest] unscripted input box \"%s\" cancelled\n", qPrintable(caption));
        return false;
    }
};

// Each test starts without an end request left by the one before.
class ResetBetweenTests : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { tv::ui::AppLifecycle::reset(); }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const auto& [name, value] : { std::pair{ "TENVORO_APP_DIR", TVTEST_APP_DIR },
                                       std::pair{ "TENVORO_SOURCE_DIR", TVTEST_SOURCE_DIR },
                                       std::pair{ "TENVORO_BUILD_DIR", TVTEST_BUILD_DIR } }) {
        if (qEnvironmentVariableIsEmpty(name))
            qputenv(name, value);
    }
    tv::ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tenvoro物业租赁系统"));
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir drives;
    tvtest::installRunDefaults(drives.path());
    FallbackDialogs fallback;
    tv::ui::Dialogs::setHandler(&fallback);
    tv::ui::FormRunner::setHook([](QDialog* d) {
        std::fprintf(stderr, "[tvtest] unscripted modal form %s rejected\n", d->metaObject()->className());
        d->reject();
    });
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBetweenTests);

    const int rc = RUN_ALL_TESTS();
    tv::ui::Dialogs::setHandler(nullptr);
    return rc;
}
