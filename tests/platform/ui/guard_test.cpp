#include "platform/ui/Application.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <stdexcept>

// An error no handler caught is shown once with the application title; the
// delivery reports failure and nothing else escapes.
TEST(DeliverGuarded, ShowsEscapingErrorsInTheErrorBox)
{
    tvtest::ScriptedDialogs dialogs;
    EXPECT_TRUE(tv::ui::DeliverGuarded([] { return true; }));
    EXPECT_EQ(dialogs.count(), 0);

    EXPECT_FALSE(tv::ui::DeliverGuarded([]() -> bool { throw std::runtime_error("连接已断开"); }));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("连接已断开"));
    EXPECT_EQ(dialogs.last().caption, tv::ui::Dialogs::appTitle());
    EXPECT_EQ(dialogs.last().kind, tv::ui::MessageKind::Error);

    EXPECT_FALSE(tv::ui::DeliverGuarded([]() -> bool { throw 42; }));
    EXPECT_EQ(dialogs.count(), 2);
}
