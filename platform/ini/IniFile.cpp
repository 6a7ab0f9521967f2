/*
 * Implements IniFile by reloading the whole file into a Doc of lines on every call, finding
 * sections and keys by scanning those lines, and, for writes, editing the line list and saving all
 * of it back. readDoc splits the text but keeps each line's own ending, the BOM and whether the
 * bytes were GBK. saveDoc puts exactly those pieces back together, so lines a call did not touch
 * keep their text and line ends. A section runs from its header to the next header, and every
 * lookup takes the first match that ignores case. Writers go through loadForWrite before editing
 * and set error_ on each path that fails.
 */
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>
#include <vector>

namespace tv::ini {

namespace {

struct Line {
    QString text;
    QString eol; // "\r\n", "\n" or "" (last line without end)
};

// readDoc chooses Doc.eol: CRLF only when every line that has an ending uses CRLF. An empty file,
// or any bare LF, keeps "\n".
struct Doc {
    std::vector<Line> lines;
    bool gbk = false;
    bool bom = false;
    QString eol = QStringLiteral("\n"); // for new lines: the file's own style
};

// A missing file is not an error: the result is true with no lines and *exists false, so readers
// fall back to defaults and writers start from an empty document. Only a file that exists but
// cannot be opened gives false.
bool readDoc(const QString& path, Doc& doc, bool* exists = nullptr)
{
    QFile f(path);
    if (exists)
        *exists = f.exists();
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    // The UTF-8 BOM is removed before the encoding test and remembered, so saveDoc can put it
    // back.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.bom = true;
        bytes.remove(0, 3);
    }
    QString text;
    // Bytes that are not valid UTF-8 are read as GBK, and the doc is marked so the save encodes to
    // GBK again instead of turning the file into UTF-8.
    if (tv::text::isValidUtf8(bytes)) {
        text = QString::fromUtf8(bytes);
    } else {
        doc.gbk = true;
        text = tv::text::fromGbk(bytes);
    }
    qsizetype pos = 0;
    bool sawCrlf = false, sawLf = false;
    while (pos < text.size()) {
        qsizetype nl = text.indexOf(QLatin1Char('\n'), pos);
        Line l;
        if (nl < 0) {
            l.text = text.mid(pos);
            pos = text.size();
        } else {
            qsizetype end = nl;
            // A CR just before the LF belongs to the line ending, not the text. An empty line "\n"
            // has end == pos and counts as LF. Example: "a=1\r\nb=2" gives "a=1" ending "\r\n",
            // then "b=2" ending "", because no LF follows it.
            if (end > pos && text.at(end - 1) == QLatin1Char('\r')) {
                --end;
                l.eol = QStringLiteral("\r\n");
                sawCrlf = true;
            } else {
                l.eol = QStringLiteral("\n");
                sawLf = true;
            }
            l.text = text.mid(pos, end - pos);
            pos = nl + 1;
        }
        doc.lines.push_back(l);
    }
    if (sawCrlf && !sawLf)
        doc.eol = QStringLiteral("\r\n");
    return true;
}

bool isComment(const QString& t) { return t.startsWith(QLatin1Char(';')); }

// Section name of a header line, or nullopt.
std::optional<QString> sectionOf(const QString& line)
{
    // Text after "]" is ignored, so "[Main] ; note" names Main. A "[" with no "]" is not a header,
    // and that line stays part of the section before it.
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

// Key of a key line (text before the first "="), or nullopt.
std::optional<QString> keyOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || isComment(t) || t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    // A line without "=" is never a key. Blanks around the key are removed, so " Port = 80" has
    // the key Port.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    return line.left(eq).trimmed();
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// [begin, end) of the first section named so; begin = header line index.
bool findSection(const Doc& d, const QString& section, size_t& begin, size_t& end)
{
    // Only the first matching header counts; a later section with the same name is never read or
    // written. The range ends at the next header of any name, or at the end of the file, so
    // comments and blank lines after a section's keys belong to that section.
    for (size_t i = 0; i < d.lines.size(); ++i) {
        auto s = sectionOf(d.lines[i].text);
        if (s && same(*s, section)) {
            begin = i;
            end = i + 1;
            while (end < d.lines.size() && !sectionOf(d.lines[end].text))
                ++end;
            return true;
        }
    }
    return false;
}

std::optional<size_t> findKey(const Doc& d, size_t begin, size_t end, const QString& key)
{
    // The search starts after the header line. Comment lines never match, because keyOf rejects
    // lines that start with ";".
    for (size_t i = begin + 1; i < end; ++i) {
        auto k = keyOf(d.lines[i].text);
        if (k && same(*k, key))
            return i;
    }
    return std::nullopt;
}

QString valueOf(const QString& line)
{
    // One enclosing pair is removed, and only when both ends match: 'abc' gives abc, "abc' stays
    // as it is, and a single quote character is kept because the size check needs two characters.
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2) {
        const QChar q = v.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && v.back() == q)
            v = v.mid(1, v.size() - 2);
    }
    return v;
}

