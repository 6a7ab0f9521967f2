/*
 * Builds the reference table and the row-naming table as function-local statics on first use. From
 * them it derives the SQL test for references that cross accounts, the name the operator sees for
 * a row, and the refusal messages. AccountCrossingSql and AccountRowNaming both scan their table
 * in order and filter by table name and by the row's baseinfo flag, where an empty kinds list
 * matches every flag. The refusal builders only join fixed sentences with the field and an
 * optional row name.
 */
#include "platform/remote/AccountReferences.h"

#include <QStringList>

#include <algorithm>

namespace tv::remote {

namespace {
// baseinfo kinds (flag)
constexpr int kClient = 2, kHouse = 4, kIncome = 8, kMark = 10, kHouseType = 13, kExpenseType = 22,
              kExpense = 23, kFixedPayment = 111, kIncomeType = 114, kTransfer = 222, kBank = 305, kFixedExpense = 567,
              kOwner = 678, kOwnerPayment = 999;
} // namespace

const std::vector<AccountReference>& AccountReferences()
{
    // Within baseinfo, entries for the same column have kinds that do not overlap, so a given
    // column and flag match at most one entry. Entries for the other tables have no kinds and
    // match any flag.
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

QString AccountCrossingSql(const QString& table, const QString& column, const QString& value, const QString& account, int flag)
{
    QStringList any;
    // Only entries that refer by id become SQL, and each matching entry becomes one exists() test
    // on its target table.
    for (const AccountReference& r : AccountReferences()) {
        if (table != QLatin1String(r.table) || column != QLatin1String(r.column)
            || QLatin1String(r.targetColumn) != QLatin1String("id"))
            continue;
        // A baseinfo entry with kinds applies only to rows of those flags, so baseinfo with the
        // default flag 0 matches none of them and gives "".
        if (!r.kinds.empty() && std::find(r.kinds.begin(), r.kinds.end(), flag) == r.kinds.end())
            continue;
        // value and account are inserted as SQL text exactly as given, so callers pass column
        // expressions. Example: table baseinfo, column main_tree, flag 8 gives exists(select 1
        // from fw_data_xzl_my..baseinfo t where t.id=VALUE and t.flag in (114) and
        // isnull(t.ztname,'')<>'' and t.ztname<>ACCOUNT).
        QString sql = QStringLiteral("exists(select 1 from fw_data_xzl_my..") + QLatin1String(r.target) + QStringLiteral(" t where t.id=")
                      + value;
        if (!r.targetKinds.empty()) {
            QStringList kinds;
            for (int k : r.targetKinds)
                kinds << QString::number(k);
            sql += QStringLiteral(" and t.flag in (") + kinds.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        // The client expand8 entry has marker 1, which adds t.id<>1 so the value 1 is never
        // reported as crossing.
        if (r.marker)
            sql += QStringLiteral(" and t.id<>") + QString::number(r.marker);
        // Target rows with no account (NULL or empty ztname) are excluded, so rows that carry no
        // account never count as crossing, whoever refers to them.
        any << sql + QStringLiteral(" and isnull(t.ztname,'')<>'' and t.ztname<>") + account + QLatin1Char(')');
    }
    // Several matches are joined with "or" inside brackets, one match is returned as it is, and no
    // match gives an empty string through value(0).
    return any.size() > 1 ? QLatin1Char('(') + any.join(QStringLiteral(" or ")) + QLatin1Char(')') : any.value(0);
}

const std::vector<AccountRowName>& AccountRowNames()
{
    static const std::vector<AccountRowName> names = {
        {"baseinfo", {kHouse}, {{"房号", "code"}}},
        {"baseinfo", {kClient}, {{"客户", "name"}}},
        {"baseinfo", {kMark}, {{"房号", "expand1"}}},
        {"baseinfo", {kFixedExpense}, {{"固定支出", "code"}}},
        {"baseinfo", {kOwner}, {{"业主", "name"}}},
        {"baseinfo", {kBank}, {{"银行", "code"}}},
        {"baseinfo", {kHouseType}, {{"房屋类型", "code"}}},
        {"baseinfo", {kIncomeType}, {{"收入类型", "code"}}},
        {"baseinfo", {kExpenseType}, {{"支出类型", "code"}}},
        {"baseinfo", {kIncome}, {{"单号", "dj_h"}, {"房号", "code"}}},
        {"baseinfo", {}, {{"单号", "dj_h"}}},
        {"client_into", {}, {{"房号", "fw_code"}, {"单号", "dj_h"}}},
        {"cb", {}, {{"单号", "dj_h"}, {"房号", "fw_code"}}},
        {"tf", {}, {{"单号", "dj_h"}, {"房号", "fw_code"}}},
        {"bfy", {}, {{"单号", "dj_h"}, {"房号", "code"}}},
        {"bfy_yz", {}, {{"单号", "dj_h"}, {"房号", "code"}}},
        {"cx_zs", {}, {{"房号", "fw_code"}}},
        {"plcb", {}, {{"房号", "fw_code"}}},
    };
    return names;
}

const std::vector<std::pair<const char*, const char*>>& AccountRowNaming(const QString& table, int flag)
{
    // When no entry fits, a reference to this static empty list is returned, so the caller always
    // gets a reference that stays valid.
    static const std::vector<std::pair<const char*, const char*>> none;
    for (const AccountRowName& n : AccountRowNames()) {
        if (table != QLatin1String(n.table))
            continue;
        // Order matters: the baseinfo entries with kinds come before the one without, so that
        // general entry only names baseinfo rows of other flags, for example expenses (23), which
        // are named by 单号 alone.
        if (n.kinds.empty() || std::find(n.kinds.begin(), n.kinds.end(), flag) != n.kinds.end())
            return n.names;
    }
    return none;
}

QString AccountRowNameOf(const QString& table, int flag, const std::function<QString(const char* column)>& value)
{
    QStringList named;
    // Captions are taken in table order, empty values are skipped, and at most two are kept.
    // Example: an income row with dj_h Sfd0000001 and code A#101 gives 单号Sfd0000001（房号A#101）; with
    // dj_h empty it gives 房号A#101.
    for (const auto& [caption, column] : AccountRowNaming(table, flag)) {
        const QString v = value(column).trimmed();
        if (!v.isEmpty())
            named << QString::fromUtf8(caption) + v;
        if (named.size() == 2)
            break;
    }
    if (named.size() == 2)
        return named[0] + QStringLiteral("（") + named[1] + QStringLiteral("）");
    return named.value(0);
}

QString AccountReferenceSentence(const QString& field)
{
    return field + QStringLiteral("属于其他帐套，不能保存！");
}

QString AccountReferenceRepairHint()
{
    return QStringLiteral("请到“系统错误智能识别”修复。");
}

QString AccountReferenceRefusal(const QString& field, const QString& row)
{
    // The row name and its full-width colon are added only when a row name is given.
    return (row.isEmpty() ? QString() : row + QStringLiteral("：")) + AccountReferenceSentence(field) + AccountReferenceRepairHint();
}

QString AccountChangeRefusal(const QString& field, const QString& row)
{
    // Uses the same prefix rule as AccountReferenceRefusal; field is the field that the other
    // account's rows use to refer to this row.
    return (row.isEmpty() ? QString() : row + QStringLiteral("：")) + QStringLiteral("其他帐套的数据还以它为") + field
           + QStringLiteral("，不能改变帐套！") + AccountReferenceRepairHint();
}

} // namespace tv::remote
