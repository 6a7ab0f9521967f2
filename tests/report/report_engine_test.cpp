// Report engine: templates laid out over bound rows, named memos, failures,
// value formats, PDF output and a client dataset as the data.
#include "ReportTestData.h"

#include "platform/data/ClientDataSet.h"
#include "platform/report/DataSetRows.h"
#include "platform/report/Expression.h"
#include "platform/report/FrReport.h"
#include "platform/report/ReportValues.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace reporttest;

namespace {

// Index i of this list is the label for Memo_f{i+1}. The loops below read indexes 0 to 7, so the
// list must keep exactly eight entries.
const QStringList kFeeNames{QStringLiteral("电视费"), QStringLiteral("卫生费"), QStringLiteral("网络费"),
                            QStringLiteral("管理费"), QStringLiteral("停车费"), QStringLiteral("燃气费"),
                            QStringLiteral("电梯费"), QStringLiteral("物业费")};

// Joins the text of every page with a newline so a count can span page breaks; a search string
// that ends in "\n" then cannot match a longer text that merely starts with it.
QString allText(const tv::report::PreparedPages& p)
{
    QStringList out;
    for (int i = 0; i < p.count(); ++i)
        out << p.pageText(i);
    return out.join(QLatin1Char('\n'));
}

// A list on A5: header and footer on every page, one line per house, totals at the end.
const char* kListTemplate = R"(
[Report]
Title=房号清单
Page=A5
Margins=10,10,10,10

[Band ReportTitle]
Height=12
[Memo Title]
Band=ReportTitle
Rect=0,0,128,10
Text=房号清单
Align=Center
Font=,14,bold

[Band PageHeader]
Height=7
[Memo H1]
Band=PageHeader
Rect=0,0,40,7
Text=房号
Frame=All

[Band MasterData]
Height=7
[Memo D1]
Band=MasterData
Rect=0,0,40,7
Text=[LINE#]. [cdsTzd."fw_code"]
Frame=All
[Memo D2]
Band=MasterData
Rect=40,0,40,7
Text=[lxr]
Frame=All
[Memo D3]
Band=MasterData
Rect=80,0,48,7
Text=[ysje|#,##0.00]
Align=Right
Frame=All

[Band Summary]
Height=8
[Memo Total]
Band=Summary
Rect=0,0,128,8
Text=合计：[COUNT] 户 [SUM(ysje)|#,##0.00]

[Band PageFooter]
Height=6
[Memo Foot]
Band=PageFooter
Rect=0,0,128,6
Text=第 [PAGE#] 页 共 [TOTALPAGES] 页
Align=Center
)";

} // namespace

TEST(ReportBill3, ReceiptCarriesMemoTextsAndEveryQueryColumnItShows)
{
    tvtest::ScriptedDialogs dialogs;
    auto rows = receiptRow();
    TfrDBDataSet ds;
    ds.setDataSet(rows);
    TfrReport rep;
    rep.setDataSet(&ds);
    // As the program writes it: Windows separators.
    QString path = templatePath(QStringLiteral("bill3.frf"));
    // Turns every '/' into '\\', so LoadFromFile must accept a path written with backslashes and
    // still find the template.
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    ASSERT_TRUE(rep.LoadFromFile(path)) << rep.lastError().toStdString();

    // Memo_f1 to Memo_f8 get kFeeNames[0] to kFeeNames[7] plus a full-width colon; the ASSERT
    // stops at the first memo the template lacks and reports its index.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(rep.SetMemoText(QStringLiteral("Memo_f%1").arg(i + 1), kFeeNames[i] + QStringLiteral("："))) << i;
    // The lookup is checked before it is dereferenced on the next line, so a template without
    // Memo_ls fails here instead of crashing.
    ASSERT_NE(rep.FindObject(QStringLiteral("Memo_ls")), nullptr);
    rep.FindObject(QStringLiteral("Memo_ls"))->setText(QStringLiteral("自来水"));
    // The template's memo is spelled Memo_db; the lower-case spelling here only works if name
    // lookup ignores case.
    rep.FindObject(QStringLiteral("memo_db"))->setText(QStringLiteral("电力"));   // names ignore case
    // Memo_f2 got 卫生费 above while its stub memo gets a different label, so the counts below can
    // tell which copy printed which text.
    rep.SetMemoText(QStringLiteral("Memo_f2a"), QStringLiteral("保洁费："));   // the stub's own label
    // A memo the template lacks: never null, setting it does nothing.
    ASSERT_NE(rep.FindObject(QStringLiteral("Memo_nowhere")), nullptr);
    EXPECT_FALSE(rep.FindObject(QStringLiteral("Memo_nowhere"))->exists());
    rep.FindObject(QStringLiteral("Memo_nowhere"))->setText(QStringLiteral("x"));
    EXPECT_TRUE(rep.FindObject(QStringLiteral("Memo_nowhere"))->text().isEmpty());
    // SetMemoText reports an unknown memo through its return value, unlike the chained form, which
    // fails silently.
    EXPECT_FALSE(rep.SetMemoText(QStringLiteral("Memo_nowhere"), QStringLiteral("x")));

    ASSERT_TRUE(rep.PrepareReport()) << rep.lastError().toStdString();
    // No message box was raised, so the receipt row supplies every field the template names.
    EXPECT_EQ(dialogs.count(), 0);
    const auto pages = rep.preparedPages();
    // A single receipt row must fit on one page, with both copies of the bill on it.
    ASSERT_EQ(pages->count(), 1);
    const QString text = pages->pageText(0);
    // Each expected text must appear somewhere in the page text; the streamed message names the
    // first one that is absent.
    for (const QString& want :
         {QStringLiteral("收据号：Sfd0000042"), QStringLiteral("A-302"), QStringLiteral("张三"),
          QStringLiteral("13800138000"), QStringLiteral("45.5"), QStringLiteral("2016-01-01 至 2016-12-31"),
          QStringLiteral("2016-03-01至2016-03-31"), QStringLiteral("2016-02-01至2016-03-01"),
          QStringLiteral("1500.00"), QStringLiteral("壹仟柒佰叁拾贰元整"), QStringLiteral("¥1732.00"),
          QStringLiteral("收费日期：2016-03-05"), QStringLiteral("开单人：system"),
          QStringLiteral("打印时间：2016-03-05 10:11:12"), QStringLiteral("三月房租 朝南带阳台"),
          QStringLiteral("现金"), QStringLiteral("144.00"), QStringLiteral("1620")})
        EXPECT_TRUE(text.contains(want)) << want.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("2099"))) << "the bill's own enddate is not the contract end";
    // Both copies carry the fee labels; the stub's labels follow the first copy's unless set.
    EXPECT_EQ(text.count(QStringLiteral("电视费：")), 2);
    EXPECT_EQ(text.count(QStringLiteral("卫生费：")), 1);
    EXPECT_EQ(text.count(QStringLiteral("保洁费：")), 1);
    EXPECT_EQ(text.count(QStringLiteral("物业费：")), 2);
    EXPECT_EQ(text.count(QStringLiteral("自来水")), 2);
    EXPECT_EQ(text.count(QStringLiteral("电力")), 2);
}

TEST(ReportBill3, UnsetMemosKeepTheTemplateTextsAndEachBillGetsItsOwnPage)
{
    // Three rows that copy receiptRow's only row cell by cell and change only fw_code to B-1, B-2
    // and B-3, so each page can be told apart by its house code.
    auto one = receiptRow();
    auto rows = std::make_shared<tv::report::TableRowSource>(one->fieldNames());
    for (int i = 0; i < 3; ++i) {
        QVariantList cells;
        for (int c = 0; c < one->fieldNames().size(); ++c)
            cells << one->value(0, c);
        // fieldIndex finds the column by name, so this keeps working if the order of receiptRow's
        // columns changes.
        cells[one->fieldIndex(QStringLiteral("fw_code"))] = QStringLiteral("B-%1").arg(i + 1);
        rows->addRow(cells);
    }
    TfrDBDataSet ds;
    ds.setDataSet(rows);
    TfrReport rep;
    rep.setDataSet(&ds);
    // File names keep the case they were shipped with; a program may spell them otherwise.
    ASSERT_TRUE(rep.LoadFromFile(templatePath(QStringLiteral("BILL3.FRF")))) << rep.lastError().toStdString();
    ASSERT_TRUE(rep.PrepareReport()) << rep.lastError().toStdString();
    const auto pages = rep.preparedPages();
    // Three rows give three pages: each bill starts a page of its own.
    ASSERT_EQ(pages->count(), 3);
    for (int i = 0; i < 3; ++i) {
        // Page i holds B-{i+1} twice, once in the bill and once in its stub; for example, page 0
        // contains "B-1" exactly twice.
        EXPECT_EQ(pages->pageText(i).count(QStringLiteral("B-%1").arg(i + 1)), 2) << i;
        // Memos no form set show the configured captions.
        EXPECT_EQ(pages->pageText(i).count(configuredCaptions().fees[0] + QStringLiteral("：")), 2) << i;
    }
}

// One shipped template and the memos its form sets. The rows are produced by a function, so each
// test run builds fresh data. An empty dxze1 means that memo is left untouched.
struct ShippedCase {
    const char* file;
    std::shared_ptr<tv::report::TableRowSource> (*rows)();
    bool stubLabels;           // sets Memo_f1a..Memo_f8a too
    QStringList want;          // on the first page
    bool feeLabels = true;     // the form sets Memo_f1..Memo_f8
    QString dxze1;             // text the form sets on the memo "dxze1"
};

// A fixture with no members that exists so the test can be parameterised over ShippedCase values.
class ShippedTemplate : public ::testing::TestWithParam<ShippedCase> {};

// Each template prepares over exactly the columns its query returns, with the
// memos its forms set.
TEST_P(ShippedTemplate, PreparesOverItsQueryWithTheFormsMemos)
{
    // Sets only the memos the form sets, prepares, and checks the first page for the fee labels
    // and the case's own expected texts.
    const ShippedCase& c = GetParam();
    tvtest::ScriptedDialogs dialogs;
    auto rows = c.rows();
    TfrDBDataSet ds;
    ds.setDataSet(rows);
    TfrReport rep;
    rep.setDataSet(&ds);
    ASSERT_TRUE(rep.LoadFromFile(templatePath(QString::fromUtf8(c.file)))) << rep.lastError().toStdString();
    // The loop condition includes feeLabels, so a case with feeLabels false sets no fee memo at
    // all; the stub memos Memo_f1a to Memo_f8a are set only when stubLabels is true.
    for (int i = 0; i < 8 && c.feeLabels; ++i) {
        rep.SetMemoText(QStringLiteral("Memo_f%1").arg(i + 1), kFeeNames[i] + QStringLiteral("："));
        if (c.stubLabels)
            rep.SetMemoText(QStringLiteral("Memo_f%1a").arg(i + 1), kFeeNames[i] + QStringLiteral("："));
    }
    // These results are not checked because not every template has these memos; on an unknown name
    // SetMemoText only returns false.
    rep.SetMemoText(QStringLiteral("Memo_ls"), QStringLiteral("冷水"));
    rep.SetMemoText(QStringLiteral("Memo_db"), QStringLiteral("电量"));
    // Only a case that supplies dxze1 requires the template to have that memo, so here the result
    // is asserted.
    if (!c.dxze1.isEmpty())
        EXPECT_TRUE(rep.SetMemoText(QStringLiteral("dxze1"), c.dxze1));
    rep.SetMemoText(QStringLiteral("memo_kdr"), QStringLiteral("system"));
    rep.SetMemoText(QStringLiteral("Memofh"), QStringLiteral("B-9"));
    ASSERT_TRUE(rep.PrepareReport()) << rep.lastError().toStdString();
    EXPECT_EQ(dialogs.count(), 0);
    // Only the first page is searched, so every expected text must land on page 0.
    const QString text = rep.preparedPages()->pageText(0);
    if (c.feeLabels)
        for (const QString& fee : kFeeNames)
            EXPECT_TRUE(text.contains(fee + QStringLiteral("："))) << fee.toStdString();
    for (const QString& w : c.want)
        EXPECT_TRUE(text.contains(w)) << w.toStdString();
    // The third argument is dots per inch (see the width check in
    // PageImageShowsInkWhereTheTitleIs). The image is named after the file stem, so Check-out.frf
    // becomes report-Check-out.png.
    tv::report::renderPageImage(*rep.preparedPages(), 0, 100)
        .save(outputDir() + QStringLiteral("/report-%1.png").arg(QString::fromUtf8(c.file).section('.', 0, 0)));
}

// Positional fields in order: file, rows, stubLabels, want, then optionally feeLabels and dxze1.
// For example, yajin.frf sets no fee memos but sets dxze1.
INSTANTIATE_TEST_SUITE_P(
    Report, ShippedTemplate,
    ::testing::Values(
        ShippedCase{"bill3.frf", &receiptRow, true, {QStringLiteral("Sfd0000042"), QStringLiteral("冷水"), QStringLiteral("电量")}},
        ShippedCase{"bill.frf", &receiptRow, true, {QStringLiteral("房 租 收 费 单"), QStringLiteral("A-302")}},
        ShippedCase{"bill2.frf", &noticeRow, false,
                    {QStringLiteral("交 租 通 知 单"), QStringLiteral("N-101"), QStringLiteral("201603"),
                     QStringLiteral("¥58.00"), QStringLiteral("伍拾捌元整"), QStringLiteral("冷水")}},
        ShippedCase{"Check-out.frf", &checkoutRow, true,
                    {QStringLiteral("Tfd0000007"), QStringLiteral("T-8"), QStringLiteral("2016-04-30"),
                     QStringLiteral("¥1700.00"), QStringLiteral("壹仟柒佰元整"), QStringLiteral("2000.00"),
                     QStringLiteral("房屋押金 1500.00"), QStringLiteral("门卡钥匙押金 500.00")}},
        ShippedCase{"yajin.frf", &depositNoteRow, false,
                    {QStringLiteral("押 金 收 据"), QStringLiteral("Y-5"), QStringLiteral("孙七"),
                     QStringLiteral("110101199001011234"), QStringLiteral("壹仟捌佰元整"), QStringLiteral("¥1800.00"),
                     QStringLiteral("2016-05-01 至 2017-04-30")},
                    false, QStringLiteral("壹仟捌佰元整")},
        ShippedCase{"receipt.frf", &checkinReceiptRow, true,
                    {QStringLiteral("Rzd0000003"), QStringLiteral("¥1600.00"), QStringLiteral("¥3400.00"),
                     QStringLiteral("叁仟肆佰元整"), QStringLiteral("100.00")},
                    true, QStringLiteral("壹仟陆佰元整")},
        ShippedCase{"bfy.frf", &feeSlipRow, false,
                    {QStringLiteral("Bfd0000002"), QStringLiteral("F-1"), QStringLiteral("周八"), QStringLiteral("肆拾伍元整"),
                     QStringLiteral("¥45.00"), QStringLiteral("收款人：system")},
                    true},
        ShippedCase{"bfy_yz.frf", &ownerSlipRow, false,
                    {QStringLiteral("付 款 单"), QStringLiteral("BfY0000009"), QStringLiteral("吴九"), QStringLiteral("叁仟元整"),
                     QStringLiteral("物业[管理]费：")},
                    false},
        ShippedCase{"contract.frf", &contractRow, false,
                    {QStringLiteral("房 屋 租 赁 合 同"), QStringLiteral("孙七"), QStringLiteral("110101199001011234"),
                     QStringLiteral("幸福路8号的B-9号房屋（面积 52 平方米）"),
                     QStringLiteral("自 2016年5月1日 起至 2017年4月30日 止"), QStringLiteral("1500.00"),
                     QStringLiteral("季度交租"), QStringLiteral("1800.00"), QStringLiteral("不得养宠物")},
                    false},
        ShippedCase{"Other.frf", &incomeRow, false,
                    {QStringLiteral("其 他 收 入 单"), QStringLiteral("Srd0000011"), QStringLiteral("Q-2"),
                     QStringLiteral("郑十"), QStringLiteral("杂项"), QStringLiteral("¥200.00"),
                     QStringLiteral("system"), QStringLiteral("2016-06-01")},
                    false},
        ShippedCase{"Other1.frf", &expenseRow, false,
                    {QStringLiteral("其 他 支 出 单"), QStringLiteral("维修水管"), QStringLiteral("杂项"),
                     QStringLiteral("贰佰元整"), QStringLiteral("system")},
                    false}),
    [](const ::testing::TestParamInfo<ShippedCase>& i) {
        // gtest names allow only letters, digits and underscores, so every other character is
        // removed: "Check-out.frf" gives "Checkoutfrf" and "bfy_yz.frf" gives "bfyyzfrf". The cast
        // to uchar keeps isalnum away from negative char values.
        std::string s = i.param.file;
        s.erase(std::remove_if(s.begin(), s.end(), [](char ch) { return !std::isalnum(uchar(ch)); }), s.end());
        return s;
    });

// The statistics table over the profit statistics' grouped rows: landscape,
// column captions on every page, the sums at the end.
TEST(ReportTjb, StatisticsRowsWithCaptionsOnEveryPageAndSums)
{
    // Seventeen column names; each row added below lists its seventeen values in this same order.
    auto rows = std::make_shared<tv::report::TableRowSource>(QStringLiteral(
        "fw_code,khname,ylsr,yjhj,yjf,zj,lsf,df,dsf,qtf,field1,field2,field3,field4,field5,field6,wyj").split(','));
    // Forty-five rows are enough to need at least a second page on the landscape sheet.
    const int n = 45;
    // The codes are zero-padded to two digits (S01 to S45). Every row has yjf 1000, zj 1100, lsf
    // 40 and df 60; every other amount is 0.
    for (int i = 1; i <= n; ++i)
        rows->addRow({QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i), 0, 0, 1000.0,
                      1100.0, 40.0, 60.0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    TfrDBDataSet ds;
    ds.setDataSet(rows);
    TfrReport rep;
    rep.setDataSet(&ds);
    ASSERT_TRUE(rep.LoadFromFile(templatePath(QStringLiteral("tjb.frf"))));
    rep.SetMemoText(QStringLiteral("memoTitle"), QStringLiteral("全部楼栋统计表2016年3月"));
    // Labels for the column headers are set without the colon that the receipt labels carry.
    for (int i = 0; i < 8; ++i)
        rep.SetMemoText(QStringLiteral("Memo_f%1").arg(i + 1), kFeeNames[i]);
    ASSERT_TRUE(rep.PrepareReport()) << rep.lastError().toStdString();
    const auto pages = rep.preparedPages();
    // A page wider than it is tall shows the template's landscape orientation was applied.
    EXPECT_GT(pages->pageSize.width(), pages->pageSize.height());
    ASSERT_GE(pages->count(), 2);
    const QString all = allText(*pages);
    // The title memo belongs to the report title band, so it prints once, not on every page.
    EXPECT_EQ(all.count(QStringLiteral("全部楼栋统计表2016年3月")), 1);
    // 物业费 is kFeeNames[7], set on Memo_f8; finding it on every page shows the column captions
    // repeat after each page break.
    for (int p = 0; p < pages->count(); ++p)
        EXPECT_TRUE(pages->pageText(p).contains(QStringLiteral("物业费"))) << p;
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(all.count(QStringLiteral("客户%1\n").arg(i)), 1) << i;
    // The summary counts rows: 45 rows give "合计：45 行".
    EXPECT_TRUE(all.contains(QStringLiteral("合计：45 行")));
    // Summed zj: 45 × 1100 = 49500.00.
    EXPECT_TRUE(all.contains(QStringLiteral("49500.00")));
    // Summed yjf: 45 × 1000 = 45000.00.
    EXPECT_TRUE(all.contains(QStringLiteral("45000.00")));
    tv::report::renderPageImage(*pages, pages->count() - 1, 100).save(outputDir() + QStringLiteral("/report-tjb.png"));
}

TEST(ReportLayout, EveryRowAppearsOnceWithHeadersFootersAndTotals)
{
    tvtest::ScriptedDialogs dialogs;
    const int n = 60;
    auto rows = houseList(n);
    TfrDBDataSet ds;
    ds.setDataSet(rows);
    TfrReport rep;
    rep.setDataSet(&ds);
    // The second argument names the text as if it had come from list.frf.
    ASSERT_TRUE(rep.LoadFromText(QString::fromUtf8(kListTemplate), QStringLiteral("list.frf")));
    ASSERT_TRUE(rep.PrepareReport()) << rep.lastError().toStdString();
    const auto pages = rep.preparedPages();
    // Sixty rows of 7 mm under an A5 header and footer need at least three pages.
    ASSERT_GE(pages->count(), 3);
    const QString all = allText(*pages);
    for (int i = 1; i <= n; ++i) {
        // Memo D1 prints the running line number, a dot and the house code, so i = 7 gives "7.
        // R007"; a count of one proves no row was dropped or repeated across a page break.
        const QString code = QStringLiteral("%1. R%2").arg(i).arg(i, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(all.count(code), 1) << code.toStdString();
    }
    EXPECT_EQ(all.count(QStringLiteral("房号清单")), 1);   // title on the first page only
    for (int p = 0; p < pages->count(); ++p) {
        const QString t = pages->pageText(p);
        EXPECT_TRUE(t.contains(QStringLiteral("房号"))) << p;
        // Every page's footer carries its own number and the final page count, for example "第 2 页
        // 共 4 页" on the second of four pages.
        EXPECT_TRUE(t.contains(QStringLiteral("第 %1 页 共 %2 页").arg(p + 1).arg(pages->count()))) << p;
        // Nothing runs into the footer.
        double footerTop = 1e9, bodyBottom = 0;
        // Every item other than the footer moves bodyBottom down to its own bottom edge.
        for (const auto& it : pages->pages[size_t(p)].items) {
            if (it.objectName == QLatin1String("Foot"))
                footerTop = it.rect.top();
            else
                bodyBottom = std::max(bodyBottom, it.rect.bottom());
        }
        EXPECT_LE(bodyBottom, footerTop + 1e-6) << p;
        // A5 portrait is 210 mm tall and the bottom margin is 10 mm, so the 6 mm footer must end
        // by 200 mm.
        EXPECT_LE(footerTop + 6, 210 - 10 + 1e-6) << p;
    }
    // The #,##0.00 format puts in the thousands separator, so the summary prints "183,000.00", not
    // "183000.00".
    EXPECT_TRUE(all.contains(QStringLiteral("合计：60 户 183,000.00")));
    EXPECT_TRUE(all.contains(QStringLiteral("6,000.00")));
}

TEST(ReportLayout, StretchingMemoGrowsItsBand)
{
    const QString tmpl = QStringLiteral(R"([Report]
Page=A5
[Band MasterData]
Height=6
Stretch=1
[Memo Note]
Band=MasterData
Rect=0,0,30,6
Text=[lxr]
Stretch=1
)");
    auto rows = std::make_shared<tv::report::TableRowSource>(QStringList{QStringLiteral("lxr")});
    // The first text cannot fit on one line of a 30 mm memo and must wrap; the second fits at the
    // designed size.
    rows->addRow({QStringLiteral("很长的备注文字，一行放不下，需要折成好几行才能完整显示出来。")});
    rows->addRow({QStringLiteral("短")});
    TfrDBDataSet ds;
    ds.setDataSet(rows);
    TfrReport rep;
    rep.setDataSet(&ds);
    ASSERT_TRUE(rep.LoadFromText(tmpl));
    ASSERT_TRUE(rep.PrepareReport()) << rep.lastError().toStdString();
    const auto& items = rep.preparedPages()->pages[0].items;
    // Exactly two items: one memo per row, with no other object in the template.
    ASSERT_EQ(items.size(), 2u);
    // The wrapped text has grown the memo past 10 mm from its designed 6 mm.
    EXPECT_GT(items[0].rect.height(), 10.0);
    // The second row starts where the grown first row ends, so the band grew with its memo and
    // nothing overlaps.
    EXPECT_NEAR(items[1].rect.top(), items[0].rect.bottom(), 1e-6);
    // The short row keeps the designed 6 mm height.
    EXPECT_NEAR(items[1].rect.height(), 6.0, 1e-6);
}

// One broken setup and a fragment of the message it must show.
struct BrokenCase {
    const char* name;
    QByteArray content;   // empty: no file at all
    const char* message;  // part of the message shown
};

class ReportFailure : public ::testing::TestWithParam<BrokenCase> {};

// Every failure must show exactly one message, leave no pages, and leave preview and PDF export as
// harmless no-ops.
TEST_P(ReportFailure, PrepareShowsTheMessageAndLeavesNoPages)
{
    const BrokenCase& c = GetParam();
    tvtest::TempDir dir;
    tvtest::ScriptedDialogs dialogs;
    // With empty content only the path is produced and no file is written, which gives the
    // missing-file case; otherwise the bytes are written under report/bill3.frf.
    const QString path = c.content.isEmpty() ? dir.file(QStringLiteral("report/bill3.frf"))
                                             : dir.write(QStringLiteral("report/bill3.frf"), c.content);
    auto rows = houseList(2);
    TfrDBDataSet ds;
    ds.setDataSet(rows);
    TfrReport rep;
    // Only the "no data bound" case leaves the report without a dataset; every other case binds
    // the two house rows.
    if (QByteArray(c.name) != "no data bound")
        rep.setDataSet(&ds);
    // The load result is ignored on purpose: the test needs exactly one dialog across load and
    // prepare together.
    rep.LoadFromFile(path);
    // Setting memos after a failed load must not crash, and FindObject still returns a usable
    // object.
    rep.SetMemoText(QStringLiteral("Memo_f1"), QStringLiteral("x"));   // harmless on a failed load
    rep.FindObject(QStringLiteral("Memo_f2"))->setText(QStringLiteral("x"));
    EXPECT_FALSE(rep.PrepareReport());
    EXPECT_EQ(rep.preparedPages(), nullptr);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().caption, QStringLiteral("提示信息"));
    EXPECT_TRUE(dialogs.last().text.contains(QString::fromUtf8(c.message))) << dialogs.last().text.toStdString();
    rep.ShowPreparedReport();   // nothing prepared: nothing shown, no crash
    // With nothing prepared, export returns false instead of writing an empty PDF.
    EXPECT_FALSE(rep.ExportToPdf(dir.file(QStringLiteral("x.pdf"))));
}

INSTANTIATE_TEST_SUITE_P(
    Templates, ReportFailure,
    ::testing::Values(
        BrokenCase{"missing file", {}, "报表模板文件不存在"},
        BrokenCase{"binary file", QByteArray("FRF\0\x01\x02", 6), "不是文本格式的报表模板"},
        BrokenCase{"not a template", "hello", "第 1 行"},
        BrokenCase{"unknown key", "[Report]\nPage=A4\n[Band MasterData]\nHeight=5\nColour=red\n", "第 5 行"},
        BrokenCase{"bad page", "[Report]\nPage=huge\n", "纸张"},
        BrokenCase{"memo without band", "[Report]\n[Memo M1]\nBand=Summary\nRect=0,0,10,5\n", "Summary 没有定义"},
        BrokenCase{"unknown field", "[Report]\n[Band MasterData]\nHeight=5\n[Memo M1]\nRect=0,0,10,5\nText=[nosuch]\n",
                   "字段“nosuch”在数据中不存在"},
        BrokenCase{"open bracket", "[Report]\n[Band MasterData]\nHeight=5\n[Memo M1]\nRect=0,0,10,5\nText=[lxr\n",
                   "缺少“]”"},
        BrokenCase{"no data bound", "[Report]\n[Band MasterData]\nHeight=5\n", "没有绑定数据"}),
    [](const ::testing::TestParamInfo<BrokenCase>& i) {
        // Spaces become underscores, so "missing file" gives the test name missing_file.
        std::string s = i.param.name;
        std::replace(s.begin(), s.end(), ' ', '_');
        return s;
    });

// A missing format prints numbers without trailing zeros. A format with ";" has positive, negative
// and zero sections, and an empty section prints nothing. Numeric strings are formatted as numbers
// and other strings pass through unchanged. Dates parse from text, and "mm" after "hh" means
// minutes. A null value prints empty.
TEST(ReportFormat, ValuesAsOperatorsReadThem)
{
    struct Case {
        QVariant value;
        const char* format;
        const char* want;
    };
    // For example, 2.675 is stored as a double slightly below 2.675, yet "0.00" must give 2.68,
    // and 1020.5 with "0" gives 1021; both round half up on the decimal value.
    const Case cases[] = {
        {1500.0, "", "1500"},
        {1020.9, "", "1020.9"},
        {0.1 + 0.2, "", "0.3"},
        {1732.0, "0.00", "1732.00"},
        {2.675, "0.00", "2.68"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {1020.5, "0", "1021"},
        {-1.0, "0.00;;0.00", ""},
        {0.0, "0.00;;0.00", "0.00"},
        {0.0, "0.00;-0.00;", ""},
        {-3.0, "0.00;(0.00)", "(3.00)"},
        {QStringLiteral("88.5"), "0.00", "88.50"},
        {QStringLiteral("现金"), "0.00", "现金"},
        {QStringLiteral("2016-03-05 14:07:09.000"), "yyyy-mm-dd", "2016-03-05"},
        {QStringLiteral("2016-3-5"), "yyyy年m月d日", "2016年3月5日"},
        {QStringLiteral("2016-03-05 14:07:09.000"), "hh:mm", "14:07"},
        {QStringLiteral("2016-03-05 14:07:09.000"), "yyyy-mm-dd hh:nn:ss", "2016-03-05 14:07:09"},
        {QDate(2016, 2, 29), "", "2016-02-29"},
        {QDateTime(QDate(2016, 2, 29), QTime(8, 5)), "", "2016-02-29 08:05:00"},
        {QVariant(), "0.00", ""},
        {true, "", "True"},
    };
    // A failure reports both the value and the format of the case that failed.
    for (const Case& c : cases)
        EXPECT_EQ(tv::report::formatValue(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.want))
            << c.value.toString().toStdString() << " | " << c.format;
}

TEST(ReportOutput, PdfCarriesTheReceiptText)
{
    tvtest::TempDir dir;
    auto rows = receiptRow();
    TfrDBDataSet ds;
    ds.setDataSet(rows);
    TfrReport rep;
    rep.setDataSet(&ds);
    ASSERT_TRUE(rep.LoadFromFile(templatePath(QStringLiteral("bill3.frf"))));
    rep.SetMemoText(QStringLiteral("Memo_f1"), QStringLiteral("电视费："));
    ASSERT_TRUE(rep.PrepareReport());
    const QString pdf = dir.file(QStringLiteral("bill3.pdf"));
    ASSERT_TRUE(rep.ExportToPdf(pdf));
    // pdfText extracts the PDF's text with pdftotext, as the message on the next line says.
    const QString text = pdfText(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext gave nothing";
    // pdftotext spaces letters its own way: compare without blanks.
    auto squeeze = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("[ \\t\\n]"))); };
    for (const QString& want : {QStringLiteral("房 租 收 费 收 据"), QStringLiteral("Sfd0000042"), QStringLiteral("A-302"),
                                QStringLiteral("张三"), QStringLiteral("壹仟柒佰叁拾贰元整"), QStringLiteral("电视费："),
                                QStringLiteral("1732.00"), QStringLiteral("沿此线剪开")})
        EXPECT_TRUE(squeeze(text).contains(squeeze(want))) << want.toStdString() << "\n" << text.toStdString();
    // pdftotext ends each page with a form feed, so a single \f means a single page.
    EXPECT_EQ(text.count(QStringLiteral("\f")), 1) << "one page";
}

TEST(ReportOutput, PageImageShowsInkWhereTheTitleIs)
{
    auto rows = receiptRow();
    TfrDBDataSet ds;
    ds.setDataSet(rows);
    TfrReport rep;
    rep.setDataSet(&ds);
    ASSERT_TRUE(rep.LoadFromFile(templatePath(QStringLiteral("bill3.frf"))));
    ASSERT_TRUE(rep.PrepareReport());
    const QImage img = tv::report::renderPageImage(*rep.preparedPages(), 0, 100);
    // A4 is 210 mm wide; at 100 dots per inch that is 826.77 px, and adding 0.5 before rounding
    // gives 827.
    ASSERT_EQ(img.width(), qRound(210 / 25.4 * 100 + 0.5));
    // Counts the pixels whose gray value is below 128 inside r, edges included.
    auto darkIn = [&](QRect r) {
        int dark = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                dark += qGray(img.pixel(x, y)) < 128;
        return dark;
    };
    // Pixels per millimetre at 100 dots per inch, about 3.937.
    const double px = 100 / 25.4;
    // The area from 60 mm to 150 mm across and 9 mm to 17 mm down is about 236,35 to 590,66 in
    // pixels; it must hold more than 50 dark pixels.
    EXPECT_GT(darkIn(QRect(int(60 * px), int(9 * px), int(90 * px), int(8 * px))), 50);   // the title
    // The top-left 9 mm × 7 mm corner (35 × 27 px) lies inside the margin, so no ink may fall
    // there.
    EXPECT_EQ(darkIn(QRect(0, 0, int(9 * px), int(7 * px))), 0);                            // the margin
    img.save(outputDir() + QStringLiteral("/report-bill3.png"));   // kept for a look by eye
}

TEST(ReportData, ClientDataSetRowsFeedTheReport)
{
    tv::data::ClientDataSet cds;
    // Three columns: a text column of width 20, a real and a date-time.
    cds.CreateDataSet({{QStringLiteral("fw_code"), tv::remote::ColumnKind::Text, 20},
                       {QStringLiteral("ysje"), tv::remote::ColumnKind::Real, 0},
                       {QStringLiteral("cldate"), tv::remote::ColumnKind::DateTime, 0}});
    const struct {
        const char* code;
        double amount;
        QDateTime date;
    } data[] = {{"C-1", 1500.5, QDateTime(QDate(2016, 3, 5), QTime(0, 0))}, {"C-2", 0, QDateTime()}};
    for (const auto& d : data) {
        cds.Append();
        cds.FieldByName(QStringLiteral("fw_code")).setAsString(QString::fromUtf8(d.code));
        // An amount of 0 is never written, so C-2's ysje stays null rather than becoming 0.
        if (d.amount != 0)
            cds.FieldByName(QStringLiteral("ysje")).setAsFloat(d.amount);
        cds.FieldByName(QStringLiteral("cldate")).setAsDateTime(d.date);
        cds.Post();
    }
    TfrDBDataSet ds;
    ds.setDataSet(&cds);
    TfrReport rep;
    rep.setDataSet(&ds);
    ASSERT_TRUE(rep.LoadFromText(QStringLiteral("[Report]\n[Band MasterData]\nHeight=6\n[Memo M]\nRect=0,0,100,6\n"
                                                "Text=[fw_code]/[ysje|0.00]/[cldate|yyyy年mm月dd日]\n")));
    ASSERT_TRUE(rep.PrepareReport()) << rep.lastError().toStdString();
    // Rows are separated by "\n". C-2's null amount and null date print as nothing even though
    // both carry formats, which gives "C-2//".
    EXPECT_EQ(rep.preparedPages()->pageText(0), QStringLiteral("C-1/1500.50/2016年03月05日\nC-2//"));
}

namespace {

// Prepares `tmpl` over `rows`, the messages going to `dialogs`.
std::shared_ptr<const tv::report::PreparedPages> prepare(const QString& tmpl,
                                                         std::shared_ptr<tv::report::TableRowSource> rows)
{
    TfrDBDataSet ds;
    ds.setDataSet(rows);
    TfrReport rep;
    rep.setDataSet(&ds);
    // Either failure returns null. The messages go to whatever ScriptedDialogs the caller set up,
    // and the returned shared pages outlive rep.
    if (!rep.LoadFromText(tmpl) || !rep.PrepareReport())
        return nullptr;
    return rep.preparedPages();
}

// Returns the first item with that name on the given page, or null. The pointer points into p and
// stays valid only while p does.
const tv::report::DrawItem* item(const tv::report::PreparedPages& p, const QString& name, int page = 0)
{
    for (const auto& it : p.pages[size_t(page)].items)
        if (it.objectName == name)
            return &it;
    return nullptr;
}

} // namespace

// Names the program provides ([FeeName0]) and fields a template may name
// though the data lacks them ([?ylsr]): what each prints.
TEST(ReportValues, NamedValuesAndOptionalFields)
{
    // The destructor re-registers the configured captions, so later tests get them back even if an
    // ASSERT ends this test early.
    struct PutBack {
        ~PutBack() { registerConfiguredCaptions(); }
    } putBack;
    // Only FeeName0 and DepositName1 resolve; every other name returns nullopt and falls through
    // to the data fields.
    tv::report::setReportValues([](const QString& n) -> std::optional<QString> {
        if (n == QLatin1String("FeeName0"))
            return QStringLiteral("电[视]费");
        if (n == QLatin1String("DepositName1"))
            return QStringLiteral("房屋押金");
        return std::nullopt;
    });
    struct Case {
        const char* text;
        const char* want;
    };
    // "[?name]" marks a field as optional: receiptRow has no ylsr, so it prints empty and its SUM
    // prints empty too, while ysje formats with "0" to 1732.
    const Case cases[] = {
        {"[FeeName0]：[dsf|0.00]", "电[视]费：30.00"},   // a "[" in a value is printed as it is
        {"[DepositName1]", "房屋押金"},
        {"盈收[?ylsr|0.00]/[?ysje|0]", "盈收/1732"},
        {"[SUM(?ylsr)|0]|[SUM(?ysje)|0]", "|1732"},
        {"[fw_code]", "A-302"},
    };
    for (const Case& c : cases) {
        // Each case gets its own dialogs, so a failure message shown is the one from that case.
        tvtest::ScriptedDialogs dialogs;
        const auto pages = prepare(QStringLiteral("[Report]\n[Band MasterData]\nHeight=6\n[Memo M]\nRect=0,0,150,6\nText=") +
                                       QString::fromUtf8(c.text) + QLatin1Char('\n'),
                                   receiptRow());
        ASSERT_TRUE(pages) << c.text << " " << dialogs.last().text.toStdString();
        EXPECT_EQ(pages->pageText(0), QString::fromUtf8(c.want)) << c.text;
    }
    // With no value provider registered, [FeeName0] is an unknown field, so prepare fails and its
    // message names it.
    tv::report::setReportValues({});
    tvtest::ScriptedDialogs dialogs;
    EXPECT_FALSE(prepare(QStringLiteral("[Report]\n[Band MasterData]\nHeight=6\n[Memo M]\nRect=0,0,50,6\nText=[FeeName0]\n"),
                         receiptRow()));
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("FeeName0")));
}

