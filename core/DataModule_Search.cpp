#include "core/DataModule_Search.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "platform/text/Gbk.h"

#include <memory>

namespace {

// Control characters and the space separate entries; a NUL inside a reply
// counts as one too, so the rest of the reply is still read.
bool isBlank(QChar c)
{
    return c.unicode() <= 32;
}

QStringList* fetchList(const char* method)
{
    auto list = std::make_unique<QStringList>();
    // Sent by value: the account filter of this client never comes back changed.
    QString clause = ZtAndClause;
    const QString reply = DM->socket_data->call(QString::fromLatin1(method), {tv::remote::textRef(clause)}).toText();
    *list = ParseCommaText(reply);
    return list.release();
}

void appendLine(QString& result, const QString& entry)
{
    if (!result.isEmpty())
        result += QChar(13);
    result += entry;
}

struct InitialRange {
    int from;
    int to;
    char letter;
};

// First level of GB2312, ordered by pronunciation.
const InitialRange kInitials[] = {
    {0xB0A1, 0xB0C4, 'A'}, {0xB0C5, 0xB2C0, 'B'}, {0xB2C1, 0xB4ED, 'C'}, {0xB4EE, 0xB6E9, 'D'},
    {0xB6EA, 0xB7A1, 'E'}, {0xB7A2, 0xB8C0, 'F'}, {0xB8C1, 0xB9FD, 'G'}, {0xB9FE, 0xBBF6, 'H'},
    {0xBBF7, 0xBFA5, 'J'}, {0xBFA6, 0xC0AB, 'K'}, {0xC0AC, 0xC2E7, 'L'}, {0xC2E8, 0xC4C2, 'M'},
    {0xC4C3, 0xC5B5, 'N'}, {0xC5B6, 0xC5BD, 'O'}, {0xC5BE, 0xC6D9, 'P'}, {0xC6DA, 0xC8BA, 'Q'},
    {0xC8BB, 0xC8F5, 'R'}, {0xC8F6, 0xCBF9, 'S'}, {0xCBFA, 0xCDD9, 'T'}, {0xCDDA, 0xCEF3, 'W'},
    {0xCEF4, 0xD188, 'X'}, {0xD1B9, 0xD4D0, 'Y'}, {0xD4D1, 0xD7F9, 'Z'},
};

} // namespace

QStringList ParseCommaText(const QString& text)
{
    QStringList list;
    const int n = int(text.size());
    int p = 0;
    while (p < n && isBlank(text.at(p)))
        ++p;
    // Each turn starts on a character that is no blank: a quote or any other
    // character is consumed by its entry, a comma by the separator step, so
    // every turn moves on and the parse ends on any input.
    while (p < n) {
        QString entry;
        if (text.at(p) == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (text.at(p) == QLatin1Char('"')) {
                    if (p + 1 < n && text.at(p + 1) == QLatin1Char('"')) {
                        entry += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                entry += text.at(p++);
            }
        } else {
            const int start = p;
            while (p < n && text.at(p).unicode() > 32 && text.at(p) != QLatin1Char(','))
                ++p;
            entry = text.mid(start, p - start);
        }
        list.append(entry);
        while (p < n && isBlank(text.at(p)))
            ++p;
        if (p < n && text.at(p) == QLatin1Char(',')) {
            if (p == n - 1)
                list.append(QString());
            ++p;
            while (p < n && isBlank(text.at(p)))
                ++p;
        }
    }
    return list;
}

QStringList* GetNameList()
{
    return fetchList("FGetPyFields");
}

QStringList* GetHouseCodeList()
{
    return fetchList("FGetPyFields_fh");
}

void FilterLinesContaining(const QStringList& lines, const QString& text, QString& result)
{
    // Compared as characters, not GBK bytes, so a match never straddles two characters.
    for (const QString& entry : lines)
        if (text.isEmpty() || entry.contains(text, Qt::CaseSensitive))
            appendLine(result, entry);
}

QString FilterLinesContaining(const QStringList& lines, const QString& text)
{
    QString result;
    FilterLinesContaining(lines, text, result);
    return result;
}

char PinyinInitialOfCode(int code)
{
    for (const InitialRange& r : kInitials)
        if (code >= r.from && code <= r.to)
            return r.letter;
    return '\0';
}

char PinyinInitial(const QByteArray& twoBytes)
{
    const int hi = twoBytes.size() > 0 ? uchar(twoBytes.at(0)) : 0;
    const int lo = twoBytes.size() > 1 ? uchar(twoBytes.at(1)) : 0;
    return PinyinInitialOfCode(hi * 256 + lo);
}

void FilterLinesByInitials(const QStringList& lines, const QString& pattern, QString& result)
{
    // A non-ASCII pattern character can equal no initial; mark it so it never matches.
    QByteArray wanted(pattern.size(), '\0');
    for (int j = 0; j < pattern.size(); ++j) {
        const QChar c = pattern.at(j);
        if (c == QLatin1Char('?'))
            wanted[j] = '?';
        else if (c.unicode() < 128)
            wanted[j] = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? char(c.unicode() - 32) : char(c.unicode());
        else
            wanted[j] = '\1';
    }
    bool onlyAny = true;
    for (char c : wanted)
        onlyAny = onlyAny && c == '?';
    if (onlyAny) {
        for (const QString& entry : lines)
            appendLine(result, entry);
        return;
    }
    // The entries are read as GBK bytes, two at a time. One conversion for the
    // whole list (a line feed never occurs inside a GBK character) keeps every
    // keystroke cheap on long lists.
    QList<QByteArray> gbk = tv::text::toGbk(lines.join(QLatin1Char('\n'))).split('\n');
    if (gbk.size() != lines.size()) {
        gbk.clear();
        for (const QString& entry : lines)
            gbk.append(tv::text::toGbk(entry));
    }
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString& entry = lines.at(k);
        const QByteArray& bytes = gbk.at(k);
        bool match = true;
        for (int j = 0; j < int(wanted.size()) && match; ++j) {
            if (wanted[j] == '?')
                continue;
            const int i = 2 * j;
            const int hi = i < bytes.size() ? uchar(bytes.at(i)) : 0;
            const int lo = i + 1 < bytes.size() ? uchar(bytes.at(i + 1)) : 0;
            const char initial = PinyinInitialOfCode(hi * 256 + lo);
            match = initial != '\0' && initial == wanted[j];
        }
        if (match)
            appendLine(result, entry);
    }
}

QString FilterLinesByInitials(const QStringList& lines, const QString& pattern)
{
    QString result;
    FilterLinesByInitials(lines, pattern, result);
    return result;
}
