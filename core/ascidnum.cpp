/*
 * Parses Chinese resident identity numbers in the 15-digit and 18-digit forms, reading the region
 * code, birth date and sex and verifying the weighted check character of the 18-digit form. Region
 * names come from the global RegionTable, which LoadRegionTable fills from a comma-separated file
 * of code and name lines. The name is put together from the province, city and county entries
 * found by binary search, leaving out placeholder city and county names. LoadRegionCodes must have
 * run before FillIdRegion can find any name.
 */
#include "core/ascidnum.h"

#include "platform/text/Gbk.h"

#include <QFile>

TRegionCodeTransArray RegionTable;

bool IsDigitChar(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsAllDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!IsDigitChar(c))
            return false;
    return true;
}

// Only the length is checked, so the first 17 characters must already be digits, as ParseIdNumber
// makes sure. The weighted sum mod 11 picks a character, so a sum of 0 gives '1' and a sum of 2
// gives 'X'.
QChar IdCheckDigit(const QString& idNo)
{
    if (idNo.size() != 18)
        return QLatin1Char(' ');
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (idNo.at(i).unicode() - '0') * weights[i];
    return QLatin1Char(checks[sum % 11]);
}

bool ParseIdNumber(const QString& IdNo, TIDNumInfo& Info)
{
    // Info is reset first, but a false return after the region code is set leaves the fields
    // already filled.
    Info = TIDNumInfo{};
    bool acceptable = false;
    if (IdNo.size() == 15) {
        // The 15-digit form has no check character, so CheckState stays 0.
        Info.IdKind = 0;
        Info.CheckState = 0;
        acceptable = IsAllDigits(IdNo);
    } else if (IdNo.size() == 18) {
        Info.IdKind = 1;
        const QChar last = IdNo.at(17);
        acceptable = IsAllDigits(IdNo.left(17))
                     && (IsDigitChar(last) || last == QLatin1Char('X') || last == QLatin1Char('x'));
    } else {
        return false;
    }
    if (!acceptable)
        return false;
    Info.RegionCode = IdNo.left(6);

    const bool old = Info.IdKind == 0;
    // The old form holds two year digits read as 19xx, so "85" becomes 1985.
    const int year = old ? (QStringLiteral("19") + IdNo.mid(6, 2)).toInt() : IdNo.mid(6, 4).toInt();
    const int month = IdNo.mid(old ? 8 : 10, 2).toInt();
    const int day = IdNo.mid(old ? 10 : 12, 2).toInt();
    // QDate would take year 0 as 1 BC; the number's calendar starts at year 1.
    if (year < 1 || !QDate::isValid(year, month, day))
        return false;
    Info.BirthDate = QDate(year, month, day);

    const int sexDigit = IdNo.at(old ? 14 : 16).unicode() - '0';
    // An odd sex digit gives 1 and an even one gives 2.
    Info.Sex = (sexDigit % 2 == 1) ? 1 : 2;

    if (old)
        return true;
    // Compared in upper case, so a final 'x' passes. Only a verified 18-digit number gets
    // CheckState 2.
    if (IdCheckDigit(IdNo).toUpper() != IdNo.at(17).toUpper())
        return false;
    Info.CheckState = 2;
    return true;
}

// Finds an entry only if the table is sorted by numeric code in ascending order, as the file order
// supplies. A code that does not parse compares as 0. The name comes back empty when nothing is
// found.
void FindRegionName(const QString& code, const TRegionCodeTransArray& table, QString& name)
{
    name.clear();
    const int key = code.toInt();
    int low = 0;
    int high = int(table.size()) - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int entry = table[size_t(middle)].Code.toInt();
        if (entry == key) {
            name = table[size_t(middle)].Name;
            return;
        }
        if (entry > key)
            high = middle - 1;
        else
            low = middle + 1;
    }
}