// A report over no rows says so instead of printing an empty page.
TEST(ReportValues, NoRowsShowsTheTemplatesMessage)
{
    struct Case {
        const char* extra;
        const char* message;
    };
    // The first case has no NoDataText and shows the default message; the second shows the
    // template's own text in its place.
    for (const Case& c : {Case{"", "没有需要打印的数据！"}, Case{"NoDataText=没有数据打印\n", "没有数据打印"}}) {
        tvtest::ScriptedDialogs dialogs;
        TfrDBDataSet ds;
        ds.setDataSet(houseList(0));
        TfrReport rep;
        rep.setDataSet(&ds);
        ASSERT_TRUE(rep.LoadFromText(QStringLiteral("[Report]\n") + QString::fromUtf8(c.extra) +
                                     QStringLiteral("[Band MasterData]\nHeight=6\n[Memo M]\nRect=0,0,50,6\nText=[fw_code]\n")));
        EXPECT_FALSE(rep.PrepareReport());
        EXPECT_EQ(rep.preparedPages(), nullptr);
        ASSERT_EQ(dialogs.count(), 1);
        EXPECT_EQ(dialogs.last().text, QString::fromUtf8(c.message));
    }
}

// Long text is never cut: a memo prints it smaller, or (Stretch=1) grows and
// pushes what lies below it down, its row-mates growing with it.
TEST(ReportLayout, LongTextShrinksOrStretchesAndPushesDown)
{
    const QString tmpl = QStringLiteral(R"([Report]
Page=A5
[Band MasterData]
Height=30
[Memo Name]
Rect=0,22,30,7
Text=[lxr]
Frame=All
[Memo Fixed]
Rect=30,22,30,7
Text=[lxr]
Shrink=0
[Memo Label]
Rect=60,0,20,7
Text=备注
Frame=All
[Memo Note]
Rect=80,0,40,7
Text=[lxr][lxr][lxr]
Stretch=1
Frame=All
[Memo Below]
Rect=0,10,120,6
Text=客户签字：
[Line Under]
Points=0,20,120,20
)");
    auto rows = std::make_shared<tv::report::TableRowSource>(QStringList{QStringLiteral("lxr")});
    const QString longName = QStringLiteral("上海浦东新区张江高科技园区某某某某信息技术有限公司驻场代表");
    rows->addRow({longName});
    rows->addRow({QStringLiteral("短")});
    const auto pages = prepare(tmpl, rows);
    ASSERT_TRUE(pages);
    const auto& first = pages->pages[0].items;
    // Both rows produce the same set of items, so the first page's count must be even.
    ASSERT_EQ(first.size() % 2, 0u);
    // item() returns the first match on the page, which belongs to the first row, the one with the
    // long name.
    const auto* name = item(*pages, QStringLiteral("Name"));
    const auto* fixed = item(*pages, QStringLiteral("Fixed"));
    const auto* label = item(*pages, QStringLiteral("Label"));
    const auto* note = item(*pages, QStringLiteral("Note"));
    const auto* below = item(*pages, QStringLiteral("Below"));
    ASSERT_TRUE(name && fixed && label && note && below);
    EXPECT_TRUE(tv::report::textFits(*name));
    EXPECT_LT(name->font.size, 10.0);
    EXPECT_FALSE(tv::report::textFits(*fixed)) << "Shrink=0 keeps the size";
    EXPECT_TRUE(tv::report::textFits(*note));
    EXPECT_GT(note->rect.height(), 7.5);
    // Label sits in the same row as Note and grows to the same height, although its own text is
    // short.
    EXPECT_NEAR(label->rect.height(), note->rect.height(), 1e-6) << "the row stays even";
    // Shrinking changes the font, not the box, so Name keeps its 7 mm height.
    EXPECT_NEAR(name->rect.height(), 7, 1e-6);
    // grown is the extra height Note took. If Note reached 14 mm, grown would be 7 and Below would
    // start 17 mm under Note's top.
    const double grown = note->rect.height() - 7;
    EXPECT_NEAR(below->rect.top(), note->rect.top() + 10 + grown, 1e-6) << "pushed down";
    EXPECT_NEAR(name->rect.top(), note->rect.top() + 22 + grown, 1e-6);
    // The second row starts below the grown first one; its short text keeps the designed sizes.
    const tv::report::DrawItem* second = nullptr;
    // The second row's Name is found by its text, because item() would return the first row's.
    for (const auto& it : first)
        if (it.objectName == QLatin1String("Name") && it.text == QStringLiteral("短"))
            second = &it;
    ASSERT_TRUE(second) << pages->count() << " " << pages->pageText(0).toStdString();
    // The first Name starts at band top + 22 + grown and the second at band top + (30 + grown) +
    // 22, so a difference of exactly 30 means the band grew by grown.
    EXPECT_NEAR(second->rect.top() - name->rect.top(), 30, 1e-6) << "the band grew by as much";
    EXPECT_NEAR(second->rect.height(), 7, 1e-6);
    EXPECT_DOUBLE_EQ(second->font.size, 10.0);
}
