#pragma once
// Registers the analysis windows the main window's buttons and menu items open
// by class name: 租户诚信指数 (TfrmCxzs), 应收已收 (TfrmStat_mx3_21), 收租统计表
// (TfrmStat_mx_tj), 盈利统计报表 (TfrmStat_mx_tj1) and 房屋年闲置分析 (TfrmFw_xz);
// also the dispatcher's 201, 房屋设备查看 (TfrmQry_fwsb).
namespace tv::records {
void RegisterStatisticsForms();
}
