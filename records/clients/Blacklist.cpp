/*
 * Builds the SQL text that reads the account's own blacklist table hmd: every row under the
 * account clause, or the rows whose name and ID number match the given text.
 */
#include "records/clients/Blacklist.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "core/ascidnum.h"
#include "platform/data/ClientDataSet.h"

namespace tv::records {

QString OwnBlacklistAllSql()
{
    return QStringLiteral("select * from fw_data_xzl_my..hmd") + ZtWhereClause;
}

// isnull turns a null name or ID number into an empty string before the like test, and the account
// clause sits between the two conditions.
QString OwnBlacklistQuerySql(const QString& name, const QString& idNo)
{
    return QStringLiteral("select * from fw_data_xzl_my..hmd where isnull(name,'') like ") + SqlLikeContains(name)
           + ZtAndClause + QStringLiteral(" and isnull(sfzh,'') like ") + SqlLikeContains(idNo);
}

} // namespace tv::records
