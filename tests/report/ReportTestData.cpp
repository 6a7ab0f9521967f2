#include "ReportTestData.h"

#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QProcess>

namespace reporttest {

std::shared_ptr<tv::report::TableRowSource> receiptRow()
{
    // Column order as the receipt query returns them; cb has its own enddate,
    // which comes after the contract's and so is not the one a field name finds.
    const QStringList cb = QStringLiteral(
        "id,dj_h,thismonth,cb_year,cb_month,upthismonth,cbdatetime,up_cbdatetime,cb_update,cb_thisdate,zjyxq,"
        "zjyxq_sd,fw_id,fw_code,fwcode,glc,zdb,zsb,bm_id,kh_id,lxr,lxdh,sfzh,yhzh,hth,enddate,mans,jzlx,jfdate,"
        "jfdate1,zfdate,upls,ls,lsyl,up_ls1,sfprice,lsfy,upydl,df,ydl,up_db1,dfprice,ydfy,isls,isdb,fwzj,fwzj_new,"
        "dsf,swf,dsf1,swf1,field1,field2,field3,field4,field5,field6,rsfy,mqfy,up_yskye,otherfy,znj,zj,ysje,ssje,"
        "dxze,dz_month1,dz_day1,dz_month2,dz_day2,dz_oldzj,dz_newzj,dz_sjd,iscb,istrue,isover,cldate,oprman_sf,"
        "sflx,memo,sflx_type,oprman_cb,cb_jsr,qfday,qfday1,isqdtf,otherfy_dq,js_man,js_date,dj_dir,dh_image,ztname")
                               .split(QLatin1Char(','));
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

std::shared_ptr<tv::report::TableRowSource> houseList(int n)
{
    auto rows = std::make_shared<tv::report::TableRowSource>(
        QStringList{QStringLiteral("fw_code"), QStringLiteral("lxr"), QStringLiteral("ysje")});
    for (int i = 1; i <= n; ++i)
        rows->addRow({QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("租户%1").arg(i), 100.0 * i});
    return rows;
}

QString templatePath(const QString& name)
{
    return tvtest::sourceDir() + QStringLiteral("/report/") + name;
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace reporttest
