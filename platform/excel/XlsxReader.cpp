/*
 * Reads an .xlsx package back into a grid of texts, using libzip for the archive and
 * QXmlStreamReader for its XML parts. Zip opens the archive read-only and hands out whole members.
 * sheetRefs maps the workbook's sheet list, through its relationships, to member paths.
 * sharedStrings loads the string table that cells of type "s" index into. readXlsxSheet ties these
 * together: it picks a sheet by position, walks its rows and cells, places each value at its
 * reference, then pads every row to the widest one.
 */
#include "platform/excel/Xlsx.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <zip.h>

namespace tv::excel {

namespace {

class Zip {
public:
    explicit Zip(const QString& path)
    {
        int err = 0;
        // The archive is opened read-only and libzip's error code is not passed on; a file that is
        // missing or not a zip leaves za_ null, which ok() reports.
        za_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    }
    ~Zip()
    {
        // zip_discard closes the archive without writing anything back, which is all a read-only
        // archive needs.
        if (za_)
            zip_discard(za_);
    }
    bool ok() const { return za_ != nullptr; }
    bool has(const QString& name) const { return za_ && zip_name_locate(za_, name.toUtf8().constData(), 0) >= 0; }
    // Whole member; false when missing or unreadable.
    bool read(const QString& name, QByteArray& out) const
    {
        if (!za_)
            return false;
        zip_stat_t st;
        zip_stat_init(&st);
        // The size must be known up front, since out is sized once and filled in place.
        if (zip_stat(za_, name.toUtf8().constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return false;
        // Members larger than 512 MiB are refused before any memory is allocated for them.
        if (st.size > 512u * 1024u * 1024u)
            return false;
        zip_file_t* f = zip_fopen(za_, name.toUtf8().constData(), 0);
        if (!f)
            return false;
        out.resize(qsizetype(st.size));
        zip_int64_t got = 0;
        // zip_fread may return fewer bytes than asked, so reading loops until the member is
        // complete; a zero or negative count stops the loop, and the short result is reported as
        // failure.
        while (got < zip_int64_t(st.size)) {
            const zip_int64_t n = zip_fread(f, out.data() + got, st.size - zip_uint64_t(got));
            if (n <= 0)
                break;
            got += n;
        }
        zip_fclose(f);
        return got == zip_int64_t(st.size);
    }

private:
    zip_t* za_ = nullptr;
};

// Sets *error only when the caller passed one and always yields false, so callers can return its
// result directly.
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

struct SheetRef {
    QString name;
    QString target; // member path inside the archive
};

// Each <sheet> in workbook.xml becomes one entry, in document order, and its relationship id is
// looked up among the Relationship elements of workbook.xml.rels to find the member path; a
// missing workbook.xml gives an empty list.
QList<SheetRef> sheetRefs(const Zip& z)
{
    QByteArray wbXml, relXml;
    QList<SheetRef> out;
    if (!z.read(QStringLiteral("xl/workbook.xml"), wbXml))
        return out;
    QHash<QString, QString> rels;
    if (z.read(QStringLiteral("xl/_rels/workbook.xml.rels"), relXml)) {
        QXmlStreamReader x(relXml);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship"))
                rels.insert(x.attributes().value(QLatin1String("Id")).toString(),
                            x.attributes().value(QLatin1String("Target")).toString());
        }
    }
    QXmlStreamReader x(wbXml);
    int n = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("sheet")) {
            ++n;
            SheetRef r;
            r.name = x.attributes().value(QLatin1String("name")).toString();
            QString rid;
            // QXmlStreamAttribute::name() is the local name, so this matches the namespaced r:id
            // attribute whatever its prefix.
            for (const auto& a : x.attributes())
                if (a.name() == QLatin1String("id"))
                    rid = a.value().toString();
            QString t = rels.value(rid);
            // Without a usable relationship, the n-th sheet (counting from 1) is assumed to be at
            // worksheets/sheetN.xml.
            if (t.isEmpty())
                t = QStringLiteral("worksheets/sheet%1.xml").arg(n);
            // A leading slash means a path from the package root, and anything else is relative to
            // xl/: "worksheets/sheet2.xml" and "/xl/worksheets/sheet2.xml" both become
            // "xl/worksheets/sheet2.xml".
            if (t.startsWith(QLatin1Char('/')))
                t = t.mid(1);
            else
                t = QStringLiteral("xl/") + t;
            r.target = t;
            out << r;
        }
    }
    return out;
}

// Text of a <si> or <is> element: every <t> inside it, phonetic runs left out.
QString richText(QXmlStreamReader& x, const QString& endName)
{
    QString s;
    // Counts open <rPh> elements, so <t> runs nested in a phonetic block at any depth are skipped.
    int skip = 0;
    while (!x.atEnd()) {
        x.readNext();
        // readElementText consumes a <t> through its end tag, so the only end elements this loop
        // reacts to are rPh and the closing endName.
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++skip;
            else if (x.name() == QLatin1String("t") && skip == 0)
                s += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --skip;
            else if (x.name() == endName)
                break;
        }
    }
    return s;
}

QStringList sharedStrings(const Zip& z)
{
    QStringList out;
    QByteArray xml;
    if (!z.read(QStringLiteral("xl/sharedStrings.xml"), xml))
        return out;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("si"))
            out << richText(x, QStringLiteral("si"));
    }
    return out;
}

