#pragma once
// Looks a resident ID number up in the blacklist all accounts share
// (up_data..hmd on the account server) and gives a short verdict.
#include <QString>

// verdict: "诚信" (flag 0), "正常" (flag 1), who listed the person and why
// (flag 2), or "" (not listed, another flag, or a number of 15 characters or
// fewer, which is not looked up). Returns false when the lookup could not be
// made (account server unreachable, the call failed); verdict then says so,
// so it is never mistaken for "not listed". A port setting that is not a
// number raises before any connection attempt.
bool CheckCloudBlacklist(const QString& idNo, QString& verdict);

// true for the numbers the shared blacklist takes: a valid 18-character
// resident ID number. Anything else is never written there.
bool IsSharedBlacklistNumber(const QString& sfzh);

// One person reported to the shared blacklist, by the blacklist window or by
// a check-out.
struct SharedBlacklistEntry {
    QString name;
    QString sfzh;
    QString xb;
    QString jg;
    QString csrq;           // "yyyy-mm-dd" or ""
    QString memo;           // a new row's memo
    int flag = 2;           // 0 诚信, 1 正常, 2 blacklisted
    QString appendedMemo;   // appended to a listed person's memo; empty: "、帐号：" + account + "增加备注" + memo
    bool details = true;    // sex, native place and birth date written (a check-out knows none)
};

enum class SharedWrite {
    Written,      // inserted, or the flag set and the memo appended
    NotValid,     // the ID number is no valid 18-character number: nothing written
    Unreachable,  // the account server could not be reached: nothing written
};

// Connects the account-server connection when it is not; false when it
// cannot be reached.
bool ReachAccountServer();

// Writes the person to the shared list as one unit on the account server,
// deciding nothing before it: the row of the number gets the entry's flag and
// the appended memo when there is one, else the entry is inserted. Two desks
// reporting one new person leave one row carrying both reports. Errors raise
// tv::core::UnitOfWorkError.
SharedWrite WriteSharedBlacklist(const SharedBlacklistEntry& entry, const QString& account);

// The statements of that unit (values quoted).
QString SharedLookupSql(const QString& sfzh);
QString SharedUpdateSql(const SharedBlacklistEntry& entry, const QString& account);
// The insert, writing nothing when the number is already on the list.
QString SharedInsertIfNewSql(const SharedBlacklistEntry& entry, const QString& account);
