/*
 * Reads the line-based template text into a ReportTemplate. run walks the lines: a [header] line
 * opens a section through section, and a Key=Value line goes through entry to reportKey, bandKey
 * or objectKey, chosen by the current section. Those helpers check values with numbers, number,
 * flag and font, and the first problem is reported through fail, which stamps the current line
 * number. After the scan, run checks whole-template rules: a [Report] section exists, the
 * printable area is usable, and every object has a position and a defined band. Any failure ends
 * parsing at once with no result.
 */
#include "platform/report/Template.h"

#include <QHash>

namespace tv::report {

namespace {

// Maps each band kind to the section name templates write; bandKindName and bandKindFromName both
// search it.
struct KindName {
    BandKind kind;
    const char* name;
};
constexpr KindName kKindNames[] = {
    {BandKind::ReportTitle, "ReportTitle"}, {BandKind::PageHeader, "PageHeader"},
    {BandKind::MasterData, "MasterData"},   {BandKind::Summary, "Summary"},
    {BandKind::PageFooter, "PageFooter"},
};

// Each Parser parses one text: run moves t_ out at the end, so a Parser is not reused.
class Parser {
public:
    explicit Parser(QString* error) : error_(error) {}

    std::optional<ReportTemplate> run(const QString& text);

private:
    // Always returns false, so callers can write return fail(...). In run, the comma form turns
    // the call into std::nullopt. A null error pointer only skips the message.
    bool fail(const QString& what)
    {
        if (error_)
            *error_ = QStringLiteral("第 %1 行：%2").arg(lineNo_).arg(what);
        return false;
    }
    bool section(const QString& header);
    bool entry(const QString& key, const QString& value);
    bool reportKey(const QString& key, const QString& value);
    bool bandKey(BandDef& b, const QString& key, const QString& value);
    bool objectKey(ObjectDef& o, const QString& key, const QString& value);

    bool numbers(const QString& value, int want, std::vector<double>& out, bool allowFewer = false);
    bool number(const QString& value, double& out);
    bool flag(const QString& value, bool& out);
    bool font(const QString& value, FontSpec& out);

    QString* error_;
    int lineNo_ = 0;
    ReportTemplate t_;
    // None until the first header, so a Key=Value line before any section fails.
    enum class Sec { None, Report, Band, Object } sec_ = Sec::None;
    // Indexes bands or objects, depending on sec_.
    size_t index_ = 0;
    // Runs parallel to objects and records whether each one got its Rect or Points.
    std::vector<bool> haveRect_;
};

// Splits on commas and trims each part. For "10, 20,30,40" with want 4 the result is
// {10,20,30,40}. An empty value gives one empty part, which fails as not a number.
bool Parser::numbers(const QString& value, int want, std::vector<double>& out, bool allowFewer)
{
    out.clear();
    const QStringList parts = value.split(QLatin1Char(','));
    for (const QString& p : parts) {
        bool ok = false;
        const double d = p.trimmed().toDouble(&ok);
        if (!ok)
            return fail(QStringLiteral("“%1”不是数值").arg(value));
        out.push_back(d);
    }
    // allowFewer also admits exactly one number. With want 4, "5" passes and "5,5" fails.
    if (int(out.size()) != want && !(allowFewer && out.size() == 1))
        return fail(QStringLiteral("“%1”应有 %2 个数值").arg(value).arg(want));
    return true;
}

bool Parser::number(const QString& value, double& out)
{
    std::vector<double> v;
    if (!numbers(value, 1, v))
        return false;
    // A single value only, and it may not be negative; used for heights and line widths.
    if (v[0] < 0)
        return fail(QStringLiteral("“%1”不能为负数").arg(value));
    out = v[0];
    return true;
}

bool Parser::flag(const QString& value, bool& out)
{
    // The comparison ignores case, so "Yes" and "TRUE" both read as true.
    const QString v = value.toLower();
    if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes")) {
        out = true;
        return true;
    }
    if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("no")) {
        out = false;
        return true;
    }
    return fail(QStringLiteral("“%1”应为 1 或 0").arg(value));
}