// "BC12" -> column 54 (0-based), row 11 (0-based); false when not a reference.
bool parseRef(QStringView ref, int& row, int& col)
{
    int i = 0;
    col = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        // Letters form a bijective base-26 number: for "BC", B gives 2, then 2*26 + 3 = 55, and
        // the decrement below makes it 54.
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    // A reference needs both letters and a row part, so "12" and "BC" are both rejected.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    row = ref.mid(i).toInt(&ok) - 1;
    --col;
    // A row part of "0" gives -1 and is rejected, as is any column from 16384 up.
    return ok && row >= 0 && col >= 0 && col < 16384;
}

QString numberText(const QString& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Numeric text is rewritten with at most 15 significant digits, so "3.50" becomes "3.5" and
    // "1E3" becomes "1000"; text that does not parse as a number is returned as it is.
    return ok ? QString::number(d, 'g', 15) : v;
}

} // namespace

QStringList xlsxSheetNames(const QString& path, QString* error)
{
    Zip z(path);
    // An unreadable archive sets the error and returns no names; a readable one without
    // workbook.xml also returns none but leaves error untouched.
    if (!z.ok()) {
        fail(error, QStringLiteral("%1 不是可读的 .xlsx 文件").arg(path));
        return {};
    }
    QStringList names;
    for (const auto& r : sheetRefs(z))
        names << r.name;
    return names;
}

bool readXlsxSheet(const QString& path, Sheet& out, QString* error, int index)
{
    Zip z(path);
    if (!z.ok())
        return fail(error, QStringLiteral("%1 不是可读的 .xlsx 文件").arg(path));
    const auto refs = sheetRefs(z);
    // index counts from 0 but the message counts from 1, so index 2 is reported as the third
    // sheet.
    if (index < 0 || index >= refs.size())
        return fail(error, QStringLiteral("%1 没有第 %2 个工作表").arg(path).arg(index + 1));
    QByteArray xml;
    if (!z.read(refs[index].target, xml))
        return fail(error, QStringLiteral("工作表 %1 无法读取").arg(refs[index].name));
    const QStringList shared = sharedStrings(z);

    QList<QStringList> cells;
    int width = 0;
    // Stores v at (r, c), growing the row list and that row with empty texts as needed, while
    // width tracks the widest row so far; positions past row 1048575 or column 16383 are dropped.
    auto put = [&](int r, int c, const QString& v) {
        if (r > 1048575 || c > 16383)
            return;
        while (cells.size() <= r)
            cells.append(QStringList());
        QStringList& row = cells[r];
        while (row.size() <= c)
            row.append(QString());
        row[c] = v;
        width = std::max(width, c + 1);
    };

    QXmlStreamReader x(xml);
    // curRow and nextCol carry the running position for elements without an r attribute: such a
    // row follows the previous row, and such a cell follows the previous cell in its row.
    int curRow = -1, nextCol = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = x.attributes().value(QLatin1String("r")).toInt(&ok);
            // Row numbers in the file count from 1, so r="5" gives curRow 4.
            curRow = ok ? r - 1 : curRow + 1;
            nextCol = 0;
        } else if (x.name() == QLatin1String("c")) {
            int r = curRow, c = nextCol;
            const auto ref = x.attributes().value(QLatin1String("r"));
            // A reference that does not parse falls back to the running position instead of
            // dropping the cell.
            if (!ref.isEmpty() && !parseRef(ref, r, c)) {
                r = curRow;
                c = nextCol;
            }
            const QString t = x.attributes().value(QLatin1String("t")).toString();
            QString value;
            bool have = false;
            // Reads the cell's children up to </c>; only <v> and an inline <is> give the cell a
            // value.
            while (!x.atEnd()) {
                x.readNext();
                if (x.isEndElement() && x.name() == QLatin1String("c"))
                    break;
                if (!x.isStartElement())
                    continue;
                if (x.name() == QLatin1String("v")) {
                    const QString v = x.readElementText();
                    have = true;
                    // The t attribute decides how <v> is read: "s" indexes the shared strings (out
                    // of range gives an empty text), "b" is TRUE for 1 and FALSE otherwise, "str",
                    // "e" and "inlineStr" are taken verbatim, and anything else, including no t at
                    // all, goes through numberText.
                    if (t == QLatin1String("s")) {
                        bool ok = false;
                        const int i = v.toInt(&ok);
                        value = ok && i >= 0 && i < shared.size() ? shared[i] : QString();
                    } else if (t == QLatin1String("b")) {
                        value = v.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    } else if (t == QLatin1String("str") || t == QLatin1String("e") || t == QLatin1String("inlineStr")) {
                        value = v;
                    } else {
                        value = numberText(v);
                    }
                } else if (x.name() == QLatin1String("is")) {
                    value = richText(x, QStringLiteral("is"));
                    have = true;
                }
            }
            // A cell with no value is not stored, and a cell that comes before any <row> and has
            // no reference of its own has row -1 and is skipped; in both cases nextCol still moves
            // past it.
            if (r >= 0 && have)
                put(r, c, value);
            nextCol = c + 1;
        }
    }
    if (x.hasError())
        return fail(error, QStringLiteral("工作表 %1：%2").arg(refs[index].name, x.errorString()));
    // A stray cell far out would make the padded grid huge; such a sheet is refused.
    if (qint64(cells.size()) * width > 20'000'000)
        return fail(error, QStringLiteral("工作表 %1 太大").arg(refs[index].name));
    // Padding runs only after the size check, so a refused sheet never allocates its full grid; a
    // lone cell at E1000 gives 1000 rows of 5 texts each.
    for (auto& row : cells)
        while (row.size() < width)
            row.append(QString());
    // out changes only on success; every failure above leaves it as the caller passed it.
    out.name = refs[index].name;
    out.cells = cells;
    return true;
}

} // namespace tv::excel
