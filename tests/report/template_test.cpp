// Every shipped template rendered as the customer gets it, with nothing set by
// a form: long names, four deposits, the office's configured captions (one with
// a "["), distinct amounts. What the page must show: the configured captions and
// no placeholders, every figure of a total printed, no text cut at its box, and
// the template's own message when there is nothing to print.
#include "ReportTestData.h"

#include "platform/report/FrReport.h"
#include "tests/support/ScriptedDialogs.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace reporttest;

namespace {

// The address and note that follow are long enough to force every template to shrink or wrap them.
const QString kLongName = QStringLiteral("欧阳娜娜丽莎阿卜杜拉穆罕默德买买提艾力江热依拉古丽努尔阿依提");   // 30 characters
const QString kLongAddress = QStringLiteral("新疆维吾尔自治区乌鲁木齐市天山区解放南路幸福花园小区十八号楼三单元一千二百零一室");
const QString kLongNote = QStringLiteral("租户要求更换厨房水龙头并维修卫生间排风扇，费用由房东承担，下月初安排师傅上门处理，钥匙放在物业前台。");

// The same rows with some cells replaced (every column of that name).
std::shared_ptr<tv::report::TableRowSource> with(std::shared_ptr<tv::report::TableRowSource> rows,
                                                 const QHash<QString, QVariant>& cells)
{
    // Copies every row, replacing a cell whenever the cells hash holds its lower-cased column
    // name. Keys must therefore be lower case, and a key that names no column is ignored instead
    // of adding a column.
    auto out = std::make_shared<tv::report::TableRowSource>(rows->fieldNames());
    for (int r = 0; r < rows->rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < rows->fieldNames().size(); ++c) {
            const QString f = rows->fieldNames()[c].toLower();
            row << (cells.contains(f) ? cells.value(f) : rows->value(r, c));
        }
        out->addRow(row);
    }
    return out;
}

// The eight fees with distinct amounts, under the names of each kind of row.
QHash<QString, QVariant> fees(const QString& first, const QString& second)
{
    // Distinct amounts adding up to 346, so a figure printed under the wrong caption still shows
    // up in the sums. The first two names differ by row kind: dsf and swf, or rzds and rzqt.
    return {{first, 31.0},         {second, 12.0},        {QStringLiteral("field1"), 23.0}, {QStringLiteral("field2"), 34.0},
            {QStringLiteral("field3"), 45.0}, {QStringLiteral("field4"), 56.0}, {QStringLiteral("field5"), 67.0},
            {QStringLiteral("field6"), 78.0}};
}

QHash<QString, QVariant> operator+(QHash<QString, QVariant> a, const QHash<QString, QVariant>& b)
{
    // QHash::insert(const QHash&) replaces a's value for every key the two hashes share, so the
    // right-hand operand wins.
    a.insert(b);
    return a;
}

// 1600 + 300 + 200 + 100 = 2200, the deposit total that the rows below set.
const QHash<QString, QVariant> kDeposits{{QStringLiteral("yj1"), 1600.0}, {QStringLiteral("yj2"), 300.0},
                                         {QStringLiteral("yj3"), 200.0},  {QStringLiteral("yj4"), 100.0}};

std::shared_ptr<tv::report::TableRowSource> billRows()
{
    // With fwzj at 1500, the bill parts give 1500 + 346 + 28 + 144 = 2018, the amount set for zj,
    // ysje and ssje.
    return with(receiptRow(), fees(QStringLiteral("dsf"), QStringLiteral("swf")) +
                                  QHash<QString, QVariant>{{QStringLiteral("lxr"), kLongName},
                                                           {QStringLiteral("memo"), kLongNote},
                                                           {QStringLiteral("lsfy"), 28.0},
                                                           {QStringLiteral("ydfy"), 144.0},
                                                           {QStringLiteral("zj"), 2018.0},
                                                           {QStringLiteral("ysje"), 2018.0},
                                                           {QStringLiteral("ssje"), 2018.0}});
}

