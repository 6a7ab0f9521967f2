// Helpers that need no server: quick-search filters, the query catalogue, the
// document-number rule, input checks and the edit-mode toggle.
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_DocNo.h"
#include "core/DataModule_Search.h"
#include "core/DataModule_Sql.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/GridView.h"
#include "tests/support/Environment.h"
#include "tests/support/ScriptedDialogs.h"

#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Joins entries with a carriage return, the separator the filter functions put between matching
// lines; cr({"x", "李四"}) is "x", CR, "李四", and an empty list gives an empty string.
QString cr(const QStringList& lines)
{
    return lines.join(QChar(13));
}

// Each row pairs a server reply with the entries ParseCommaText must return. Commas and unquoted
// blanks both split, and double quotes keep blanks and commas inside one entry. A doubled quote
// inside quotes stands for one quote, blanks before an entry are dropped, and a trailing comma
// adds a final empty entry.
TEST(QuickSearch, CommaTextTable)
{
    const struct {
        const char* reply;
        QStringList entries;
    } cases[] = {
        {"张三,李四,", {"张三", "李四", ""}},
        {"张三,李四", {"张三", "李四"}},
        {"\"张 三\",x", {"张 三", "x"}},
        {"\"a\"\"b,c\"", {"a\"b,c"}},
        {"张 三", {"张", "三"}},
        {"  a , b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE prints the reply with any failure, since one loop checks every row.
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(ParseCommaText(QString::fromUtf8(c.reply)), c.entries);
    }
    // A NUL anywhere in a reply separates like a blank and the parse ends.
    const QChar nul(0);
    // These replies are QStrings built piece by piece because QString::fromUtf8 on a plain const
    // char* stops at the first NUL and so could never carry one.
    const struct {
        QString reply;
        QStringList entries;
    } withNul[] = {
        {QStringLiteral("张三") + nul + QStringLiteral("李四"), {"张三", "李四"}},
        {QString(nul), {}},
        {QString(nul) + QStringLiteral(",a,") + nul, {"", "a"}},
        {QStringLiteral("\"a") + nul + QStringLiteral("b\",c"), {QStringLiteral("a") + nul + QStringLiteral("b"), "c"}},
        {QStringLiteral("\"a") + nul, {QStringLiteral("a") + nul}},
    };
    // The last two rows show that a NUL inside double quotes is kept as an ordinary character of
    // the entry, even when the closing quote never comes.
    for (const auto& c : withNul)
        EXPECT_EQ(ParseCommaText(c.reply), c.entries);
}

// The rows probe both sides of each boundary in the code table: 0xB0C4 still gives 'A' while
// 0xB0C5 gives 'B'. A zero letter means the code has no initial, as in the gap from 0xD189 to
// 0xD1B8, below 0xB0A1, at 0xD7FA and 0xD8A1, and for a pair of ASCII bytes like 0x4142.
TEST(QuickSearch, PinyinInitialRanges)
{
    const struct {
        int code;
        char letter;
    } cases[] = {
        {0xB0A1, 'A'}, {0xB0C4, 'A'}, {0xB0C5, 'B'}, {0xBBF6, 'H'}, {0xBBF7, 'J'}, {0xD188, 'X'},
        {0xD189, 0},   {0xD1B8, 0},   {0xD1B9, 'Y'}, {0xD7F9, 'Z'}, {0xD7FA, 0},   {0xB0A0, 0},
        {0xD8A1, 0},   {0x4142, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(PinyinInitialOfCode(c.code), c.letter);
        QByteArray bytes;
        // The high byte goes first, so 0xB0C5 becomes the bytes B0 C5, and the byte-array form
        // must agree with the integer form for every row.
        bytes.append(char(c.code >> 8)).append(char(c.code & 0xFF));
        EXPECT_EQ(PinyinInitial(bytes), c.letter);
    }
    // Round trip through the GBK encoder, so a real character, not only a hand-built byte pair,
    // reaches the same table.
    EXPECT_EQ(PinyinInitial(tv::text::toGbk(QStringLiteral("张"))), 'Z');
}

// Each pattern position is either '?' or a letter compared, ignoring case, with the initial of the
// name's character at that position. Names match on a prefix, so "zs" finds both 张三 and 张三丰. A '?'
// also matches past a name's end, so "z?" finds 张, but a letter does not, so "zs" misses 张.
// Blanks, digits and Chinese characters in the pattern never match. ASCII letters and characters
// without an initial in a name never match either, which is why "t" misses "Tom" and "zh" misses 张
// plus the rare character.
TEST(QuickSearch, InitialsTable)
{
    // Its bytes are the code 0xD8A1, which the range table above maps to no initial.
    const QString rare = tv::text::fromGbk(QByteArray::fromHex("D8A1"));   // second level of GB2312
    const QStringList names{QStringLiteral("张三"), QStringLiteral("张三丰"), QStringLiteral("李四"), QStringLiteral("张"),
                            QStringLiteral("Tom"), QString(), QStringLiteral("张") + rare};
    const struct {
        const char* pattern;
        QStringList found;
    } cases[] = {
        {"zs", {"张三", "张三丰"}},
        {"ZS", {"张三", "张三丰"}},
        {"zsf", {"张三丰"}},
        {"z?", {"张三", "张三丰", "张", "张" + rare}},
        {"l", {"李四"}},
        {"", names},
        {"??", names},
        {"z1", {}},
        {"z ", {}},
        {"张", {}},
        {"t", {}},
        {"zh", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Matches come back in input order, joined by CR.
        EXPECT_EQ(FilterLinesByInitials(names, QString::fromUtf8(c.pattern)), cr(c.found));
    }
    // A line break inside an entry does not shift the entries against each other.
    EXPECT_EQ(FilterLinesByInitials({QStringLiteral("a\nb"), QStringLiteral("张三")}, QStringLiteral("zs")),
              QStringLiteral("张三"));
    // Appends to what the caller passes in.
    QString result = QStringLiteral("x");
    // The three-argument form appends to the text passed in, with a CR between that text and the
    // first match: "x" becomes "x", CR, "李四".
    FilterLinesByInitials(names, QStringLiteral("l"), result);
    EXPECT_EQ(result, cr({"x", "李四"}));
}

// FilterLinesContaining keeps each entry that holds the text anywhere and compares
// case-sensitively, so "a101" finds neither "A101" nor "a102". An empty needle keeps every entry,
// the empty one included, so that result ends with a CR.
TEST(QuickSearch, ContainingIsCaseSensitive)
{
    const QStringList codes{QStringLiteral("A101"), QStringLiteral("a102"), QStringLiteral("B#1101"), QString()};
    EXPECT_EQ(FilterLinesContaining(codes, QStringLiteral("101")), cr({"A101", "B#1101"}));
    EXPECT_EQ(FilterLinesContaining(codes, QStringLiteral("a101")), QString());
    EXPECT_EQ(FilterLinesContaining(codes, QString()), cr(codes));
}

// Session globals are reset both before and after each test, so the account name and the due-day
// setting set here cannot leak into other suites.
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSession();
        SetAccountName(QStringLiteral("东区"));
        // Spliced into kind 41 as its "<= 60" limit.
        ContractDueDays = QStringLiteral("60");
    }
    void TearDown() override { ResetSession(); }
    // BuildSql takes today from this clock, so the texts below carry '2016-03-05';
    // TodayIsReadAtEveryCall moves it.
    tvtest::FixedClock clock{QDateTime(QDate(2016, 3, 5), QTime(23, 59, 0))};
};

// Each kind is one fixed statement with the id spliced in and the account condition appended.
// Statements over two tables use the "a." form of the condition, and kinds 7 and 19 also tie the
// joined tables to the same account.
TEST_F(Catalogue, TextsOfTheKinds)
{
    const QString acc = QStringLiteral(" and ztname='东区'");
    const QString alias = QStringLiteral(" and a.ztname='东区'");
    EXPECT_EQ(BuildSql(4, QStringLiteral("12")), "select * from fw_data_xzl_my..tf where id=12" + acc);
    EXPECT_EQ(BuildSql(7, QStringLiteral("8")),
              "select a.*,b.expand13,b.expand14,b.myzj,b.bszj as base_bszj,b.bl2,b.bl3,b.z1,b.z2,b.z3,b.z4,b.zd2,b.zd3,"
              "b.zjyxq as yxq,b.bm_id as bm from client_into a,baseinfo b where a.fw_id=b.id and a.istrue=1 and "
              "a.fw_id = 8"
                  + alias + " and a.ztname=b.ztname");
    EXPECT_EQ(BuildSql(12, QStringLiteral("8")), "update fw_data_xzl_my..client_into set istrue=0 where fw_id = 8" + acc);
    EXPECT_EQ(BuildSql(13, QStringLiteral("8")), "select * from fw_data_xzl_my..cb where isover = 0 and fw_id =8" + acc);
    // Kind 41 takes no id; today's date appears three times: in the result column, in the limit
    // and in the ordering.
    EXPECT_EQ(BuildSql(41),
              "select *,DateDiff(day, '2016-03-05' , enddate) as cy,(isnull(yj1,0)+isnull(yj2,0)+isnull(yj3,0)+"
              "isnull(yj4,0)) as yj from fw_data_xzl_my..client_into where istrue=1 and DateDiff(day, '2016-03-05' , "
              "enddate) <= 60"
                  + acc + " order by DateDiff(\"day\", '2016-03-05' , enddate)");
    EXPECT_EQ(BuildSql(43, QStringLiteral("3")), "select * from fw_data_xzl_my..baseinfo where flag=2 and id=3" + acc);
    EXPECT_EQ(BuildSql(69),
              "select *,DATEDIFF(day, expand9, cast(convert(char(10), '2016-03-05', 126) as datetime)) as xzts from "
              "fw_data_xzl_my..baseinfo where flag=4 and expand10=0"
                  + acc + " order by bm_id");
    EXPECT_EQ(BuildSql(42, QStringLiteral("8")),
              "select a.jzlx,a.isdsf,a.isswf,a.isls,a.kh_id,a.fwzj,a.jfdate,a.jznum,a.rzds,a.rzqt,b.* from "
              "fw_data_xzl_my..client_into a,fw_data_xzl_my..baseinfo b where a.fw_id=b.id and b.flag=4 and "
              "a.istrue=1 and isnull(a.kh_id,0)<>0 and a.fw_id = 8"
                  + alias);
    // The address joins the building (flag 16) only, not a client whose phone equals the building number.
    EXPECT_EQ(BuildSql(19, QStringLiteral("8")),
              "select a.*,b.expand2,b.expand4,b.name,b.expand3 as jgdz,c.myzj as zj,c.mj as mj,c.expand20 as fwmemo,"
              "d.code as addr,c.expand13 as f1,c.expand14 as f2,c.field1 as f3,c.field2 as f4,c.field3 as f5,"
              "c.field4 as f6,c.field5 as f7,c.field6 as f8,c.sbsl1,c.sbsl2,c.sbsl3,c.sbsl4,c.sbsl5,c.sbsl6,c.sbsl7,"
              "c.sbsl8,c.sbsl9,c.sbsl10,c.sbsl11,c.sbsl12,c.sbsl13,c.sbsl14,c.sbsl15,c.sbsl16,c.sbsl17,c.sbsl18,"
              "c.sbsl19,c.sbsl20 from fw_data_xzl_my..client_into a,fw_data_xzl_my..baseinfo b,"
              "fw_data_xzl_my..baseinfo c,fw_data_xzl_my..baseinfo d where c.expand7=d.expand4 and d.flag=16 and "
              "a.ztname=d.ztname and c.flag=4 and a.fw_id=c.id and b.flag=2 and a.kh_id=b.id and a.istrue=1 and "
              "a.fw_id = 8"
                  + alias + " and a.ztname=b.ztname and a.ztname=c.ztname");

    // 5 (an operator by code and password) is no kind: a hash never equals a typed password.
    for (int kind : {0, 5, 6, 9, 70, -1}) {
        // The four-argument form writes into the string passed. It is preset to "old" to show that
        // an unknown kind clears it rather than leaving it alone.
        QString sql = QStringLiteral("old");
        BuildSql(kind, QStringLiteral("1"), QString(), sql);
        EXPECT_TRUE(sql.isEmpty()) << kind;
    }
}

// HeadOfficeName drops the account condition from each kind, both the plain form and the "a."
// form.
TEST_F(Catalogue, HeadOfficeHasNoAccountCondition)
{
    SetAccountName(HeadOfficeName);
    EXPECT_EQ(BuildSql(4, QStringLiteral("12")), QStringLiteral("select * from fw_data_xzl_my..tf where id=12"));
    EXPECT_TRUE(BuildSql(69).endsWith(QStringLiteral("where flag=4 and expand10=0 order by bm_id")));
    EXPECT_FALSE(BuildSql(7, QStringLiteral("1")).contains(QStringLiteral("a.ztname='")));
}

// A value that is not a plain number, empty included, raises SqlNumberError for every kind that
// takes one, so a text like "1 or 1=1" never becomes part of a where clause.
TEST_F(Catalogue, ValuesCannotChangeTheStatement)
{
    for (int kind : {4, 7, 12, 13, 19, 42, 43}) {
        EXPECT_THROW(BuildSql(kind, QStringLiteral("1 or 1=1")), SqlNumberError) << kind;
        EXPECT_THROW(BuildSql(kind, QString()), SqlNumberError) << kind;
    }
}

// Moving the clock past midnight changes kind 69 and kind 41 at once, so BuildSql reads the date
// anew on each call.
TEST_F(Catalogue, TodayIsReadAtEveryCall)
{
    const QString before = BuildSql(69);
    clock.set(QDateTime(QDate(2016, 3, 6), QTime(0, 0, 1)));
    EXPECT_NE(BuildSql(69), before);
    EXPECT_TRUE(BuildSql(41).contains(QStringLiteral("'2016-03-06'")));
}

// Each row gives the last stored number and the number that must follow it. The digits after the
// prefix go up by one and are padded to seven places, so "Rzd1234" gives "Rzd0001235", while
// "Sfd9999999" grows to eight digits. A last number from another prefix, with the prefix in
// another case, or with no digits at all restarts the series at 0000001.
TEST(DocumentNumbers, RuleTable)
{
    const struct {
        const char* prefix;
        const char* last;
        const char* next;
    } cases[] = {
        {"Rzd", "", "Rzd0000001"},
        {"Rzd", "Rzd0000041", "Rzd0000042"},
        {"Sfd", "Sfd0999999", "Sfd1000000"},
        {"Sfd", "Sfd9999999", "Sfd10000000"},
        {"Sfd", "Sfd10000000", "Sfd10000001"},
        {"Rzd", "Rzd1234", "Rzd0001235"},
        {"Rzd", "Rzd12", "Rzd0000013"},
        {"Rzd", "Rzd", "Rzd0000001"},
        {"Rzd", "Abc0000005", "Rzd0000001"},
        {"Rzd", "rzd0000005", "Rzd0000001"},
        {"Rzd", "AbcX", "Rzd0000001"},
        {"BfY", "BfY0000009", "BfY0000010"},
        // Typed by hand with something after the seven digits.
        {"Rzd", "Rzd0000041x", "Rzd0000042"},
        {"Rzd", "Rzd0000041 ", "Rzd0000042"},
        {"Rzd", "Rzd0000041-2", "Rzd0000042"},
        // Typed by hand with an eighth digit: only the seven after the prefix count.
        {"Rzd", "Rzd00000411", "Rzd0000042"},
        {"Rzd", "Rzd09999999", "Rzd1000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        EXPECT_EQ(NextNumberAfter(QString::fromLatin1(c.prefix), QString::fromLatin1(c.last)), QString::fromLatin1(c.next));
    }
    // The own series with no number after the prefix: the operator has to correct it.
    EXPECT_THROW(NextNumberAfter(QStringLiteral("Rzd"), QStringLiteral("Rzd00A0041")), DocumentNumberError);

    // Kinds without a series, here 8 and 0, give an empty prefix.
    const struct {
        int kind;
        const char* prefix;
    } kinds[] = {{1, "Djd"}, {2, "Srd"}, {3, "Zcd"}, {4, "Rzd"}, {5, "Tfd"}, {6, "Bfd"},
                 {7, "Sfd"}, {11, "Gzc"}, {66, "BfY"}, {88, "Ffz"}, {8, ""},     {0, ""}};
    for (const auto& k : kinds)
        EXPECT_EQ(DocumentPrefix(k.kind), QString::fromLatin1(k.prefix)) << k.kind;
}

TEST(InputChecks, NumbersAndRequiredValues)
{
    // ScriptedDialogs records each message box instead of showing it, so count() and texts() tell
    // what the operator would have seen.
    tvtest::ScriptedDialogs dialogs;
    // An empty text counts as numeric and shows no message.
    EXPECT_TRUE(IsNumeric(QString()));
    EXPECT_TRUE(IsNumeric(QStringLiteral("12.5")));
    EXPECT_TRUE(IsNumeric(QStringLiteral("-3")));
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_FALSE(IsNumeric(QStringLiteral("12a")));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入不正确，请输入数值型！")});
    EXPECT_FALSE(IsNumeric(QStringLiteral("1,000")));
    // Each refused text shows one message, so two refusals make two.
    EXPECT_EQ(dialogs.count(), 2);
    EXPECT_EQ(dialogs.last().caption, QStringLiteral("提示信息"));
    dialogs.clear();

    // Blanks and tabs alone count as empty, while a value with blanks around real text passes. The
    // message is the caption followed by a fixed suffix.
    EXPECT_FALSE(RequireValue(QStringLiteral("  \t"), QStringLiteral("身份证号")));
    EXPECT_TRUE(RequireValue(QStringLiteral(" x "), QStringLiteral("身份证号")));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("身份证号不能为空！")});
    dialogs.clear();

    const QStringList captions{QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("身份证号")};
    // Values are paired with captions by position, and the check stops at the first empty one, so
    // only the second caption is named even though the third value is empty too.
    EXPECT_FALSE(RequireValues({QStringLiteral("K1"), QString(), QString()}, captions));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("客户名称不能为空！")});
    EXPECT_TRUE(RequireValues({}, captions));
    // More values than captions throws std::out_of_range instead of showing a message.
    EXPECT_THROW(RequireValues({QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("x")}), std::out_of_range);
}

