/*
 * Maps main-window action object names to numeric function codes and captions through one static
 * table. Both lookups search that table linearly. GetNameChange hands out a single process-wide
 * instance, and the dispatcher in ctr_form.cpp asks it for the code first and the caption
 * afterwards.
 */
#include "cs_Namechange.h"

const std::vector<FunctionEntry>& TclassNameChange::Table()
{
    // Built once, on the first call, as a function-local static. The codes are not contiguous, and
    // the dispatcher handles 41 and 68 itself rather than opening a form for them.
    static const std::vector<FunctionEntry> table = {
        {"act_client_fh", 1, "信息综合查询"},
        {"act_stat_mx", 2, "流水帐"},
        {"act_start_system", 5, "基本设置"},
        {"act_client_lr", 13, "客户资料录入"},
        {"act_client_fw", 14, "房屋信息管理"},
        {"act_other_sbpc", 17, "其他收入"},
        {"act_other_khsj", 18, "客户事件记录"},
        {"act_plcb", 21, "批量抄表"},
        {"act_client_into", 26, "客户入住纠正"},
        {"act_sf_cb", 27, "每月抄表"},
        {"act_sf", 28, "租户交钱"},
        {"act_opr_edit", 35, "操作员管理"},
        {"act_change_pwd", 40, "更改密码"},
        {"act_close", 41, "退出"},
        {"act_base_hx", 66, "房屋类型设置"},
        {"act_base_maintp", 68, "主页..."},
        {"act_base_add", 81, "房屋楼栋设置"},
        {"act_other_whtype", 83, "支出类型设置"},
        {"act_other_wh", 84, "其他支出"},
        {"act_sftf", 87, "退房信息纠正"},
        {"act_kzt", 109, "基础设置"},
        {"act_cwjz", 111, "收费纠正"},
        {"act_sf1", 112, "收费数据纠正"},
        {"act_fwsb", 201, "设备查看分析"},
        {"act_qtsr_type", 203, "其他收入类型"},
        {"act_dx", 300, "短信群发收费通知"},
        {"act_sflx", 305, "收费类型"},
        {"act_gdzc", 567, "固定支出管理"},
        {"act_yz", 678, "业主资料登记"},
    };
    return table;
}

int TclassNameChange::ActionCode(const QString& actionName) const
{
    // The first entry whose action equals the name wins. For example, "act_sf" yields 28, while
    // "ACT_SF" matches nothing and yields 0.
    for (const FunctionEntry& e : Table())
        if (actionName == QLatin1String(e.action))
            return e.code;
    return 0;
}

void TclassNameChange::ActionCaption(const QString& actionName, QString& title) const
{
    for (const FunctionEntry& e : Table())
        if (actionName == QLatin1String(e.action)) {
            // Titles are stored as UTF-8 literals, hence fromUtf8 here rather than the Latin-1
            // view used to compare the action names.
            title = QString::fromUtf8(e.title);
            return;
        }
}

TclassNameChange* GetNameChange()
{
    // Allocated on the first call and never deleted, so the pointer stays valid until the process
    // exits.
    static TclassNameChange* instance = new TclassNameChange;
    return instance;
}