std::shared_ptr<tv::report::TableRowSource> unpaidBillRows()
{
    // The unpaid-bill receipt's query binds the house's expand1 as mj: "0".
    return with(billRows(), {{QStringLiteral("mj"), QStringLiteral("0")}});
}

std::shared_ptr<tv::report::TableRowSource> noticeRows()
{
    // Sets fwzj to 1500, so the parts again add up to ysje 2018.
    return with(noticeRow(), fees(QStringLiteral("dsf"), QStringLiteral("swf")) +
                                 QHash<QString, QVariant>{{QStringLiteral("lxr"), kLongName},
                                                          {QStringLiteral("fwzj"), 1500.0},
                                                          {QStringLiteral("lsfy"), 28.0},
                                                          {QStringLiteral("ydfy"), 144.0},
                                                          {QStringLiteral("ysje"), 2018.0}});
}

std::shared_ptr<tv::report::TableRowSource> checkoutRows()
{
    // tfje = yj − (thfz + wyj + lsfy + ydfy + fees) = 2200 − (300 + 50 + 28 + 144 + 346) = 1332.
    return with(checkoutRow(), fees(QStringLiteral("dsf"), QStringLiteral("swf")) + kDeposits +
                                   QHash<QString, QVariant>{{QStringLiteral("lxr"), kLongName},
                                                            {QStringLiteral("memo"), kLongNote},
                                                            {QStringLiteral("yj"), 2200.0},
                                                            {QStringLiteral("thfz"), 300.0},
                                                            {QStringLiteral("wyj"), 50.0},
                                                            {QStringLiteral("lsfy"), 28.0},
                                                            {QStringLiteral("ydfy"), 144.0},
                                                            {QStringLiteral("tfje"), 1332.0}});
}

std::shared_ptr<tv::report::TableRowSource> checkinRows()
{
    // dxze1 = yjfy + fees = 1500 + 346 = 1846, and hj = dxze1 + sbyj = 1846 + 2200 = 4046.
    return with(checkinReceiptRow(), fees(QStringLiteral("rzds"), QStringLiteral("rzqt")) + kDeposits +
                                         QHash<QString, QVariant>{{QStringLiteral("name"), kLongName},
                                                                  {QStringLiteral("zkhname"), kLongName},
                                                                  {QStringLiteral("memo"), kLongNote},
                                                                  {QStringLiteral("yjfy"), 1500.0},
                                                                  {QStringLiteral("dxze1"), 1846.0},
                                                                  {QStringLiteral("sbyj"), 2200.0},
                                                                  {QStringLiteral("hj"), 4046.0}});
}

std::shared_ptr<tv::report::TableRowSource> depositRows()
{
    // sbyj 2200 is the sum of the four deposits in kDeposits.
    return with(depositNoteRow(), kDeposits + QHash<QString, QVariant>{{QStringLiteral("name"), kLongName},
                                                                       {QStringLiteral("expand3"), kLongAddress},
                                                                       {QStringLiteral("sbyj"), 2200.0}});
}

QHash<QString, QVariant> slipCells()
{
    // On slips the deposits are yj (first), yj1 (second), yj2 and yj3.
    return fees(QStringLiteral("dsf"), QStringLiteral("swf")) +
           QHash<QString, QVariant>{{QStringLiteral("khname"), kLongName}, {QStringLiteral("expand20"), kLongNote},
                                    {QStringLiteral("yj"), 1600.0},        {QStringLiteral("yj1"), 300.0},
                                    {QStringLiteral("yj2"), 200.0},        {QStringLiteral("yj3"), 100.0},
                                    {QStringLiteral("fwzj"), 1000.0},      {QStringLiteral("lsfy"), 28.0},
                                    {QStringLiteral("ydfy"), 144.0},       {QStringLiteral("hj"), 3718.0}};
}

std::shared_ptr<tv::report::TableRowSource> feeSlipRows() { return with(feeSlipRow(), slipCells()); }
std::shared_ptr<tv::report::TableRowSource> ownerSlipRows() { return with(ownerSlipRow(), slipCells()); }