// Each row gives the part, the text and whether the text is a whole date. Part 0 as a whole date
// gives yyyymmdd, expanding "16" to 2016 and padding a one-digit month and day; part 9 gives
// yyyymm. Part 0 alone gives a four-digit year, part 1 a two-digit month, and part 2 leaves the
// result as it was.
TEST(InputChecks, NormalizeDateTextTable)
{
    const struct {
        int part;
        const char* text;
        bool whole;
        const char* result;
    } cases[] = {
        {0, "16-3-5", true, "20160305"}, {0, "2016-03-05", true, "20160305"}, {9, "2016-3", true, "201603"},
        {0, "5", true, "05"},            {0, "20160305", true, "20160305"},   {0, "16", false, "2016"},
        {0, "2016", false, "2016"},      {1, "3", false, "03"},               {1, "12", false, "12"},
        {2, "3", false, "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Preset to "kept" so that a row which writes nothing is visible.
        QString result = QStringLiteral("kept");
        NormalizeDateText(c.part, QString::fromLatin1(c.text), c.whole, result);
        EXPECT_EQ(result, QString::fromLatin1(c.result));
    }
    // With a null date, the number passed in comes back unchanged.
    EXPECT_EQ(PickFirstDate(250.0, QDateTime()), 250.0);
}

// FunctionCode 13 selects which tags count. ToggleEditControls inverts the enabled state of
// TBitBtn buttons, grids and group boxes tagged 13. A TRzBitBtn, a TSpeedButton, a tool button, a
// button with no class set and a TBitBtn tagged 14 stay as they were.
TEST(FormState, ToggleSwapsTaggedBitButtonsGridsAndGroupBoxes)
{
    ResetSession();
    FunctionCode = 13;
    QWidget form;
    auto* add = new QPushButton(&form);
    auto* save = new QPushButton(&form);
    auto* box = new QGroupBox(&form);
    auto* inner = new QPushButton(box);
    auto* raize = new QPushButton(&form);
    auto* other = new QPushButton(&form);
    auto* tool = new QToolButton(&form);
    auto* grid = new tv::widgets::GridView(&form);
    auto* unmarked = new QPushButton(&form); // a plain button the form did not mark
    auto* speed = new QPushButton(&form);
    for (QWidget* w : std::initializer_list<QWidget*>{add, save, box, inner, raize, tool, grid, unmarked, speed})
        SetTag(w, 13);
    SetTag(other, 14);
    for (QWidget* w : std::initializer_list<QWidget*>{add, save, inner, other})
        SetVclClass(w, "TBitBtn");
    SetVclClass(raize, "TRzBitBtn");
    SetVclClass(speed, "TSpeedButton");
    EXPECT_EQ(add->property(kVclClassProperty).toString(), QStringLiteral("TBitBtn"));
    // Save and the box start disabled, so the inversion shows in both directions.
    save->setEnabled(false);
    box->setEnabled(false);

    ToggleEditControls(&form, true);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(raize->isEnabled());
    EXPECT_TRUE(unmarked->isEnabled());
    EXPECT_TRUE(speed->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    EXPECT_TRUE(tool->isEnabled());
    // The button inside the box was inverted on its own (its box was disabled).
    EXPECT_FALSE(inner->isEnabled());

    // A second call inverts again and brings each switched widget back.
    ToggleEditControls(&form, true);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(other->isEnabled());

    // With false, the TBitBtn tagged 14 is switched too, while the TRzBitBtn and the button
    // without a class still stay enabled.
    ToggleEditControls(&form, false);
    EXPECT_FALSE(other->isEnabled());
    EXPECT_TRUE(raize->isEnabled());
    EXPECT_TRUE(unmarked->isEnabled());

    // SetMenuItemsEnabled reaches only the menu's own actions, the submenu's entry among them;
    // actions inside the submenu keep their state.
    QMenu menu;
    QAction* top = menu.addAction(QStringLiteral("a"));
    QMenu* sub = menu.addMenu(QStringLiteral("b"));
    QAction* deep = sub->addAction(QStringLiteral("c"));
    SetMenuItemsEnabled(&menu, false);
    EXPECT_FALSE(top->isEnabled());
    EXPECT_FALSE(sub->menuAction()->isEnabled());
    EXPECT_TRUE(deep->isEnabled());
    // Reset again so FunctionCode 13 does not reach later tests.
    ResetSession();
}

// With no port set, nothing happens. With a port but no closer installed, one message shows. An
// installed closer that succeeds or throws shows nothing, so the thrown exception does not escape.
TEST(FormState, MeterPortIsClosedOnlyWhenSet)
{
    tvtest::ScriptedDialogs dialogs;
    ResetSession();
    CloseMeterPortIfSet();
    EXPECT_EQ(dialogs.count(), 0);
    MeterComPort = QStringLiteral("COM3");
    CloseMeterPortIfSet();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("通讯组件未创建")});
    dialogs.clear();
    SetMeterPortCloser([](QString&) { return true; });
    CloseMeterPortIfSet();
    SetMeterPortCloser([](QString&) -> bool { throw std::runtime_error("port gone"); });
    CloseMeterPortIfSet();
    EXPECT_EQ(dialogs.count(), 0);
    // An empty closer replaces the throwing one before the session is reset.
    SetMeterPortCloser({});
    ResetSession();
}

} // namespace

// Leading zeros and surrounding blanks are accepted. An empty or blank reply, trailing letters and
// a decimal each raise std::runtime_error, whose text ends with the fixed phrase checked below.
TEST(MaxId, RepliesAreNumbersOrRefused)
{
    EXPECT_EQ(MaxIdFromReply(QStringLiteral("0042")), 42);
    EXPECT_EQ(MaxIdFromReply(QStringLiteral(" 7 ")), 7);
    for (const char* bad : {"", "  ", "4x", "1.5"}) {
        try {
            MaxIdFromReply(QString::fromLatin1(bad));
            // Reached only when no exception came; it names the reply that was accepted.
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(QStringLiteral("不是有效的整数"))) << e.what();
        }
    }
}
