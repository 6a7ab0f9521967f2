// The comprehensive tenancy query: the tenancy list with its building links and
// the panels of one current tenant.
#include "tests/records/RecordsTestBase.h"

#include "core/DataModule.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"
#include "records/clients/TenancyQuery.h"
#include "records/clients/uClient1.h"

#include <QGroupBox>
#include <QLabel>

namespace {

// Links are placed from x 17, y 3, with 17 between them; a link wraps when its right edge would
// pass the bar width less 30. With {60,60,60} in 190: 17, then 17+60+17=94 (94+60=154 ≤ 160), then
// 171+60=231 > 160 wraps to 17 on the second row.
TEST(BuildingLinks, RowsWrapAtTheBarWidthLessThirty)
{
    using tv::records::LayoutBuildingLinks;
    EXPECT_TRUE(LayoutBuildingLinks({}, 300).empty());
    EXPECT_EQ(LayoutBuildingLinks({50, 40}, 300), (std::vector<QPoint>{{17, 3}, {84, 3}}));
    // 17+100+17 = 134; 134+100 = 234 > 200-30: second row.
    EXPECT_EQ(LayoutBuildingLinks({100, 100, 100, 100, 100}, 200),
              (std::vector<QPoint>{{17, 3}, {17, 20}, {17, 39}, {17, 58}, {17, 77}}));
    EXPECT_EQ(LayoutBuildingLinks({60, 60, 60}, 190), (std::vector<QPoint>{{17, 3}, {94, 3}, {17, 20}}));
    // A link wider than the bar still gets a row of its own.
    EXPECT_EQ(LayoutBuildingLinks({500}, 100), (std::vector<QPoint>{{17, 3}}));
}

// Fixture data: two buildings (flag 16), two houses (flag 4), two clients (flag 2), four tenancies
// and three bills. Tenancy 32 has istrue 0 and tenancy 33 belongs to account 'other'; the tests
// expect neither of them listed.
class TenancyQuery : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // Function code 1 for this window.
        FunctionCode = 1;
        // Every row but tenancy 33 is filed under the test's own account.
        const QString a = ZtName;
        auto sql = [this](const QString& s) { server.sql(s); };
        sql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(1001,16,'一号楼','1',"
                           "'%1'),(1002,16,'二号楼','2','%1')").arg(a));
        sql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,myzj,expand13,z2,z3,is_dz1,dzzj1,ztname) "
                           "values(1010,4,'1#101','1',1500,30,4.5,1.2,1,1600,'%1'),"
                           "(1011,4,'2#201','2',1800,0,4.5,1.2,0,0,'%1')").arg(a));
        sql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand2,expand4,list,tp2,ztname) "
                           "values(1020,2,'1020','张三','440305199005070018','13800001111','同住',null,'%1'),"
                           "(1021,2,'1021','李四','110101198503120025','13900002222','',null,'%1')").arg(a));
        sql(QStringLiteral("insert into client_into(id,fw_id,fw_code,glc,kh_id,zkhname,startdate,enddate,ls,df,"
                           "jfdate,yj1,yj2,ysje,istrue,ztname) values"
                           "(30,1010,'1#101','1',1020,'张三','2024-01-01','2024-12-31',100,200,5,1000,200,2700,1,'%1'),"
                           "(31,1011,'2#201','2',1021,'李四','2024-02-01','2025-01-31',10,20,0,500,0,2300,1,'%1'),"
                           "(32,1011,'2#201','2',1021,'李四','2023-01-01','2023-12-31',0,0,0,0,0,0,0,'%1'),"
                           "(33,0,'1#101','1',0,'别人','2024-01-01','2024-12-31',0,0,0,0,0,0,1,'other')").arg(a));
        sql(QStringLiteral("insert into cb(id,fw_id,fw_code,cb_update,zjyxq,ysje,fwzj,upls,ls,istrue,ztname) values"
                           "(40,1010,'1#101','2024-01-01','2024-01-31',1600,1500,100,110,1,'%1'),"
                           "(41,1010,'1#101','2024-02-01','2024-02-29',1650,1500,110,125,1,'%1'),"
                           "(42,1011,'2#201','2024-02-01','2024-02-29',1800,1800,10,12,1,'%1')").arg(a));
    }
    // Walks cdsBill from First to Eof collecting fw_code, so the cursor is left past the last row.
    QStringList rooms(TfrmClient1& f)
    {
        QStringList r;
        for (f.cdsBill->First(); !f.cdsBill->Eof(); f.cdsBill->Next())
            r << f.cdsBill->FieldByName(QStringLiteral("fw_code")).AsString();
        return r;
    }
};

