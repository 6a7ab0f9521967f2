// Test entry: a headless QApplication around GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tenvoro物业租赁系统"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
