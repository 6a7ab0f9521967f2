#pragma once
// Resident ID numbers (15 digits, or 17 digits and a GB 11643 check character)
// and the region names of their six-digit region codes, read from the program
// folder's "regioncode.dat".
#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

// What checking one ID number found out.
struct TIDNumInfo {
    quint8 IdKind = 0;      // 0: 15 digits, 1: 18 characters
    QString RegionCode;     // the first six characters
    QString RegionName;     // set by FillIdRegion
    QDate BirthDate;        // null while not read
    quint8 Sex = 0;         // 1 male, 2 female, 0 not read
    quint8 CheckState = 0;  // 2 when an 18-character number's check character matched
};

struct TRegionCodeTransRec {
    QString Code;  // six digits
    QString Name;  // never empty
};
using TRegionCodeTransArray = std::vector<TRegionCodeTransRec>;

// A region code cut into its three pairs of digits.
struct TSepRegionCode {
    QString Province;
    QString City;
    QString County;
};

using TStrArray = QStringList;

// The region table of the program, empty until LoadRegionCodes.
extern TRegionCodeTransArray RegionTable;

bool IsDigitChar(QChar c);
bool IsAllDigits(const QString& text);
// Check character of an 18-character number; a blank for any other length.
QChar IdCheckDigit(const QString& idNo);
// true when the number is valid; Info is filled as far as the checks got.
bool ParseIdNumber(const QString& IdNo, TIDNumInfo& Info);

// Binary search of a table sorted by code; "" when not found.
void FindRegionName(const QString& code, const TRegionCodeTransArray& table, QString& name);
// Province, city and county names run together ("市辖区" and "县" left out).
void RegionNameOf(const QString& code, const TRegionCodeTransArray& table, QString& name);
void LookupRegionName(const QString& code, QString& name);
// Writes RegionName from RegionTable; false (record unchanged) when unknown.
bool FillIdRegion(TIDNumInfo& Info);

// Cuts text at every separator; returns the number of parts.
int SplitText(const QString& text, QChar separator, TStrArray& parts);
// Reads a region file ("code,name" lines, "#" comments; UTF-8 or GBK) into table.
bool LoadRegionTable(const QString& fileName, TRegionCodeTransArray& table);
// Replaces RegionTable from the file; false when nothing usable was read.
bool LoadRegionCodes(const QString& fileName);