bool hasBreak(const QString& s) { return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')); }

} // namespace

IniFile::IniFile(const QString& fileName) : file_(fileName) {}

// Every read loads the file again. An unreadable file, a missing section and a missing key all
// give def, but a key that is present with an empty value gives "".
QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    Doc d;
    if (!readDoc(file_, d))
        return def;
    size_t b, e;
    if (!findSection(d, section, b, e))
        return def;
    auto i = findKey(d, b, e, key);
    return i ? valueOf(d.lines[*i].text) : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    // Decimal is tried first. If that fails, a "$" or "0x" prefix is read as hexadecimal, so
    // "0x1F" and "$1F" both give 31. Anything else that does not parse, including an empty or
    // missing value, gives def.
    const QString s = readString(section, key).trimmed();
    bool ok = false;
    int v = s.toInt(&ok, 10);
    if (!ok && (s.startsWith(QLatin1Char('$')) || s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)))
        v = s.mid(s.startsWith(QLatin1Char('$')) ? 1 : 2).toInt(&ok, 16);
    return ok ? v : def;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const
{
    bool ok = false;
    const double v = readString(section, key).trimmed().toDouble(&ok);
    return ok ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // def is passed as 1 or 0, so a missing or non-numeric value returns it unchanged. Any other
    // integer, such as 2 or -1, reads as true.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString& section) const
{
    Doc d;
    size_t b, e;
    return readDoc(file_, d) && findSection(d, section, b, e);
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    Doc d;
    size_t b, e;
    return readDoc(file_, d) && findSection(d, section, b, e) && findKey(d, b, e, key).has_value();
}

// Every header is listed in file order, duplicates included, even though lookups only ever see the
// first section of a given name.
QStringList IniFile::sections() const
{
    QStringList out;
    Doc d;
    if (!readDoc(file_, d))
        return out;
    for (const auto& l : d.lines)
        if (auto s = sectionOf(l.text))
            out << *s;
    return out;
}

// Only keys of the first matching section are listed; lines without "=" are left out.
QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    Doc d;
    size_t b, e;
    if (!readDoc(file_, d) || !findSection(d, section, b, e))
        return out;
    for (size_t i = b + 1; i < e; ++i)
        if (auto k = keyOf(d.lines[i].text))
            out << *k;
    return out;
}

namespace {

// Each line is rebuilt with its own ending, then encoded in the file's original encoding with its
// BOM. The write goes through QSaveFile, so the old file is replaced only at commit; the
// direct-write fallback lets it write in place when no temporary file can be created next to it.
bool saveDoc(const QString& path, const Doc& d, QString& error)
{
    QString text;
    for (const auto& l : d.lines)
        text += l.text + l.eol;
    QByteArray bytes = d.gbk ? tv::text::toGbk(text) : text.toUtf8();
    if (d.bom)
        bytes.prepend("\xEF\xBB\xBF");
    QSaveFile f(path);
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly)) {
        error = f.errorString();
        return false;
    }
    // A short write is handled like a failed commit, and in both cases the reason comes from
    // QSaveFile.
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        error = f.errorString();
        return false;
    }
    return true;
}

