#include "platform/remote/AccountReferences.h"

namespace tv::remote {

namespace {
// baseinfo kinds (flag)
constexpr int kClient = 2, kHouse = 4, kIncome = 8, kMark = 10, kHouseType = 13, kExpenseType = 22,
              kExpense = 23, kFixedPayment = 111, kIncomeType = 114, kTransfer = 222, kBank = 305, kFixedExpense = 567,
              kOwner = 678, kOwnerPayment = 999;
} // namespace

const std::vector<AccountReference>& AccountReferences()
{
    static const std::vector<AccountReference> refs = {
        {"baseinfo", "cw_id", {kIncome, kExpense, kFixedPayment, kOwnerPayment}, "baseinfo", {kBank}, "id", "对应银行"},
        {"baseinfo", "main_tree", {kIncome}, "baseinfo", {kIncomeType}, "id", "收入类型"},
        {"baseinfo", "main_tree", {kExpense, kFixedPayment, kFixedExpense}, "baseinfo", {kExpenseType}, "id", "支出类型"},
        {"baseinfo", "main_tree", {kTransfer}, "baseinfo", {kBank}, "id", "转入银行"},
        {"baseinfo", "expand8", {kClient}, "baseinfo", {kHouse}, "id", "房号", 1},
        {"baseinfo", "expand8", {kHouse}, "baseinfo", {kHouseType}, "id", "房屋类型"},
        {"baseinfo", "expand8", {kFixedPayment}, "baseinfo", {kFixedExpense}, "id", "固定支出"},
        {"baseinfo", "expand8", {kOwnerPayment}, "baseinfo", {kOwner}, "id", "业主"},
        {"baseinfo", "bm_id", {kIncome, kMark}, "baseinfo", {kHouse}, "id", "房号"},
        {"client_into", "fw_id", {}, "baseinfo", {kHouse}, "id", "房号"},
        {"client_into", "kh_id", {}, "baseinfo", {kClient}, "id", "客户"},
        {"client_into", "sflx_type", {}, "baseinfo", {kBank}, "id", "对应银行"},
        {"client_into", "tf_id", {}, "tf", {}, "id", "退房单"},
        {"cb", "fw_id", {}, "baseinfo", {kHouse}, "id", "房号"},
        {"cb", "kh_id", {}, "baseinfo", {kClient}, "id", "客户"},
        {"cb", "sflx_type", {}, "baseinfo", {kBank}, "id", "对应银行"},
        {"tf", "fw_id", {}, "baseinfo", {kHouse}, "id", "房号"},
        {"tf", "sflx_type", {}, "baseinfo", {kBank}, "id", "对应银行"},
        {"bfy", "fw_id", {}, "baseinfo", {kHouse}, "id", "房号"},
        {"bfy", "sflx_type", {}, "baseinfo", {kBank}, "id", "对应银行"},
        {"bfy_yz", "fw_id", {}, "baseinfo", {kOwner}, "id", "业主"},
        {"bfy_yz", "sflx_type", {}, "baseinfo", {kBank}, "id", "对应银行"},
        {"cx_zs", "fw_id", {}, "baseinfo", {kHouse}, "id", "房号"},
        {"plcb", "fw_id", {}, "baseinfo", {kHouse}, "id", "房号"},
        {"plcb", "kh_id", {}, "baseinfo", {kClient}, "id", "客户"},
    };
    return refs;
}

const std::vector<const char*>& SharedLists()
{
    static const std::vector<const char*> lists = {"up_data.hmd"};
    return lists;
}

QString AccountReferenceRefusal(const QString& field)
{
    return field + QStringLiteral("属于其他帐套，不能保存！");
}

} // namespace tv::remote
