// The configured captions reach every template from the session, whoever
// prepares the report.
#include "core/Session.h"
#include "platform/report/FrReport.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

TEST(ReportCaptions, SessionNamesFillEveryTemplateThatNamesThem)
{
    // ResetSession runs before any caption is set, so the first print sees only the captions
    // assigned below, and the second call at the end sees the plain defaults.
    ResetSession();
    auto rows = std::make_shared<tv::report::TableRowSource>(QStringList{QStringLiteral("fw_code")});
    rows->addRow({QStringLiteral("A#101")});
    // Each call builds a new dataset and report over the same one-row source, so the second print
    // cannot reuse anything prepared by the first; only the session captions differ between the
    // two calls.
    auto print = [&]() {
        TfrDBDataSet ds;
        ds.setDataSet(rows);
        TfrReport rep;
        rep.setDataSet(&ds);
        EXPECT_TRUE(rep.LoadFromText(QStringLiteral(
            "[Report]\n[Band MasterData]\nHeight=6\n[Memo M]\nRect=0,0,190,6\n"
            "Text=[FeeName0]|[FeeName01]|[FeeName6]|[DepositName1]|[DepositName2]|[WaterItemName]|[PowerItemName]\n")));
        EXPECT_TRUE(rep.PrepareReport());
        return rep.preparedPages() ? rep.preparedPages()->pageText(0) : QString();
    };
    // The brackets inside this caption check that a "[" in a substituted value prints as it is and
    // is not read as another field reference.
    FeeName0 = QStringLiteral("物业[管理]费");
    FeeName01 = QStringLiteral("卫生费");
    FeeName6 = QStringLiteral("其他费用二");
    DepositName1 = QStringLiteral("房屋押金");
    DepositName2 = QStringLiteral("门卡押金");
    WaterItemName = QStringLiteral("冷水");
    PowerItemName = QStringLiteral("电量");
    EXPECT_EQ(print(), QStringLiteral("物业[管理]费|卫生费|其他费用二|房屋押金|门卡押金|冷水|电量"));
    ResetSession();   // nothing configured: plain captions, never blanks
    EXPECT_EQ(print(), QStringLiteral("费用一|费用二|费用八|押金一|押金二|水费|电费"));
}
