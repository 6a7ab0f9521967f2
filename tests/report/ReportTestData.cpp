/*
 * Builds one-row table sources whose columns follow the queries the printing forms bind. It also
 * has helpers that find templates, pick an output folder and read text back from a PDF. Each row
 * builder fills a hash keyed by column name and passes it, with a field list, to oneRow. oneRow
 * walks the list in order and puts 0 in any column the hash lacks. receiptRow does its own walk
 * because its list names enddate twice. A namespace-scope initializer installs the caption lookup
 * when this file's statics are set up, so no test has to call anything to get the configured
 * captions.
 */
#include "ReportTestData.h"

#include "platform/report/ReportValues.h"
#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>

namespace reporttest {

namespace {

// Splits on commas without trimming, so the text must hold no spaces. noticeRow and receiptRow
// both take this list, in this order, as the bill part of their columns.
QStringList billColumns()
{
    return QStringLiteral(
        "id,dj_h,thismonth,cb_year,cb_month,upthismonth,cbdatetime,up_cbdatetime,cb_update,cb_thisdate,zjyxq,"
        "zjyxq_sd,fw_id,fw_code,fwcode,glc,zdb,zsb,bm_id,kh_id,lxr,lxdh,sfzh,yhzh,hth,enddate,mans,jzlx,jfdate,"
        "jfdate1,zfdate,upls,ls,lsyl,up_ls1,sfprice,lsfy,upydl,df,ydl,up_db1,dfprice,ydfy,isls,isdb,fwzj,fwzj_new,"
        "dsf,swf,dsf1,swf1,field1,field2,field3,field4,field5,field6,rsfy,mqfy,up_yskye,otherfy,znj,zj,ysje,ssje,"
        "dxze,dz_month1,dz_day1,dz_month2,dz_day2,dz_oldzj,dz_newzj,dz_sjd,iscb,istrue,isover,cldate,oprman_sf,"
        "sflx,memo,sflx_type,oprman_cb,cb_jsr,qfday,qfday1,isqdtf,otherfy_dq,js_man,js_date,dj_dir,dh_image,ztname")
        .split(QLatin1Char(','));
}

// Returns a source with the given columns and one row. Each cell is the hash value for that
// column, or the integer 0 when the hash lacks it. Hash keys that name no column are dropped. For
// noticeRow, fw_code gets "N-101" while id gets 0. A column named twice gets the same value both
// times.
std::shared_ptr<tv::report::TableRowSource> oneRow(const QStringList& fields, const QHash<QString, QVariant>& v)
{
    auto rows = std::make_shared<tv::report::TableRowSource>(fields);
    QVariantList cells;
    for (const QString& f : fields)
        cells << v.value(f, 0);
    rows->addRow(cells);
    return rows;
}

} // namespace

std::shared_ptr<tv::report::TableRowSource> noticeRow()
{
    QHash<QString, QVariant> v;
    v[QStringLiteral("fw_code")] = QStringLiteral("N-101");
    v[QStringLiteral("lxr")] = QStringLiteral("王五");
    v[QStringLiteral("thismonth")] = QStringLiteral("201603");
    v[QStringLiteral("fwzj")] = -1.0;   // no rent period
    v[QStringLiteral("dsf")] = 30.0;
    v[QStringLiteral("ysje")] = 58.0;
    v[QStringLiteral("lsfy")] = 28.0;
    v[QStringLiteral("dxze")] = QStringLiteral("伍拾捌元整");
    v[QStringLiteral("jzlx")] = QStringLiteral("月交租");
    // These two are set to an empty string so their cells hold text rather than the 0 a missing
    // key would give.
    v[QStringLiteral("myrq")] = QString();
    v[QStringLiteral("cbrq")] = QString();
    return oneRow(billColumns() + QStringList{QStringLiteral("myrq"), QStringLiteral("cbrq")}, v);
}

std::shared_ptr<tv::report::TableRowSource> checkoutRow()
{
    const QStringList tf = QStringLiteral(
        "id,dj_h,cldate,tfdate,fw_id,fw_code,glc,hth,lxr,lxdh,jzlx,fwzj,upls,lskd,lsyl1,sfprice,lsfy,upydl,dbkd,ydl1,"
        "dfprice,ydfy,rsyl1,mqyl1,thfz,wyj,dsf,swf,field1,field2,field3,field4,field5,field6,yj,yj1,yj2,yj3,yj4,ytje,"
        "tfje,dxze,bszj,sflx,sflx_type,kdr,memo,js_man,js_date,dj_dir,dh_image,ztname")
                               .split(QLatin1Char(','));
    QHash<QString, QVariant> v;
    v[QStringLiteral("dj_h")] = QStringLiteral("Tfd0000007");
    v[QStringLiteral("fw_code")] = QStringLiteral("T-8");
    v[QStringLiteral("lxr")] = QStringLiteral("赵六");
    v[QStringLiteral("tfdate")] = QStringLiteral("2016-04-30 00:00:00.000");
    v[QStringLiteral("yj")] = 2000.0;
    v[QStringLiteral("yj1")] = 1500.0;
    v[QStringLiteral("yj2")] = 500.0;
    v[QStringLiteral("thfz")] = 300.0;
    v[QStringLiteral("tfje")] = 1700.0;
    v[QStringLiteral("dxze")] = QStringLiteral("壹仟柒佰元整");
    v[QStringLiteral("lskd")] = 133.0;
    v[QStringLiteral("kdr")] = QStringLiteral("system");
    return oneRow(tf, v);
}

QStringList expandRanges(const QString& list)
{
    QStringList out;
    for (QString c : list.split(QLatin1Char(','))) {
        c = c.trimmed();
        if (c == QLatin1String("field1..field6"))
            for (int i = 1; i <= 6; ++i)
                out << QStringLiteral("field%1").arg(i);
        else if (c == QLatin1String("yj1..yj4"))
            for (int i = 1; i <= 4; ++i)
                out << QStringLiteral("yj%1").arg(i);
        else if (!c.isEmpty())
            out << c;
    }
    return out;
}

// withAmount only decides whether dxze1 leads the columns. Its value 1600 is always in the hash,
// but oneRow drops it when that column is absent.
std::shared_ptr<tv::report::TableRowSource> tenancyRow(bool withAmount)
{
    QStringList fields;
    if (withAmount)
        fields << QStringLiteral("dxze1");
    fields += expandRanges(QStringLiteral(
        "id,hth,dj_h,istrue,fw_id,fw_code,glc,fwcode,bm_id,kh_id,zkhname,lxdh,sfzh,startdate,enddate,jzlx,jzlx_old,"
        "jfdate,jznum,zpq,czje,yjfz,fwzj,yjfy,rzds,rzqt,field1..field6,yj1..yj4,sbyj,ysje,hj,dxze,hj1,rzzf,rzfzts,"
        "dz_month1,dz_day1,dz_month2,dz_day2,dz_oldzj,dz_newzj,dz_sjd,zjyxq,zjyxq_zx,zjyxq_sd,yxq1,yxq2,cs_cb_date,ls,"
        "df,rs,tq_ts,jsrq,bszj,xzts,kdrq,sflx,sflx_type,kdr,oprname,isdsf,isswf,isls,isdf,tf_id,tfdate,memo,is_field1,"
        "is_sc,js_man,js_date,dj_dir,dh_image,ztname"));
    // These eight trailing columns start at expand2, the point where contractRow cuts the list.
    // The contract row therefore keeps the tenancy columns but not these.
    fields += QStringList{QStringLiteral("expand2"), QStringLiteral("expand3"), QStringLiteral("expand4"),
                          QStringLiteral("name"), QStringLiteral("expand20"), QStringLiteral("fh"), QStringLiteral("dsf"),
                          QStringLiteral("qtf")};
    QHash<QString, QVariant> v;
    v[QStringLiteral("dxze1")] = 1600.0;
    v[QStringLiteral("dj_h")] = QStringLiteral("Rzd0000003");
    v[QStringLiteral("fh")] = QStringLiteral("Y-5");
    v[QStringLiteral("name")] = QStringLiteral("孙七");
    v[QStringLiteral("expand2")] = QStringLiteral("110101199001011234");
    v[QStringLiteral("startdate")] = QStringLiteral("2016-05-01 00:00:00.000");
    v[QStringLiteral("enddate")] = QStringLiteral("2017-04-30 00:00:00.000");
    v[QStringLiteral("yj1")] = 1500.0;
    v[QStringLiteral("yj2")] = 300.0;
    v[QStringLiteral("sbyj")] = 1800.0;
    v[QStringLiteral("yjfy")] = 1500.0;
    v[QStringLiteral("rzds")] = 100.0;
    v[QStringLiteral("hj")] = 3400.0;
    v[QStringLiteral("dxze")] = QStringLiteral("叁仟肆佰元整");
    return oneRow(fields, v);
}

// Reuses only the tenancy column names, not their values. It keeps every name before expand2,
// appends its own names and then sbsl1 to sbsl20, and fills a separate hash, so hth here is the
// integer 3.
std::shared_ptr<tv::report::TableRowSource> contractRow()
{
    auto tenancy = tenancyRow(false);
    // If expand2 were missing, indexOf would give -1 and mid would keep every column.
    QStringList fields = tenancy->fieldNames().mid(0, tenancy->fieldNames().indexOf(QStringLiteral("expand2")));
    fields += QStringLiteral("expand2,expand4,name,jgdz,zj,mj,fwmemo,addr,f1,f2,f3,f4,f5,f6,f7,f8").split(QLatin1Char(','));
    for (int i = 1; i <= 20; ++i)
        fields << QStringLiteral("sbsl%1").arg(i);
    QHash<QString, QVariant> v;
    v[QStringLiteral("hth")] = 3;
    v[QStringLiteral("name")] = QStringLiteral("孙七");
    v[QStringLiteral("expand2")] = QStringLiteral("110101199001011234");
    v[QStringLiteral("addr")] = QStringLiteral("幸福路8号");
    v[QStringLiteral("mj")] = 52.0;
    v[QStringLiteral("startdate")] = QStringLiteral("2016-05-01 00:00:00.000");
    v[QStringLiteral("enddate")] = QStringLiteral("2017-04-30 00:00:00.000");
    v[QStringLiteral("fwzj")] = 1500.0;
    v[QStringLiteral("jzlx")] = QStringLiteral("季度交租");
    v[QStringLiteral("sbyj")] = 1800.0;
    v[QStringLiteral("memo")] = QStringLiteral("不得养宠物");
    return oneRow(fields, v);
}

// The column list passes through expandRanges, so field1..field6 becomes six columns. House and
// client sit in code and khname here, not fw_code and lxr.
std::shared_ptr<tv::report::TableRowSource> feeSlipRow()
{
    QHash<QString, QVariant> v;
    v[QStringLiteral("dj_h")] = QStringLiteral("Bfd0000002");
    v[QStringLiteral("code")] = QStringLiteral("F-1");
    v[QStringLiteral("khname")] = QStringLiteral("周八");
    v[QStringLiteral("dsf")] = 45.0;
    v[QStringLiteral("hj")] = 45.0;
    v[QStringLiteral("dxze")] = QStringLiteral("肆拾伍元整");
    v[QStringLiteral("sfr")] = QStringLiteral("system");
    return oneRow(expandRanges(QStringLiteral(
                      "id,dj_h,fw_id,code,glc,khname,hth,yj,yj1,yj2,yj3,lsfy,ydfy,fwzj,dsf,swf,field1..field6,znj,hj,"
                      "dxze,expand9,sfr,expand20,sflx_type,js_man,js_date,dj_dir,dh_image,ztname")),
                  v);
}

// Same shape as feeSlipRow, but yj2 and yj3 follow the field columns and fwzj sits further on.
// Only dj_h, code, khname, fwzj, hj and dxze get values.
std::shared_ptr<tv::report::TableRowSource> ownerSlipRow()
{
    QHash<QString, QVariant> v;
    v[QStringLiteral("dj_h")] = QStringLiteral("BfY0000009");
    v[QStringLiteral("code")] = QStringLiteral("O-3");
    v[QStringLiteral("khname")] = QStringLiteral("吴九");
    v[QStringLiteral("fwzj")] = 3000.0;
    v[QStringLiteral("hj")] = 3000.0;
    v[QStringLiteral("dxze")] = QStringLiteral("叁仟元整");
    return oneRow(expandRanges(QStringLiteral(
                      "id,dj_h,fw_id,code,khname,hth,glc,yj,yj1,lsfy,ydfy,dsf,swf,field1..field6,yj2,yj3,fwzj,rsfy,"
                      "mqfy,znj,hj,dxze,expand9,sfr,expand20,sflx_type,js_man,js_date,dj_dir,dh_image,ztname")),
                  v);
}

// kindColumn is appended last. Its cell always gets the fixed type text because that key is
// written after the others. If it named a column already in the list, the column would appear
// twice, and both cells would carry the type text in place of any earlier value.
std::shared_ptr<tv::report::TableRowSource> otherRecordRow(const QString& kindColumn)
{
    QStringList fields = QStringLiteral("id,flag,ztname,code,name,dj_h,js_man,js_date,istrue,bm_id,main_tree,cw_id,dxze,"
                                        "zdb,expand1,expand2,expand3,expand6,expand9,expand12,expand20,expand30")
                             .split(QLatin1Char(','));
    fields << kindColumn;
    QHash<QString, QVariant> v;
    v[QStringLiteral("dj_h")] = QStringLiteral("Srd0000011");
    v[QStringLiteral("code")] = QStringLiteral("Q-2");
    v[QStringLiteral("name")] = QStringLiteral("维修水管");
    v[QStringLiteral("expand3")] = QStringLiteral("郑十");
    v[QStringLiteral("expand2")] = QStringLiteral("钥匙押金");
    v[QStringLiteral("expand12")] = 200.0;
    v[QStringLiteral("dxze")] = QStringLiteral("贰佰元整");
    v[QStringLiteral("expand9")] = QStringLiteral("2016-06-01 00:00:00.000");
    v[kindColumn] = QStringLiteral("杂项");
    return oneRow(fields, v);
}

// Builds its cells itself rather than through oneRow, because the hash holds one enddate value
// while the columns name enddate twice.
std::shared_ptr<tv::report::TableRowSource> receiptRow()
{
    // Column order as the receipt query returns them; cb has its own enddate,
    // which comes after the contract's and so is not the one a field name finds.
    const QStringList cb = billColumns();
    // The four contract-side columns come first, so the first enddate is the contract's and takes
    // 2016-12-31 from the hash.
    QStringList fields{QStringLiteral("cmemo"), QStringLiteral("mj"), QStringLiteral("startdate"), QStringLiteral("enddate")};
    fields += cb;
    fields += QStringList{QStringLiteral("myrq"), QStringLiteral("cbrq"), QStringLiteral("kdr"), QStringLiteral("kdrq")};

    QHash<QString, QVariant> v;
    v[QStringLiteral("cmemo")] = QStringLiteral("朝南带阳台");
    v[QStringLiteral("mj")] = 45.5;
    v[QStringLiteral("startdate")] = QStringLiteral("2016-01-01 00:00:00.000");
    v[QStringLiteral("enddate")] = QStringLiteral("2016-12-31 00:00:00.000");
    v[QStringLiteral("id")] = 17;
    v[QStringLiteral("dj_h")] = QStringLiteral("Sfd0000042");
    v[QStringLiteral("fw_code")] = QStringLiteral("A-302");
    v[QStringLiteral("lxr")] = QStringLiteral("张三");
    v[QStringLiteral("lxdh")] = QStringLiteral("13800138000");
    v[QStringLiteral("upls")] = 120.0;
    v[QStringLiteral("ls")] = 128.0;
    v[QStringLiteral("lsyl")] = 8.0;
    v[QStringLiteral("sfprice")] = 3.5;
    v[QStringLiteral("lsfy")] = 28.0;
    v[QStringLiteral("upydl")] = 1500.0;
    v[QStringLiteral("df")] = 1620.0;
    v[QStringLiteral("ydl")] = 120.0;
    v[QStringLiteral("dfprice")] = 1.2;
    v[QStringLiteral("ydfy")] = 144.0;
    v[QStringLiteral("fwzj")] = 1500.0;
    v[QStringLiteral("dsf")] = 30.0;
    v[QStringLiteral("swf")] = 10.0;
    v[QStringLiteral("field1")] = 20.0;
    v[QStringLiteral("zj")] = 1732.0;
    v[QStringLiteral("ysje")] = 1732.0;
    v[QStringLiteral("ssje")] = 1732.0;
    v[QStringLiteral("dxze")] = QStringLiteral("壹仟柒佰叁拾贰元整");
    v[QStringLiteral("cldate")] = QStringLiteral("2016-03-05 00:00:00.000");
    v[QStringLiteral("oprman_sf")] = QStringLiteral("system");
    v[QStringLiteral("sflx")] = QStringLiteral("现金");
    v[QStringLiteral("memo")] = QStringLiteral("三月房租");
    v[QStringLiteral("myrq")] = QStringLiteral("2016-03-01至2016-03-31");
    v[QStringLiteral("cbrq")] = QStringLiteral("2016-02-01至2016-03-01");
    v[QStringLiteral("kdr")] = QStringLiteral("system");
    v[QStringLiteral("kdrq")] = QStringLiteral("2016-03-05 10:11:12");

    auto rows = std::make_shared<tv::report::TableRowSource>(fields);
    QVariantList cells;
    // seenEnd turns true at the first enddate. Every later enddate, here the one inside the bill
    // columns, gets the far-future date instead, so any template that printed it would show that
    // date.
    bool seenEnd = false;
    for (const QString& f : fields) {
        if (f == QLatin1String("enddate") && seenEnd) {
            cells << QStringLiteral("2099-09-09 00:00:00.000");   // cb.enddate must not be shown
            continue;
        }
        seenEnd = seenEnd || f == QLatin1String("enddate");
        cells << v.value(f, 0);
    }
    rows->addRow(cells);
    return rows;
}

// Builds n rows. fw_code is R plus at least three digits, lxr is a numbered text, and ysje is 100
// times the row number: row 7 gives R007 and 700.0. n of zero or less gives no rows. From row 1000
// on, codes have four digits, because the width is only a minimum.
std::shared_ptr<tv::report::TableRowSource> houseList(int n)
{
    auto rows = std::make_shared<tv::report::TableRowSource>(
        QStringList{QStringLiteral("fw_code"), QStringLiteral("lxr"), QStringLiteral("ysje")});
    for (int i = 1; i <= n; ++i)
        rows->addRow({QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("租户%1").arg(i), 100.0 * i});
    return rows;
}

// A function-local static built once on first call. fees holds eight entries and deposits two, in
// the order the lookup in registerConfiguredCaptions indexes them.
const Captions& configuredCaptions()
{
    static const Captions c{
        {QStringLiteral("物业[管理]费"), QStringLiteral("卫生费"), QStringLiteral("宽带网络使用费"), QStringLiteral("有线电视费"),
         QStringLiteral("停车费"), QStringLiteral("公共区域照明分摊费用"), QStringLiteral("电梯费"), QStringLiteral("垃圾清运费")},
        {QStringLiteral("房屋押金"), QStringLiteral("门卡钥匙押金")},
        QStringLiteral("自来水"),
        QStringLiteral("生活用电")};
    return c;
}

void registerConfiguredCaptions()
{
    tv::report::setReportValues([](const QString& name) -> std::optional<QString> {
        const Captions& c = configuredCaptions();
        static const QStringList feeNames{QStringLiteral("FeeName0"), QStringLiteral("FeeName01"), QStringLiteral("FeeName1"),
                                          QStringLiteral("FeeName2"), QStringLiteral("FeeName3"), QStringLiteral("FeeName4"),
                                          QStringLiteral("FeeName5"), QStringLiteral("FeeName6")};
        // The position of the name in feeNames picks the same position in fees, so FeeName01 gives
        // the second fee caption and FeeName1 the third. Names must match exactly.
        if (const qsizetype i = feeNames.indexOf(name); i >= 0)
            return c.fees[i];
        // The name's last digit minus one indexes deposits, so DepositName2 reads index 1.
        if (name == QLatin1String("DepositName1") || name == QLatin1String("DepositName2"))
            return c.deposits[name.back().digitValue() - 1];
        if (name == QLatin1String("WaterItemName"))
            return c.water;
        if (name == QLatin1String("PowerItemName"))
            return c.power;
        // CompanyName answers with a value, an empty string, while any other unlisted name gets
        // std::nullopt.
        if (name == QLatin1String("CompanyName"))
            return QString();
        return std::nullopt;
    });
}

namespace {
// The comma expression runs the registration while this file's statics are initialised and stores
// true. The language fixes no order between this and other files' static initialisers.
const bool kCaptionsRegistered = (registerConfiguredCaptions(), true);
}

// Prefers tvtest::sourceDir() and falls back to the build-time REPORT_TEST_SOURCE_DIR only when
// that is empty. The result is source/report/name; it is not checked for existence.
QString templatePath(const QString& name)
{
    QString src = tvtest::sourceDir();
    if (src.isEmpty())
        src = QStringLiteral(REPORT_TEST_SOURCE_DIR);
    return src + QStringLiteral("/report/") + name;
}

// Reads TENVORO_BUILD_DIR first, otherwise the build-time REPORT_TEST_BUILD_DIR. It creates the
// tests folder on every call; mkpath simply succeeds when the folder exists.
QString outputDir()
{
    QString dir = qEnvironmentVariable("TENVORO_BUILD_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(REPORT_TEST_BUILD_DIR);
    QDir().mkpath(dir + QStringLiteral("/tests"));
    return dir + QStringLiteral("/tests");
}

// Runs pdftotext with UTF-8 output written to standard output (the - argument) and waits up to 30
// seconds. If the program cannot start, does not finish in time or exits non-zero, the result is
// an empty string, so text checks on it find nothing.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace reporttest