// family,size,style words (bold italic underline); each part may be empty.
bool Parser::font(const QString& value, FontSpec& out)
{
    // "Arial,12,bold italic" gives family Arial, size 12, bold and italic. ",,bold" clears the
    // family to empty and leaves the size as it was. Style flags already set by an earlier Font
    // line are never cleared here.
    const QStringList parts = value.split(QLatin1Char(','));
    out.family = parts.value(0).trimmed();
    if (parts.size() > 1 && !parts[1].trimmed().isEmpty()) {
        bool ok = false;
        out.size = parts[1].trimmed().toDouble(&ok);
        // A size must lie in (0, 200] points; an empty size part skips this check.
        if (!ok || out.size <= 0 || out.size > 200)
            return fail(QStringLiteral("字号“%1”不正确").arg(parts[1].trimmed()));
    }
    for (int i = 2; i < parts.size(); ++i) {
        // Style words may be split by spaces or by further commas, so "Arial,12,bold,italic" reads
        // the same as "Arial,12,bold italic".
        const QStringList words = parts[i].trimmed().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& w : words) {
            if (w == QLatin1String("bold"))
                out.bold = true;
            else if (w == QLatin1String("italic"))
                out.italic = true;
            else if (w == QLatin1String("underline"))
                out.underline = true;
            else
                return fail(QStringLiteral("字体样式“%1”不认识").arg(w));
        }
    }
    return true;
}