TEST_F(TenancyQuery, TheFirstCurrentTenancyShowsItsHouseClientPaymentAndBills)
{
    TfrmClient1 form;
    form.show();
    // 全部楼栋 first, then the building numbers from expand4 of the flag-16 rows.
    EXPECT_EQ(form.BuildingLinks(), (QStringList{QStringLiteral("全部楼栋"), QStringLiteral("1"), QStringLiteral("2")}));
    // Only the two current tenancies of this account are listed; 32 and 33 are left out.
    EXPECT_EQ(rooms(form), (QStringList{QStringLiteral("1#101"), QStringLiteral("2#201")}));
    form.cdsBill->First();
    EXPECT_EQ(form.cdsFw->FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("1#101"));
    EXPECT_EQ(form.cdsClient->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("张三"));
    EXPECT_EQ(tvtest::child<tv::widgets::DBText>(&form, QStringLiteral("txt_expand4"))->text(),
              QStringLiteral("13800001111"));
    EXPECT_EQ(tvtest::child<tv::widgets::DBText>(&form, QStringLiteral("txt_yj1"))->text(), QStringLiteral("1000"));
    // Bills newest first.
    ASSERT_EQ(form.cdsCb->RecordCount(), 2);
    form.cdsCb->First();
    // Bill 41 (2024-02-01) comes before 40 (2024-01-01).
    EXPECT_EQ(form.cdsCb->FieldByName(QStringLiteral("id")).AsInteger(), 41);
    // The footer of column 2 sums ysje of house 1010's bills: 1600+1650 = 3250.00.
    EXPECT_EQ(form.cxGrid2DBTableView1->footerText(2), QStringLiteral("3250.00"));
    // Captions from the workstation's item names.
    EXPECT_GE(form.cxGrid2DBTableView1->columnByCaption(WaterItemName + QStringLiteral("前刻度")), 0);
    EXPECT_GE(form.cxGrid1DBTableView1->columnByCaption(PowerItemName + QStringLiteral("初始刻度")), 0);
    EXPECT_TRUE(form.txt_z2->isVisibleTo(&form));

    // Another tenancy chosen: its panels.
    form.cdsBill->Last();
    // The test calls ShowDetails itself after moving the cursor to the second tenancy.
    form.ShowDetails();
    EXPECT_EQ(form.cdsClient->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("李四"));
    EXPECT_EQ(form.cdsCb->RecordCount(), 1);

    // Filters and building links.
    form.edtCheck->setText(QStringLiteral("2#"));
    click(&form, "BitBtn22");
    EXPECT_EQ(rooms(form), QStringList{QStringLiteral("2#201")});
    // A quote and a wildcard in the filter match nothing and raise no message (checked at the
    // end).
    form.edtCheck->setText(QStringLiteral("'%"));
    click(&form, "BitBtn22");
    EXPECT_TRUE(rooms(form).isEmpty());
    // A building link filters the list to that building's rooms; 全部楼栋 clears that filter.
    form.LinkClick(QStringLiteral("1"));
    EXPECT_EQ(rooms(form), QStringList{QStringLiteral("1#101")});
    form.LinkClick(QStringLiteral("全部楼栋"));
    EXPECT_EQ(rooms(form).size(), 2);
    // BitBtn2 lists both tenancies again.
    click(&form, "BitBtn2");
    EXPECT_EQ(rooms(form).size(), 2);
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(TenancyQuery, WithoutUtilityChargingNoReadingOrUtilityColumnsShow)
{
    // With the flag set, reading and utility columns are hidden in both grids, while rent (fwzj)
    // stays.
    NoUtilityCharging = QStringLiteral("1");
    TfrmClient1 form;
    form.show();
    auto* bills = form.cxGrid2DBTableView1;
    for (const char* field : {"upls", "ls", "lsyl", "lsfy", "upydl", "df", "ydl", "ydfy"})
        EXPECT_FALSE(bills->columnVisible(bills->columnByField(QString::fromLatin1(field)))) << field;
    EXPECT_TRUE(bills->columnVisible(bills->columnByField(QStringLiteral("fwzj"))));
    auto* list = form.cxGrid1DBTableView1;
    EXPECT_FALSE(list->columnVisible(list->columnByField(QStringLiteral("ls"))));
    EXPECT_FALSE(form.txt_z2->isVisibleTo(&form));
    // The fee group box takes a height of 150 in this mode.
    EXPECT_EQ(form.GroupBox_fy->height(), 150);
}

} // namespace
