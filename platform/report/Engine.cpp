#include "platform/report/Engine.h"

#include "platform/report/Expression.h"

#include <algorithm>

namespace tv::report {

namespace {

constexpr int kMaxPages = 5000;

struct CompiledObject {
    const ObjectDef* def = nullptr;
    std::vector<Segment> segs;
};

class Layout {
public:
    Layout(const ReportTemplate& t, const QHash<QString, QString>& texts, const RowSource* rows)
        : t_(t), texts_(texts), rows_(rows)
    {
    }

    std::optional<PreparedPages> run(QString* error);

private:
    bool compile(QString* error);
    EvalContext context(int depth);
    QString objectText(const QString& name, int depth);
    std::vector<DrawItem> buildBand(const BandDef& b, double& height);
    void newPage();
    void finishPage();
    bool place(const BandDef& b);

    const ReportTemplate& t_;
    const QHash<QString, QString>& texts_;
    const RowSource* rows_;
    std::vector<CompiledObject> objects_;
    std::vector<double> sums_;
    int row_ = -1;       // current row, -1 before the first
    int printed_ = 0;    // rows placed so far
    PreparedPages out_;
    double y_ = 0;       // mm from the paper's top
    double bodyTop_ = 0; // where the body of the current page starts
    bool tooMany_ = false;
};

bool Layout::compile(QString* error)
{
    const QStringList fields = rows_ ? rows_->fieldNames() : QStringList();
    auto isObject = [this](const QString& n) { return t_.object(n) != nullptr; };
    for (const ObjectDef& o : t_.objects) {
        CompiledObject c;
        c.def = &o;
        if (o.kind == ObjectDef::Kind::Memo) {
            const auto it = texts_.find(o.name.toLower());
            if (it != texts_.end()) {
                if (!it->isEmpty())
                    c.segs.push_back({Segment::Kind::Literal, *it, {}, -1});
            } else {
                QString err;
                if (!parseSegments(o.text, c.segs, &err) || !resolveSegments(c.segs, fields, isObject, &err)) {
                    if (error)
                        *error = QStringLiteral("对象 %1（第 %2 行）：%3").arg(o.name).arg(o.line).arg(err);
                    return false;
                }
            }
        }
        objects_.push_back(std::move(c));
    }
    return true;
}

QString Layout::objectText(const QString& name, int depth)
{
    const auto it = texts_.find(name.toLower());
    if (it != texts_.end())
        return *it;
    if (depth > 3)
        return {};
    for (const CompiledObject& c : objects_)
        if (c.def->name.compare(name, Qt::CaseInsensitive) == 0)
            return evaluate(c.segs, context(depth + 1));
    return {};
}

EvalContext Layout::context(int depth)
{
    EvalContext ctx;
    const int row = rows_ && rows_->rowCount() > 0 ? std::clamp(row_, 0, rows_->rowCount() - 1) : -1;
    ctx.field = [this, row](int col) { return row >= 0 && col >= 0 ? rows_->value(row, col) : QVariant(); };
    ctx.object = [this, depth](const QString& n) { return objectText(n, depth); };
    ctx.sum = [this](int col) { return col >= 0 && size_t(col) < sums_.size() ? sums_[size_t(col)] : 0.0; };
    ctx.count = printed_;
    ctx.page = out_.count();
    ctx.lineNo = row_ + 1;
    return ctx;
}

std::vector<DrawItem> Layout::buildBand(const BandDef& b, double& height)
{
    std::vector<DrawItem> items;
    height = b.height;
    const EvalContext ctx = context(0);
    for (const CompiledObject& c : objects_) {
        const ObjectDef& o = *c.def;
        if (o.band != b.kind)
            continue;
        DrawItem it;
        it.objectName = o.name;
        it.rect = o.rect.translated(t_.margins.left(), 0);
        it.frameWidth = o.frameWidth;
        if (o.kind == ObjectDef::Kind::Line) {
            it.kind = DrawItem::Kind::Line;
            items.push_back(it);
            height = std::max(height, std::max(o.rect.top(), o.rect.bottom()));
            continue;
        }
        it.text = evaluate(c.segs, ctx);
        it.font = o.font;
        if (it.font.family.isEmpty())
            it.font.family = t_.fontFamily;
        if (it.font.size <= 0)
            it.font.size = t_.fontSize;
        it.align = o.align;
        it.frame = o.frame;
        it.fill = o.fill;
        it.wordWrap = o.wordWrap;
        if (b.stretch && o.stretch) {
            const double need = textHeightMm(it, it.rect.width());
            if (need > it.rect.height())
                it.rect.setHeight(need);
            height = std::max(height, it.rect.bottom());
        }
        items.push_back(it);
    }
    return items;
}

void Layout::newPage()
{
    if (out_.count() >= kMaxPages) {
        tooMany_ = true;
        return;
    }
    out_.pages.emplace_back();
    y_ = t_.margins.top();
    const bool first = out_.count() == 1;
    if (first)
        if (const BandDef* title = t_.band(BandKind::ReportTitle))
            place(*title);
    if (const BandDef* header = t_.band(BandKind::PageHeader); header && (!first || header->printOnFirstPage))
        place(*header);
    bodyTop_ = y_;
}

double footerHeight(const ReportTemplate& t, bool firstPage)
{
    const BandDef* f = t.band(BandKind::PageFooter);
    return f && (!firstPage || f->printOnFirstPage) ? f->height : 0;
}

void Layout::finishPage()
{
    const bool first = out_.count() == 1;
    const BandDef* footer = t_.band(BandKind::PageFooter);
    if (!footer || (first && !footer->printOnFirstPage))
        return;
    y_ = t_.pageSize.height() - t_.margins.bottom() - footer->height;
    place(*footer);
}

// Places a band at y_, starting a new page first when it does not fit below
// what the page already holds. A band taller than a page is cut at the bottom.
bool Layout::place(const BandDef& b)
{
    double h = 0;
    std::vector<DrawItem> items = buildBand(b, h);
    const bool body = b.kind == BandKind::MasterData || b.kind == BandKind::Summary;
    if (body) {
        const double bottom = t_.pageSize.height() - t_.margins.bottom() - footerHeight(t_, out_.count() == 1);
        if (y_ + h > bottom + 1e-6 && y_ > bodyTop_ + 1e-6) {
            finishPage();
            newPage();
            if (tooMany_)
                return false;
            items = buildBand(b, h);   // page numbers may have changed
        }
    }
    PreparedPage& page = out_.pages.back();
    for (DrawItem& it : items) {
        it.rect.translate(0, y_);
        page.items.push_back(std::move(it));
    }
    y_ += h;
    return true;
}

std::optional<PreparedPages> Layout::run(QString* error)
{
    if (!compile(error))
        return std::nullopt;
    out_.title = t_.title;
    out_.pageSize = t_.pageSize;
    const int n = rows_ ? rows_->rowCount() : 0;
    if (rows_)
        sums_.assign(size_t(rows_->fieldNames().size()), 0.0);
    row_ = n > 0 ? 0 : -1;
    newPage();
    if (const BandDef* master = t_.band(BandKind::MasterData)) {
        for (int r = 0; r < n && !tooMany_; ++r) {
            row_ = r;
            ++printed_;
            for (size_t c = 0; c < sums_.size(); ++c) {
                bool ok = false;
                const double v = rows_->value(r, int(c)).toDouble(&ok);
                if (ok)
                    sums_[c] += v;
            }
            place(*master);
            if (master->newPageAfter && r + 1 < n) {
                finishPage();
                newPage();
            }
        }
    }
    if (const BandDef* summary = t_.band(BandKind::Summary); summary && !tooMany_)
        place(*summary);
    if (tooMany_) {
        if (error)
            *error = QStringLiteral("报表超过 %1 页，已停止").arg(kMaxPages);
        return std::nullopt;
    }
    finishPage();
    const QString total = QString::number(out_.count());
    for (PreparedPage& p : out_.pages)
        for (DrawItem& it : p.items)
            if (it.text.contains(totalPagesMarker()))
                it.text.replace(totalPagesMarker(), total);
    return std::move(out_);
}

} // namespace

std::optional<PreparedPages> preparePages(const ReportTemplate& t, const QHash<QString, QString>& texts,
                                          const RowSource* rows, QString* error)
{
    return Layout(t, texts, rows).run(error);
}

} // namespace tv::report