namespace {

bool isPlaceholder(const QString& name)
{
    return name == QStringLiteral("市辖区") || name == QStringLiteral("县");
}

TSepRegionCode splitRegionCode(const QString& code)
{
    return TSepRegionCode{code.mid(0, 2), code.mid(2, 2), code.mid(4, 2)};
}

} // namespace

void RegionNameOf(const QString& code, const TRegionCodeTransArray& table, QString& name)
{
    name.clear();
    if (code.size() != 6 || !IsAllDigits(code) || table.empty())
        return;
    const TSepRegionCode sep = splitRegionCode(code);
    // Codes whose first two digits are 10 or less get no name.
    if (sep.Province.toInt() <= 10)
        return;

    QString found;
    FindRegionName(sep.Province + QStringLiteral("0000"), table, found);
    if (found.isEmpty())
        return;
    QString text = found;

    // A code that names a city or a province itself meets the same entry again
    // at the next step: its name is not repeated.
    if (sep.City != QStringLiteral("00")) {
        FindRegionName(sep.Province + sep.City + QStringLiteral("00"), table, found);
        // If the city entry is missing, the result is the province alone and the county is not
        // looked up.
        if (found.isEmpty()) {
            name = text;
            return;
        }
        if (!isPlaceholder(found))
            text += found;
    }
    if (sep.County != QStringLiteral("00")) {
        FindRegionName(code, table, found);
        if (!found.isEmpty() && !isPlaceholder(found))
            text += found;
    }
    name = text;
}

void LookupRegionName(const QString& code, QString& name)
{
    RegionNameOf(code, RegionTable, name);
}

bool FillIdRegion(TIDNumInfo& Info)
{
    QString name;
    LookupRegionName(Info.RegionCode, name);
    if (name.isEmpty())
        return false;
    Info.RegionName = name;
    return true;
}

// Every separator ends a part, so "a,," gives "a", "" and "" (three parts), a leading separator
// gives an empty first part, and empty text gives none.
int SplitText(const QString& text, QChar separator, TStrArray& parts)
{
    parts.clear();
    if (text.isEmpty())
        return 0;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == separator) {
            parts.append(text.mid(start, i - start));
            start = i + 1;
            if (i == text.size() - 1)
                parts.append(QString());
        } else if (i == text.size() - 1) {
            parts.append(text.mid(start));
        }
    }
    return int(parts.size());
}

bool LoadRegionTable(const QString& fileName, TRegionCodeTransArray& table)
{
    table.clear();
    QFile file(fileName);
    // A missing file returns false. A file that fails to open reads as empty, so it also ends with
    // an empty table and false.
    if (!file.exists())
        return false;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // The shipped file is UTF-8; a file kept from a GBK installation reads too.
    QString content = tv::text::isValidUtf8(bytes) ? QString::fromUtf8(bytes) : tv::text::fromGbk(bytes);
    // A leading byte-order mark would otherwise become part of the first code.
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);

    int pos = 0;
    const int n = int(content.size());
    TStrArray parts;
    while (pos < n) {
        int end = pos;
        while (end < n && content.at(end) != QLatin1Char('\r') && content.at(end) != QLatin1Char('\n'))
            ++end;
        const QString line = content.mid(pos, end - pos);
        // A CR LF pair counts as one line break; a lone CR or LF also ends a line.
        if (end < n && content.at(end) == QLatin1Char('\r') && end + 1 < n && content.at(end + 1) == QLatin1Char('\n'))
            ++end;
        pos = end + 1;

        if (line.isEmpty() || line.at(0) == QLatin1Char('#'))
            continue;
        // Lines are not trimmed. A line needs exactly two fields, so a name that contains a comma
        // is dropped.
        if (SplitText(line, QLatin1Char(','), parts) != 2)
            continue;
        if (parts[0].size() != 6 || !IsAllDigits(parts[0]) || parts[1].isEmpty())
            continue;
        table.push_back(TRegionCodeTransRec{parts[0], parts[1]});
    }
    return !table.empty();
}

bool LoadRegionCodes(const QString& fileName)
{
    return LoadRegionTable(fileName, RegionTable);
}