// A backslash before n becomes a line break and two backslashes become one, so a doubled backslash
// before n keeps a literal backslash-n. Any other backslash, including a trailing one, is kept as
// is.
QString unescape(const QString& v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar n = v[i + 1];
            if (n == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (n == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += v[i];
    }
    return out;
}

// Names ignore case; sizes are portrait width x height in mm.
std::optional<QSizeF> pageSizeByName(const QString& v)
{
    static const QHash<QString, QSizeF> sizes = {
        {QStringLiteral("a3"), {297, 420}}, {QStringLiteral("a4"), {210, 297}},
        {QStringLiteral("a5"), {148, 210}}, {QStringLiteral("b5"), {176, 250}},
        {QStringLiteral("letter"), {215.9, 279.4}},
    };
    const auto it = sizes.find(v.toLower());
    if (it == sizes.end())
        return std::nullopt;
    return *it;
}

bool Parser::reportKey(const QString& key, const QString& value)
{
    if (key == QLatin1String("title")) {
        t_.title = value;
    } else if (key == QLatin1String("page")) {
        if (auto s = pageSizeByName(value)) {
            // Keeps the current orientation. After Orientation=Landscape, Page=A5 gives 210x148,
            // so named sizes come out the same whichever of the two lines comes first.
            const bool landscape = t_.pageSize.width() > t_.pageSize.height();
            t_.pageSize = landscape ? s->transposed() : *s;
        } else {
            const QStringList wh = value.toLower().split(QLatin1Char('x'));
            bool ok1 = false, ok2 = false;
            const double w = wh.value(0).trimmed().toDouble(&ok1);
            const double h = wh.value(1).trimmed().toDouble(&ok2);
            // "250x180" splits on x into 250 and 180. Each side must lie in 20..2000 mm. "250"
            // alone fails because only one part results. A custom size is never turned.
            if (wh.size() != 2 || !ok1 || !ok2 || w < 20 || h < 20 || w > 2000 || h > 2000)
                return fail(QStringLiteral("纸张“%1”不正确（A4、A5 或 宽x高 毫米）").arg(value));
            t_.pageSize = QSizeF(w, h);
        }
    } else if (key == QLatin1String("orientation")) {
        const QString v = value.toLower();
        // Transposes only when the page does not already have the wanted orientation, so repeating
        // the line changes nothing.
        const bool isLandscape = t_.pageSize.width() > t_.pageSize.height();
        if (v == QLatin1String("landscape")) {
            if (!isLandscape)
                t_.pageSize.transpose();
        } else if (v == QLatin1String("portrait")) {
            if (isLandscape)
                t_.pageSize.transpose();
        } else {
            return fail(QStringLiteral("方向“%1”应为 Portrait 或 Landscape").arg(value));
        }
    } else if (key == QLatin1String("margins")) {
        std::vector<double> m;
        if (!numbers(value, 4, m, true))
            return false;
        // QMarginsF order is left, top, right, bottom; a single value applies to all four sides.
        if (m.size() == 1)
            m = {m[0], m[0], m[0], m[0]};
        for (double d : m)
            if (d < 0 || d > 100)
                return fail(QStringLiteral("页边距“%1”不正确").arg(value));
        t_.margins = QMarginsF(m[0], m[1], m[2], m[3]);
    } else if (key == QLatin1String("nodatatext")) {
        t_.noDataText = value;
    } else if (key == QLatin1String("font")) {
        FontSpec f;
        if (!font(value, f))
            return false;
        // Only family and size are taken from the report font; style words are checked but not
        // kept, and empty parts keep the defaults.
        if (!f.family.isEmpty())
            t_.fontFamily = f.family;
        if (f.size > 0)
            t_.fontSize = f.size;
    } else {
        return fail(QStringLiteral("[Report] 中不认识的项“%1”").arg(key));
    }
    return true;
}

bool Parser::bandKey(BandDef& b, const QString& key, const QString& value)
{
    // Height must be non-negative, via number.
    if (key == QLatin1String("height"))
        return number(value, b.height);
    if (key == QLatin1String("dataset")) {
        b.dataSet = value;
        return true;
    }
    if (key == QLatin1String("newpageafter"))
        return flag(value, b.newPageAfter);
    if (key == QLatin1String("stretch"))
        return flag(value, b.stretch);
    if (key == QLatin1String("printonfirstpage"))
        return flag(value, b.printOnFirstPage);
    return fail(QStringLiteral("数据带中不认识的项“%1”").arg(key));
}

bool Parser::objectKey(ObjectDef& o, const QString& key, const QString& value)
{
    if (key == QLatin1String("band")) {
        // Objects default to MasterData. The named band may be defined later in the file, because
        // its existence is checked only after the scan.
        const auto k = bandKindFromName(value);
        if (!k)
            return fail(QStringLiteral("数据带“%1”不认识").arg(value));
        o.band = *k;
        return true;
    }
    // Memo position is x, y, width, height in mm from the band's top-left; width and height must
    // be positive.
    if (key == QLatin1String("rect") && o.kind == ObjectDef::Kind::Memo) {
        std::vector<double> r;
        if (!numbers(value, 4, r))
            return false;
        if (r[2] <= 0 || r[3] <= 0)
            return fail(QStringLiteral("位置“%1”的宽和高必须大于 0").arg(value));
        o.rect = QRectF(r[0], r[1], r[2], r[3]);
        haveRect_[index_] = true;
        return true;
    }
    if (key == QLatin1String("points") && o.kind == ObjectDef::Kind::Line) {
        std::vector<double> r;
        if (!numbers(value, 4, r))
            return false;
        // A line's two endpoints become the rect's corners without reordering, so a line may run
        // up or left.
        o.rect = QRectF(QPointF(r[0], r[1]), QPointF(r[2], r[3]));
        haveRect_[index_] = true;
        return true;
    }
    if (key == QLatin1String("width") && o.kind == ObjectDef::Kind::Line)
        return number(value, o.frameWidth);
    // Rect on a line ends here as unknown. A memo given Points or Width falls through to the memo
    // keys below and fails at their unknown-key branch.
    if (o.kind == ObjectDef::Kind::Line)
        return fail(QStringLiteral("线条中不认识的项“%1”").arg(key));

    if (key == QLatin1String("text")) {
        o.text = unescape(value);
    } else if (key == QLatin1String("font")) {
        return font(value, o.font);
    } else if (key == QLatin1String("align")) {
        // Each word sets one axis and later words win, so "right,top" gives AlignRight|AlignTop.
        // An empty value keeps left and middle.
        Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
        for (const QString& w : value.toLower().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString s = w.trimmed();
            if (s == QLatin1String("left"))
                h = Qt::AlignLeft;
            else if (s == QLatin1String("center"))
                h = Qt::AlignHCenter;
            else if (s == QLatin1String("right"))
                h = Qt::AlignRight;
            else if (s == QLatin1String("top"))
                v = Qt::AlignTop;
            else if (s == QLatin1String("middle"))
                v = Qt::AlignVCenter;
            else if (s == QLatin1String("bottom"))
                v = Qt::AlignBottom;
            else
                return fail(QStringLiteral("对齐方式“%1”不认识").arg(s));
        }
        o.align = h | v;
    } else if (key == QLatin1String("frame")) {
        const QString v = value.toLower();
        // Reset first so a second Frame line replaces the earlier one. "LB" gives
        // FrameLeft|FrameBottom = 9, repeated letters add nothing, and an empty value means no
        // frame.
        o.frame = 0;
        if (v == QLatin1String("all")) {
            o.frame = FrameAll;
        } else if (v != QLatin1String("none")) {
            for (QChar c : v) {
                switch (c.unicode()) {
                case 'l': o.frame |= FrameLeft; break;
                case 't': o.frame |= FrameTop; break;
                case 'r': o.frame |= FrameRight; break;
                case 'b': o.frame |= FrameBottom; break;
                default: return fail(QStringLiteral("边框“%1”应为 All、None 或 LTRB 的组合").arg(value));
                }
            }
        }
    } else if (key == QLatin1String("framewidth")) {
        return number(value, o.frameWidth);
    } else if (key == QLatin1String("fill")) {
        // Accepts the colour forms QColor::fromString knows, such as names and #rrggbb.
        const QColor c = QColor::fromString(value);
        if (!c.isValid())
            return fail(QStringLiteral("颜色“%1”不正确").arg(value));
        o.fill = c;
    } else if (key == QLatin1String("wordwrap")) {
        return flag(value, o.wordWrap);
    } else if (key == QLatin1String("stretch")) {
        return flag(value, o.stretch);
    } else if (key == QLatin1String("shrink")) {
        return flag(value, o.shrink);
    } else {
        return fail(QStringLiteral("文本框中不认识的项“%1”").arg(key));
    }
    return true;
}

bool Parser::section(const QString& header)
{
    // simplified collapses inner spaces, so "[ band   MasterData ]" works. The first word ignores
    // case, and the rest is the argument.
    const QString h = header.simplified();
    const qsizetype sp = h.indexOf(QLatin1Char(' '));
    const QString word = (sp < 0 ? h : h.left(sp)).toLower();
    const QString arg = sp < 0 ? QString() : h.mid(sp + 1);
    // Report takes no argument; "[Report x]" falls through to the unknown-section error.
    if (word == QLatin1String("report") && arg.isEmpty()) {
        sec_ = Sec::Report;
        return true;
    }
    if (word == QLatin1String("band")) {
        const auto k = bandKindFromName(arg);
        if (!k)
            return fail(QStringLiteral("数据带“%1”不认识（ReportTitle、PageHeader、MasterData、Summary、PageFooter）").arg(arg));
        // Only one band of each kind is allowed; band() would find only the first.
        if (t_.band(*k))
            return fail(QStringLiteral("数据带 %1 重复").arg(arg));
        BandDef b;
        b.kind = *k;
        // The header line is kept for later messages about this band.
        b.line = lineNo_;
        t_.bands.push_back(b);
        index_ = t_.bands.size() - 1;
        sec_ = Sec::Band;
        return true;
    }
    if (word == QLatin1String("memo") || word == QLatin1String("line")) {
        // An object name is one word, and duplicates are found case-insensitively through
        // object().
        if (arg.isEmpty() || arg.contains(QLatin1Char(' ')))
            return fail(QStringLiteral("对象名“%1”不正确").arg(arg));
        if (t_.object(arg))
            return fail(QStringLiteral("对象名 %1 重复").arg(arg));
        ObjectDef o;
        o.kind = word == QLatin1String("memo") ? ObjectDef::Kind::Memo : ObjectDef::Kind::Line;
        o.name = arg;
        o.line = lineNo_;
        t_.objects.push_back(o);
        // Grows with objects so the index of each object also indexes its flag.
        haveRect_.push_back(false);
        index_ = t_.objects.size() - 1;
        sec_ = Sec::Object;
        return true;
    }
    return fail(QStringLiteral("不认识的节“[%1]”").arg(header));
}

bool Parser::entry(const QString& key, const QString& value)
{
    switch (sec_) {
    case Sec::None: return fail(QStringLiteral("“%1”不在任何节中").arg(key));
    case Sec::Report: return reportKey(key, value);
    // index_ was set when the section opened, so it points at the band or object of that section.
    case Sec::Band: return bandKey(t_.bands[index_], key, value);
    case Sec::Object: return objectKey(t_.objects[index_], key, value);
    }
    // Reached only for an enum value outside the listed ones.
    return false;
}

std::optional<ReportTemplate> Parser::run(const QString& text)
{
    QString body = text;
    // Drops a leading byte-order mark so the first header still starts with "[".
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    // CRLF text works too, because trimmed removes the trailing carriage return.
    const QStringList lines = body.split(QLatin1Char('\n'));
    bool sawReport = false;
    for (const QString& raw : lines) {
        ++lineNo_;
        const QString line = raw.trimmed();
        // Blank lines and lines starting with ; or # are skipped but still counted in lineNo_.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return fail(QStringLiteral("节名缺少“]”")), std::nullopt;
            if (!section(line.mid(1, line.size() - 2)))
                return std::nullopt;
            sawReport = sawReport || sec_ == Sec::Report;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Fails when there is no "=" and when the line starts with one, which would leave an empty
        // key.
        if (eq <= 0)
            return fail(QStringLiteral("应为“名称=值”：%1").arg(line)), std::nullopt;
        // Keys are lowercased, which is why every key comparison uses lowercase literals; values
        // are only trimmed, so their case is kept.
        if (!entry(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed()))
            return std::nullopt;
    }
    lineNo_ = 0;
    if (!sawReport)
        return fail(QStringLiteral("缺少 [Report] 节，不是报表模板")), std::nullopt;
    // A 100x100 page with 46 mm margins on each side leaves 8x8, below the 10 mm minimum, so it
    // fails.
    const QSizeF printable(t_.pageSize.width() - t_.margins.left() - t_.margins.right(),
                           t_.pageSize.height() - t_.margins.top() - t_.margins.bottom());
    if (printable.width() < 10 || printable.height() < 10)
        return fail(QStringLiteral("页边距过大")), std::nullopt;
    for (size_t i = 0; i < t_.objects.size(); ++i) {
        const ObjectDef& o = t_.objects[i];
        lineNo_ = o.line;
        if (!haveRect_[i])
            return fail(QStringLiteral("对象 %1 缺少位置（%2）")
                            .arg(o.name, o.kind == ObjectDef::Kind::Memo ? QStringLiteral("Rect") : QStringLiteral("Points"))),
                   std::nullopt;
        // Objects can only sit on bands the template defines.
        if (!t_.band(o.band))
            return fail(QStringLiteral("对象 %1 所在的数据带 %2 没有定义").arg(o.name, bandKindName(o.band))), std::nullopt;
    }
    // Moves the template out; the Parser is finished after this.
    return std::move(t_);
}

} // namespace