std::shared_ptr<tv::report::TableRowSource> contractRows()
{
    QHash<QString, QVariant> cells = kDeposits + QHash<QString, QVariant>{{QStringLiteral("name"), kLongName},
                                                                          {QStringLiteral("jgdz"), kLongAddress},
                                                                          {QStringLiteral("memo"), kLongNote},
                                                                          {QStringLiteral("sbyj"), 2200.0}};
    // Contract rows name the fees f1 to f8 and get the same amounts as fees() gives elsewhere.
    const double amounts[] = {31, 12, 23, 34, 45, 56, 67, 78};
    for (int i = 0; i < 8; ++i)
        cells.insert(QStringLiteral("f%1").arg(i + 1), amounts[i]);
    return with(contractRow(), cells);
}

std::shared_ptr<tv::report::TableRowSource> incomeRows()
{
    return with(reporttest::incomeRow(), {{QStringLiteral("expand3"), kLongName}, {QStringLiteral("expand20"), kLongNote}});
}

std::shared_ptr<tv::report::TableRowSource> expenseRows()
{
    return with(reporttest::expenseRow(), {{QStringLiteral("name"), kLongAddress}, {QStringLiteral("expand20"), kLongNote}});
}

// A total and the figures it is made of (a minus sign: subtracted).
struct Sum {
    const char* total;
    QStringList parts;
};

// Bit flags for the caption groups a template must show; they combine with |, and 0 means none.
enum Shows { Fees = 1, Deposits = 2, Utilities = 4 };

// absent lists texts the page must not contain; it defaults to empty.
struct TemplateCase {
    const char* file;
    std::shared_ptr<tv::report::TableRowSource> (*rows)();
    int shows;
    std::vector<Sum> sums;
    QStringList whole;     // texts that must appear whole on the page
    const char* noData;    // said for no rows
    QStringList absent = {};
};

const QStringList kBillParts{QStringLiteral("fwzj"),   QStringLiteral("dsf"),    QStringLiteral("swf"),
                             QStringLiteral("field1"), QStringLiteral("field2"), QStringLiteral("field3"),
                             QStringLiteral("field4"), QStringLiteral("field5"), QStringLiteral("field6"),
                             QStringLiteral("lsfy"),   QStringLiteral("ydfy")};
const QStringList kDepositParts{QStringLiteral("yj1"), QStringLiteral("yj2"), QStringLiteral("yj3"), QStringLiteral("yj4")};
// rsfy and mqfy are part of an owner slip's total but never anything but 0.
const QStringList kSlipParts{QStringLiteral("yj"),     QStringLiteral("yj1"),    QStringLiteral("yj2"),
                             QStringLiteral("yj3"),    QStringLiteral("fwzj"),   QStringLiteral("lsfy"),
                             QStringLiteral("ydfy"),   QStringLiteral("dsf"),    QStringLiteral("swf"),
                             QStringLiteral("field1"), QStringLiteral("field2"), QStringLiteral("field3"),
                             QStringLiteral("field4"), QStringLiteral("field5"), QStringLiteral("field6")};

// Prefixes each name with '-' so Sum subtracts it.
QStringList minus(const QStringList& l)
{
    QStringList out;
    for (const QString& s : l)
        out << QLatin1Char('-') + s;
    return out;
}

class ShippedPaper : public ::testing::TestWithParam<TemplateCase> {};

// Reads the first row's cell for that field as a double.
double cell(const tv::report::RowSource& rows, const QString& field)
{
    return rows.value(0, rows.fieldIndex(field)).toDouble();
}

} // namespace

