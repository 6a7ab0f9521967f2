// What the operator reads when the server refuses or fails: every server text
// in Chinese, mapped once, a value quoted as it was typed, a column by the
// caption it is shown under.
#include "core/RefusalText.h"

#include "core/DataModule.h"
#include "core/EditCycle.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/GridView.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/QtValues.h"

#include <QFormLayout>
#include <QLabel>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

using tv::core::RefusalText;

namespace {

bool hasChinese(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

QString firstLine(const QString& text)
{
    return text.section(QLatin1Char('\n'), 0, 0);
}

// Each server text, the line the operator reads first; the server's own words
// follow on a line of their own unless the text was the operator's already.
TEST(RefusalTexts, EveryServerTextReadsInChineseOnce)
{
    struct Case {
        QString server;
        QString reads;
        bool serverWordsFollow;
    };
    const std::vector<Case> cases = {
        {"Record changed by another user", tv::core::StaleDataRefusal(), false},
        {"Record not found", tv::core::DeletedDataRefusal(), false},
        {"Conversion failed when converting the varchar value 'HT-OLD-9' to data type int.",
         "“HT-OLD-9”不是有效的整数，无法处理！", true},
        // A Chinese value in an English reason is the operator's value, not the operator's text.
        {"Conversion failed when converting the varchar value '旧合同9' to data type int.",
         "“旧合同9”不是有效的整数，无法处理！", true},
        {"Conversion failed when converting the nvarchar value '1,200元' to data type float.",
         "“1,200元”不是有效的数值，无法处理！", true},
        {"Conversion failed when converting date and/or time from character string.",
         "日期格式不正确，无法转换为日期！", true},
        {"Invalid date '2024-13-40' for column expand9", "日期“2024-13-40”不正确，不能保存！", true},
        {"Invalid value for column expand12", "要保存的数据中有一项值不正确，不能保存！", true},
        {"Invalid date for column zjyxq", "要保存的数据中有一项日期不正确，不能保存！", true},
        {"Invalid month '2024-5'", "月份“2024-5”不正确！", true},
        {"UNIQUE constraint failed: baseinfo.id", "“编号”的值与已有数据重复，不能保存！", true},
        {"UNIQUE constraint failed: cs.ztname", "“帐套”的值与已有数据重复，不能保存！", true},
        {"NOT NULL constraint failed: cb.fw_code", "要保存的数据中有一项必填的内容为空，不能保存！", true},
        {"Divide by zero error encountered.", "计算时除数为零，无法处理！", true},
        {"Arithmetic overflow error converting expression to data type float.", "数值超出了允许的范围，无法处理！", true},
        {"Error converting data type varchar to float.", "数据中有一项不是有效的数值，无法处理！", true},
        {"The statement ran longer than the server allows and was stopped.",
         "服务器处理时间过长，本次操作已停止，请稍后再试！", true},
        {"Invalid column name 'nosuchcolumn'.", "服务器未能完成本次操作！", true},
        {"Invalid column name '名称'.", "服务器未能完成本次操作！", true},
        // The operator's texts already: a unit's own refusal, the connection's messages.
        {"客户已不存在！", "客户已不存在！", false},
        {"单据号Sfd0000001已被其他操作员使用，请重新保存！", "单据号Sfd0000001已被其他操作员使用，请重新保存！", false},
        {"与应用服务器的连接已断开", "与应用服务器的连接已断开", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server.toStdString());
        const QString text = RefusalText(c.server);
        EXPECT_EQ(firstLine(text), c.reads);
        EXPECT_TRUE(hasChinese(firstLine(text)));
        if (c.serverWordsFollow)
            EXPECT_EQ(text.section(QLatin1Char('\n'), 1), QStringLiteral("（") + c.server + QStringLiteral("）"));
        else
            EXPECT_EQ(text, c.reads);
        // Mapped once: a layer that passes the text on maps nothing more.
        EXPECT_EQ(RefusalText(text), text);
        // The internal column names stay on the server's line only.
        for (const char* internal : {"expand", "zjyxq", "fw_code"})
            EXPECT_FALSE(firstLine(text).contains(QLatin1String(internal)));
    }
}

// A step that failed on the client's side reads in Chinese too, and says what
// to do; a text that is the operator's already passes unchanged.
TEST(RefusalTexts, EveryStepErrorReadsInChinese)
{
    const struct {
        std::function<void()> fail;
        QString reads;
    } cases[] = {
        {[] { SqlInteger(QString()); }, "缺少必须填写的数字，请填写后再试！"},
        {[] { SqlDecimal(QStringLiteral("1o5")); }, "“1o5”不是有效的数字，请改正后再试！"},
        {[] { throw std::runtime_error("no such column"); }, "操作未能完成，请重试；仍不能完成请与供应商联系！\n（no such column）"},
        {[] { throw std::runtime_error(""); }, "操作未能完成，请重试！"},
        {[] { throw tv::core::UnitOfWorkError(QStringLiteral("客户已不存在！")); }, "客户已不存在！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reads.toStdString());
        tvtest::ScriptedDialogs dialogs;
        try {
            c.fail();
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            ShowStepError(e);
            // A window that shows the error's own text shows the operator's text too.
            if (dynamic_cast<const SqlNumberError*>(&e))
                EXPECT_EQ(QString::fromUtf8(e.what()), c.reads);
        }
        EXPECT_EQ(dialogs.texts(), QStringList{c.reads});
        EXPECT_TRUE(hasChinese(firstLine(dialogs.texts().value(0))));
    }
}

// A column the operator sees on screen is named by its caption there: the
// label beside the control bound to it, else the grid column over it.
TEST(RefusalTexts, AColumnIsNamedByTheCaptionItIsShownUnder)
{
    tv::data::ClientDataSet ds;
    tv::widgets::DataSource source(&ds);
    auto* src = &source;
    QWidget form;
    auto* layout = new QFormLayout(&form);
    auto* date = new tv::widgets::DBEdit(&form);
    date->link().setDataSource(src);
    date->link().setDataField(QStringLiteral("expand9"));
    layout->addRow(QStringLiteral("付款日期："), date);
    auto* amount = new tv::widgets::DBEdit(&form);
    amount->link().setDataSource(src);
    amount->link().setDataField(QStringLiteral("expand12"));
    auto* amountLabel = new QLabel(QStringLiteral("付款金额："), &form);
    amountLabel->setBuddy(amount);
    auto* grid = new tv::widgets::GridView(&form);
    grid->setDataSource(src);
    grid->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("code")});
    grid->addColumn({.caption = QStringLiteral("金额"), .fieldName = QStringLiteral("expand12")});

    const std::vector<const tv::data::ClientDataSet*> wrote{&ds};
    EXPECT_EQ(firstLine(RefusalText(QStringLiteral("Invalid value for column expand12"), wrote)),
              QStringLiteral("“付款金额”的值不正确！"));
    EXPECT_EQ(firstLine(RefusalText(QStringLiteral("Invalid date 'x' for column baseinfo.expand9"), wrote)),
              QStringLiteral("“付款日期”的日期“x”不正确！"));
    EXPECT_EQ(firstLine(RefusalText(QStringLiteral("UNIQUE constraint failed: baseinfo.code"), wrote)),
              QStringLiteral("“房号”的值与已有数据重复，不能保存！"));
    // Another dataset's controls say nothing about this one's columns.
    tv::data::ClientDataSet unrelated;
    EXPECT_EQ(firstLine(RefusalText(QStringLiteral("Invalid value for column expand12"), {&unrelated})),
              QStringLiteral("要保存的数据中有一项值不正确，不能保存！"));
}

class RefusalTextsOfRealCalls : public ConnectedClient {};

// Direct calls on the data server fail in the operator's words, as units do.
TEST_F(RefusalTextsOfRealCalls, DirectCallsFailInTheOperatorsWords)
{
    server.sql(QStringLiteral("insert into client_into(id,hth,fw_code,ztname,istrue) values(7300,7300,'C#301','%1',1)")
                   .arg(server.phone()));
    const auto failure = [](const std::function<void()>& call) -> QString {
        try {
            call();
        } catch (const tv::remote::RemoteError& e) {
            return e.text();
        }
        return QStringLiteral("<no failure>");
    };
    const QString typed = failure([] {
        ExecSql(QStringLiteral("update fw_data_xzl_my..client_into set istrue=1 where hth='旧合同9'"));
    });
    EXPECT_EQ(firstLine(typed), QStringLiteral("“旧合同9”不是有效的整数，无法处理！")) << typed.toStdString();
    const QString opened = failure([this] {
        OpenSql(QStringLiteral("select nosuchcolumn from fw_data_xzl_my..baseinfo"), dm->cdsPublic);
    });
    EXPECT_EQ(firstLine(opened), QStringLiteral("服务器未能完成本次操作！")) << opened.toStdString();
    EXPECT_TRUE(opened.section(QLatin1Char('\n'), 1).contains(QLatin1String("nosuchcolumn")));
    const QString sent = failure([] {
        SentQuery q(QStringLiteral("select nosuchcolumn from fw_data_xzl_my..cb"));
        q.receive();
    });
    EXPECT_EQ(firstLine(sent), QStringLiteral("服务器未能完成本次操作！")) << sent.toStdString();

    // A dataset's refused change names the column by the caption of the grid over it.
    tv::data::ClientDataSet* fw = dm->cdsFw;
    OpenSql(QStringLiteral("select * from fw_data_xzl_my..baseinfo where id=0"), fw);
    tv::widgets::DataSource src;
    src.setDataSet(fw);
    tv::widgets::GridView grid;
    grid.setDataSource(&src);
    grid.addColumn({.caption = QStringLiteral("序号"), .fieldName = QStringLiteral("id")});
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(7301,4,'C#301','%1')").arg(server.phone()));
    fw->Append();
    fw->FieldByName(QStringLiteral("id")).setAsInteger(7301);
    fw->FieldByName(QStringLiteral("flag")).setAsInteger(4);
    fw->Post();
    tv::core::UnitOfWork uow;
    uow.apply(*fw);
    try {
        uow.commit();
        ADD_FAILURE() << "a second row under one id was stored";
    } catch (const tv::core::UnitOfWorkError& e) {
        EXPECT_EQ(firstLine(e.text()), QStringLiteral("“序号”的值与已有数据重复，不能保存！")) << e.text().toStdString();
    }
    fw->CancelUpdates();
}

} // namespace