// Gives an empty string for a kind not found in the table.
QString bandKindName(BandKind k)
{
    for (const auto& kn : kKindNames)
        if (kn.kind == k)
            return QLatin1String(kn.name);
    return {};
}

// Trims and ignores case, so " masterdata " gives MasterData.
std::optional<BandKind> bandKindFromName(const QString& name)
{
    for (const auto& kn : kKindNames)
        if (name.trimmed().compare(QLatin1String(kn.name), Qt::CaseInsensitive) == 0)
            return kn.kind;
    return std::nullopt;
}

// Returns the first band of that kind, or null. The pointer refers into bands and becomes stale if
// the vector grows.
const BandDef* ReportTemplate::band(BandKind k) const
{
    for (const auto& b : bands)
        if (b.kind == k)
            return &b;
    return nullptr;
}

ObjectDef* ReportTemplate::object(const QString& name)
{
    for (auto& o : objects)
        if (o.name.compare(name, Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

// Reuses the non-const search; the object is only read through the returned const pointer.
const ObjectDef* ReportTemplate::object(const QString& name) const
{
    return const_cast<ReportTemplate*>(this)->object(name);
}

// A fresh Parser per call, so no state carries over between texts.
std::optional<ReportTemplate> parseTemplate(const QString& text, QString* error)
{
    return Parser(error).run(text);
}

} // namespace tv::report