// Renders each shipped template over rows with long texts and distinct amounts, with no memo set
// by a form, and checks captions, placeholders, fitting and totals on its single page.
TEST_P(ShippedPaper, ShowsTheConfiguredCaptionsEveryFigureOfItsTotalsAndNothingCut)
{
    const TemplateCase& c = GetParam();
    tvtest::ScriptedDialogs dialogs;
    auto rows = c.rows();
    TfrDBDataSet ds;
    ds.setDataSet(rows);
    TfrReport rep;
    rep.setDataSet(&ds);
    ASSERT_TRUE(rep.LoadFromFile(templatePath(QString::fromUtf8(c.file)))) << rep.lastError().toStdString();
    ASSERT_TRUE(rep.PrepareReport()) << rep.lastError().toStdString();
    EXPECT_EQ(dialogs.count(), 0);
    const auto pages = rep.preparedPages();
    // Even with the long texts, each template must stay on a single page.
    ASSERT_EQ(pages->count(), 1);
    const QString text = pages->pageText(0);
    tv::report::renderPageImage(*pages, 0, 110)
        .save(outputDir() + QStringLiteral("/paper-%1.png").arg(QString::fromUtf8(c.file).section(QLatin1Char('.'), 0, 0)));

    const Captions& cap = configuredCaptions();
    // The required texts are the case's whole texts plus the configured captions of each group in
    // shows.
    QStringList want = c.whole;
    if (c.shows & Fees)
        want += cap.fees;
    if (c.shows & Deposits)
        want += cap.deposits;
    if (c.shows & Utilities)
        want << cap.water << cap.power;
    for (const QString& w : want)
        EXPECT_TRUE(text.contains(w)) << "missing: " << w.toStdString();
    for (const QString& a : c.absent)
        EXPECT_FALSE(text.contains(a)) << "shown: " << a.toStdString();

    // No placeholder caption, and no text cut at its box.
    static const QRegularExpression placeholder(QStringLiteral("^(费用[1-8一二三四五六七八]|押金[1-4]|水|电)：?$"));
    QSet<QString> figures;
    static const QRegularExpression number(QStringLiteral("-?\\d+\\.\\d\\d"));
    // Only text items are checked. The placeholder pattern is anchored, so a text consisting only
    // of, say, "费用一：" fails, while a caption followed by an amount does not. figures collects
    // every signed number with two decimals, so "¥2018.00" yields "2018.00".
    for (const auto& it : pages->pages[0].items) {
        if (it.kind != tv::report::DrawItem::Kind::Text)
            continue;
        EXPECT_FALSE(placeholder.match(it.text).hasMatch()) << it.objectName.toStdString() << ": " << it.text.toStdString();
        EXPECT_TRUE(tv::report::textFits(it)) << it.objectName.toStdString() << " cut: " << it.text.toStdString();
        for (auto m = number.globalMatch(it.text); m.hasNext();)
            figures.insert(m.next().captured());
    }

    // Every figure of a total is printed, and they make the total (whole-yuan rounding aside).
    for (const Sum& s : c.sums) {
        double sum = 0;
        // part is a copy, so removing the '-' does not change the case's list.
        for (QString part : s.parts) {
            const bool negative = part.startsWith(QLatin1Char('-'));
            part.remove(QLatin1Char('-'));
            const double v = cell(*rows, part);
            // Each part must be printed exactly as two decimals, so 31 must appear as "31.00", and
            // a part of 0 must appear as "0.00".
            EXPECT_TRUE(figures.contains(QString::number(v, 'f', 2))) << s.total << ": " << part.toStdString() << " not printed";
            sum += negative ? -v : v;
        }
        const double total = cell(*rows, QString::fromUtf8(s.total));
        EXPECT_TRUE(figures.contains(QString::number(total, 'f', 2))) << s.total << " not printed";
        // A gap under 1 allows for rounding to whole yuan while still catching a missing or
        // doubled part.
        EXPECT_LT(std::fabs(sum - total), 1.0) << s.total;
    }
}

TEST_P(ShippedPaper, NoRowsGivesTheMessageInsteadOfABlankPage)
{
    const TemplateCase& c = GetParam();
    tvtest::ScriptedDialogs dialogs;
    // The rows have the same columns and no data, so the only difference is that nothing is left
    // to print.
    auto rows = std::make_shared<tv::report::TableRowSource>(c.rows()->fieldNames());
    TfrDBDataSet ds;
    ds.setDataSet(rows);
    TfrReport rep;
    rep.setDataSet(&ds);
    ASSERT_TRUE(rep.LoadFromFile(templatePath(QString::fromUtf8(c.file))));
    EXPECT_FALSE(rep.PrepareReport());
    ASSERT_EQ(dialogs.count(), 1);
    // The message must equal the template's own no-data text exactly, and those texts differ from
    // template to template.
    EXPECT_EQ(dialogs.last().text, QString::fromUtf8(c.noData));
}

