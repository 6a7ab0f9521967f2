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