// Reads the file for a change; fails on a file that exists but may not be written.
bool loadForWrite(const QString& path, Doc& d, QString& error)
{
    if (path.isEmpty()) {
        error = QStringLiteral("no file name");
        return false;
    }
    // The checks come before reading so the caller gets a specific reason. An existing path must
    // be a writable regular file, and a new file needs its folder to exist already; folders are
    // never created.
    const QFileInfo fi(path);
    if (fi.exists() && (!fi.isFile() || !fi.isWritable())) {
        error = QStringLiteral("%1 cannot be written").arg(path);
        return false;
    }
    if (!fi.exists() && !fi.absoluteDir().exists()) {
        error = QStringLiteral("folder of %1 does not exist").arg(path);
        return false;
    }
    if (!readDoc(path, d)) {
        error = QStringLiteral("%1 cannot be read").arg(path);
        return false;
    }
    return true;
}

// Gives a last line that has no ending the document's ending, so a line added after it starts on
// its own line instead of joining it.
void terminateLast(Doc& d)
{
    if (!d.lines.empty() && d.lines.back().eol.isEmpty())
        d.lines.back().eol = d.eol;
}

} // namespace

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // error_ is cleared first, so errorString() only describes this call.
    error_.clear();
    // Names or values that would change the file's structure are refused rather than written.
    if (section.trimmed().isEmpty() || hasBreak(section) || section.contains(QLatin1Char(']'))) {
        error_ = QStringLiteral("invalid section name");
        return false;
    }
    if (key.trimmed().isEmpty() || hasBreak(key) || key.contains(QLatin1Char('='))
        || key.trimmed().startsWith(QLatin1Char('[')) || key.trimmed().startsWith(QLatin1Char(';'))) {
        error_ = QStringLiteral("invalid key name");
        return false;
    }
    if (hasBreak(value)) {
        error_ = QStringLiteral("a value cannot hold a line break");
        return false;
    }
    Doc d;
    if (!loadForWrite(file_, d, error_))
        return false;
    size_t b, e;
    if (findSection(d, section, b, e)) {
        if (auto i = findKey(d, b, e, key)) {
            const QString& old = d.lines[*i].text;
            // The key keeps its spelling from the file, but everything after "=" is replaced: the
            // old spacing and quotes are lost, and the new value is written without quotes.
            d.lines[*i].text = old.left(old.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + value;
        } else {
            size_t at = e; // after the section's last non-blank line
            // Blank lines at the end of the section are skipped, so the new key sits after the
            // last non-blank line and the blank gap before the next header stays in place.
            // Example: "[A]", "x=1", "", "[B]" give b=0 and e=3; at steps back to 2, and the key
            // goes in before the blank line.
            while (at > b + 1 && d.lines[at - 1].text.trimmed().isEmpty())
                --at;
            // Only when inserting at the very end can the previous line lack an ending.
            if (at == d.lines.size())
                terminateLast(d);
            d.lines.insert(d.lines.begin() + std::ptrdiff_t(at), Line{key + QLatin1Char('=') + value, d.eol});
        }
    } else {
        // A missing section is added at the end of the file, header first and then the key, both
        // with the file's line ending.
        terminateLast(d);
        d.lines.push_back(Line{QLatin1Char('[') + section + QLatin1Char(']'), d.eol});
        d.lines.push_back(Line{key + QLatin1Char('=') + value, d.eol});
    }
    return saveDoc(file_, d, error_);
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    error_.clear();
    Doc d;
    // A missing file cannot hold the key, so the call succeeds without creating the file. A
    // missing section or key likewise returns true without saving.
    if (!QFileInfo::exists(file_))
        return true;
    if (!loadForWrite(file_, d, error_))
        return false;
    size_t b, e;
    if (!findSection(d, section, b, e))
        return true;
    auto i = findKey(d, b, e, key);
    if (!i)
        return true;
    d.lines.erase(d.lines.begin() + std::ptrdiff_t(*i));
    return saveDoc(file_, d, error_);
}

bool IniFile::eraseSection(const QString& section)
{
    error_.clear();
    Doc d;
    if (!QFileInfo::exists(file_))
        return true;
    if (!loadForWrite(file_, d, error_))
        return false;
    size_t b, e;
    if (!findSection(d, section, b, e))
        return true;
    // Removes everything from the header to the line before the next header, including the
    // section's comments and trailing blank lines.
    d.lines.erase(d.lines.begin() + std::ptrdiff_t(b), d.lines.begin() + std::ptrdiff_t(e));
    return saveDoc(file_, d, error_);
}

} // namespace tv::ini