// Positional fields: file, rows, shows, sums, whole texts and no-data message, with the absent
// texts optional at the end.
INSTANTIATE_TEST_SUITE_P(
    Report, ShippedPaper,
    ::testing::Values(
        TemplateCase{"bill3.frf", &billRows, Fees | Utilities, {{"ssje", kBillParts}}, {kLongName, kLongNote}, "请选择要打印的数据！"},
        TemplateCase{"bill.frf", &unpaidBillRows, Fees | Utilities, {{"ysje", kBillParts}}, {kLongName}, "没有需要打印的数据！",
                     {QStringLiteral("\n0\n")}},
        TemplateCase{"bill2.frf", &noticeRows, Fees | Utilities, {{"ysje", kBillParts}}, {kLongName}, "没有需要打印的数据！"},
        TemplateCase{"Check-out.frf", &checkoutRows, Fees | Deposits | Utilities,
                     {{"yj", kDepositParts},
                      {"tfje", QStringList{QStringLiteral("yj")} +
                                   minus({QStringLiteral("thfz"), QStringLiteral("wyj"), QStringLiteral("lsfy"),
                                          QStringLiteral("ydfy"), QStringLiteral("dsf"), QStringLiteral("swf"),
                                          QStringLiteral("field1"), QStringLiteral("field2"), QStringLiteral("field3"),
                                          QStringLiteral("field4"), QStringLiteral("field5"), QStringLiteral("field6")})}},
                     {kLongName, kLongNote}, "没有需要打印的数据！"},
        TemplateCase{"receipt.frf", &checkinRows, Fees | Deposits,
                     {{"sbyj", kDepositParts},
                      {"dxze1", {QStringLiteral("yjfy"), QStringLiteral("rzds"), QStringLiteral("rzqt"), QStringLiteral("field1"),
                                 QStringLiteral("field2"), QStringLiteral("field3"), QStringLiteral("field4"),
                                 QStringLiteral("field5"), QStringLiteral("field6")}},
                      {"hj", {QStringLiteral("dxze1"), QStringLiteral("sbyj")}}},
                     {kLongName}, "没有需要打印的信息！"},
        TemplateCase{"yajin.frf", &depositRows, Deposits, {{"sbyj", kDepositParts}}, {kLongName, kLongAddress}, "没有数据打印"},
        TemplateCase{"bfy.frf", &feeSlipRows, Fees | Deposits | Utilities, {{"hj", kSlipParts}}, {kLongName, kLongNote},
                     "没有数据打印"},
        TemplateCase{"bfy_yz.frf", &ownerSlipRows, Fees | Deposits | Utilities, {{"hj", kSlipParts}}, {kLongName, kLongNote},
                     "没有数据打印"},
        TemplateCase{"contract.frf", &contractRows, Fees | Deposits | Utilities, {{"sbyj", kDepositParts}},
                     {kLongName, kLongAddress, kLongNote}, "没有需要打印的数据！"},
        TemplateCase{"Other.frf", &incomeRows, 0, {}, {kLongName, kLongNote}, "没有数据打印！"},
        TemplateCase{"Other1.frf", &expenseRows, 0, {}, {kLongAddress, kLongNote}, "没有数据打印！"}),
    [](const ::testing::TestParamInfo<TemplateCase>& i) {
        // Keeps only letters and digits so each template name is a legal, distinct gtest name.
        std::string s = i.param.file;
        s.erase(std::remove_if(s.begin(), s.end(), [](char ch) { return !std::isalnum(uchar(ch)); }), s.end());
        return s;
    });

// The income and expense slips print each field once, under its own caption.
TEST(ShippedPaper, IncomeAndExpenseSlipsPrintEachFieldOnce)
{
    struct Case {
        const char* file;
        std::shared_ptr<tv::report::TableRowSource> (*rows)();
        QStringList once;
    };
    for (const Case& c : {Case{"Other.frf", &incomeRows, {QStringLiteral("杂项"), QStringLiteral("Q-2"), QStringLiteral("郑十")}},
                          Case{"Other1.frf", &expenseRows, {QStringLiteral("杂项"), QStringLiteral("贰佰元整")}}}) {
        // The record's expand2 holds its type's name, the same text as srlx / zclx.
        auto rows = with(c.rows(), {{QStringLiteral("zdb"), QStringLiteral("郑十")}, {QStringLiteral("expand2"), QStringLiteral("杂项")}});
        TfrDBDataSet ds;
        ds.setDataSet(rows);
        TfrReport rep;
        rep.setDataSet(&ds);
        ASSERT_TRUE(rep.LoadFromFile(templatePath(QString::fromUtf8(c.file))));
        ASSERT_TRUE(rep.PrepareReport());
        QStringList texts;
        // Counting over the joined item texts catches a duplicate on any item of the first page.
        for (const auto& it : rep.preparedPages()->pages[0].items)
            texts << it.text;
        for (const QString& w : c.once)
            EXPECT_EQ(texts.join(QLatin1Char('\n')).count(w), 1) << c.file << " " << w.toStdString();
    }
}

// The statistics table over both windows' rows: each figure under its own
// caption (租金 the rent, 闲置 the idle amount, 合计 the row total, 盈收 and 押金
// for the profit rows), long fee names in the headers whole, sums at the end.
TEST(ShippedPaper, StatisticsColumnsStandUnderTheirCaptions)
{
    const Captions& cap = configuredCaptions();
    struct Column {
        QString caption;
        const char* field;
        double value;
    };
    // Caption, source column and the value every row holds for it. The fee and utility captions
    // come from the configured captions.
    const std::vector<Column> columns{
        {QStringLiteral("合计"), "ysje", 2000},   {QStringLiteral("盈收"), "ylsr", 1500}, {QStringLiteral("押金"), "yjhj", 500},
        {QStringLiteral("闲置"), "yjf", 300},     {QStringLiteral("租金"), "zj", 1100},   {cap.water, "lsf", 40},
        {cap.power, "df", 60},                    {cap.fees[0], "dsf", 31},               {cap.fees[1], "qtf", 12},
        {cap.fees[2], "field1", 23},              {cap.fees[3], "field2", 34},            {cap.fees[4], "field3", 45},
        {cap.fees[5], "field4", 56},              {cap.fees[6], "field5", 67},            {cap.fees[7], "field6", 78},
        {QStringLiteral("违约金"), "wyj", 5}};
    // The rent statistics read dzday's own rows; the profit statistics sum them per house and client.
    const QStringList rentFields{QStringLiteral("czy"), QStringLiteral("fw_code"), QStringLiteral("khname"),
                                 QStringLiteral("ysje"), QStringLiteral("yjf"), QStringLiteral("zj"), QStringLiteral("lsf"),
                                 QStringLiteral("df"), QStringLiteral("dsf"), QStringLiteral("qtf"), QStringLiteral("field1"),
                                 QStringLiteral("field2"), QStringLiteral("field3"), QStringLiteral("field4"),
                                 QStringLiteral("field5"), QStringLiteral("field6"), QStringLiteral("wyj"),
                                 QStringLiteral("yj1"), QStringLiteral("yj2")};
    // The profit rows drop czy, ysje, yj1 and yj2 and gain ylsr and yjhj, so 合计 is empty for them,
    // while 盈收 and 押金 are empty for the rent rows.
    QStringList profitFields = rentFields;
    profitFields.removeOne(QStringLiteral("czy"));
    profitFields.removeOne(QStringLiteral("ysje"));
    profitFields.removeOne(QStringLiteral("yj1"));
    profitFields.removeOne(QStringLiteral("yj2"));
    profitFields << QStringLiteral("ylsr") << QStringLiteral("yjhj");

    for (const QStringList& fields : {rentFields, profitFields}) {
        const int n = 40;
        auto rows = std::make_shared<tv::report::TableRowSource>(fields);
        for (int r = 0; r < n; ++r) {
            QVariantList cells;
            for (const QString& f : fields) {
                // Columns not listed above (czy, yj1, yj2) default to 0.0. fw_code runs A#101 to
                // A#140, and only the first row carries the long name.
                QVariant v = 0.0;
                for (const Column& c : columns)
                    if (f == QLatin1String(c.field))
                        v = c.value;
                if (f == QLatin1String("fw_code"))
                    v = QStringLiteral("A#%1").arg(101 + r);
                if (f == QLatin1String("khname"))
                    v = r == 0 ? kLongName : QStringLiteral("张三");
                cells << v;
            }
            rows->addRow(cells);
        }
        TfrDBDataSet ds;
        ds.setDataSet(rows);
        TfrReport rep;
        rep.setDataSet(&ds);
        ASSERT_TRUE(rep.LoadFromFile(templatePath(QStringLiteral("tjb.frf"))));
        rep.SetMemoText(QStringLiteral("memoTitle"), QStringLiteral("全部楼栋统计表2016年3月"));
        ASSERT_TRUE(rep.PrepareReport()) << rep.lastError().toStdString();
        const auto pages = rep.preparedPages();
        ASSERT_GE(pages->count(), 2);
        tv::report::renderPageImage(*pages, 0, 110)
            .save(outputDir() + QStringLiteral("/paper-tjb-%1.png").arg(fields.contains(QStringLiteral("ylsr")) ? 2 : 1));
        for (int p = 0; p < pages->count(); ++p)
            for (const auto& it : pages->pages[size_t(p)].items)
                EXPECT_TRUE(it.kind != tv::report::DrawItem::Kind::Text || tv::report::textFits(it))
                    << "page " << p << " " << it.objectName.toStdString() << " cut: " << it.text.toStdString();

        // Under each caption of the first page, the first row's figure (empty where the rows lack the column).
        const auto& items = pages->pages[0].items;
        // firstRowTop stays far down the page if A#101 is not found, and then no cell lines up
        // with it.
        double firstRowTop = 1e9;
        for (const auto& it : items)
            if (it.text == QLatin1String("A#101"))
                firstRowTop = it.rect.top();
        for (const Column& c : columns) {
            const tv::report::DrawItem* head = nullptr;
            const tv::report::DrawItem* cellItem = nullptr;
            // Keeps the last item whose text equals the caption.
            for (const auto& it : items)
                if (it.text == c.caption)
                    head = &it;
            ASSERT_TRUE(head) << c.caption.toStdString();
            // The first row's cell is the item whose left edge and top match the caption's left
            // and the first row's top to within 0.01 mm.
            for (const auto& it : items)
                if (std::fabs(it.rect.left() - head->rect.left()) < 0.01 && std::fabs(it.rect.top() - firstRowTop) < 0.01)
                    cellItem = &it;
            ASSERT_TRUE(cellItem) << c.caption.toStdString();
            // A column present in these rows must print as two decimals, for example 2000.00 under
            // 合计; an absent one must print empty.
            const QString want = fields.contains(QLatin1String(c.field)) ? QString::number(c.value, 'f', 2) : QString();
            EXPECT_EQ(cellItem->text, want) << c.caption.toStdString();
        }
        // The sums close the last page.
        const QString last = pages->pageText(pages->count() - 1);
        EXPECT_TRUE(last.contains(QStringLiteral("合计：%1 行").arg(n)));
        // Forty rows × zj 1100 = 44000.00 for rent, and 40 × yjf 300 = 12000.00 for idle.
        EXPECT_TRUE(last.contains(QStringLiteral("44000.00"))) << "rent";
        EXPECT_TRUE(last.contains(QStringLiteral("12000.00"))) << "idle";
    }
}
