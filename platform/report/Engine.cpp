/*
 * Lays report bands out into pages, with one Layout per call of preparePages. run compiles every
 * memo's text into segments and opens the first page with the title and page header. For each row
 * it adds the row to the running sums and places the MasterData band, then it places the Summary
 * band. place measures a band with buildBand and breaks the page when the band does not fit. Total
 * page counts are filled in only after every page exists.
 */
#include "platform/report/Engine.h"

#include "platform/report/Expression.h"
#include "platform/report/ReportValues.h"

#include <algorithm>
#include <cmath>

namespace tv::report {

namespace {

// Page cap: newPage adds no page past this count and sets tooMany_, and run then returns an error
// instead of pages.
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

    // Held by reference, so the template, the text overrides and the row source must outlive the
    // Layout.
    const ReportTemplate& t_;
    const QHash<QString, QString>& texts_;
    const RowSource* rows_;
    std::vector<CompiledObject> objects_;
    // One running total per field of rows_, indexed by column; a row is added before its band is
    // placed, so that band's sums include it.
    std::vector<double> sums_;
    int row_ = -1;       // current row, -1 before the first
    int printed_ = 0;    // rows placed so far
    PreparedPages out_;
    double y_ = 0;       // mm from the paper's top
    double bodyTop_ = 0; // where the body of the current page starts
    bool tooMany_ = false;
};

// A memo whose lower-case name is in texts_ becomes one literal segment, so its brackets are never
// parsed, and an empty override gives no segment at all. Other memos are parsed and resolved
// against the row source's field names, with object names and reportValue as fallbacks. The first
// failure stops with a message naming the object and its template line.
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
                if (!parseSegments(o.text, c.segs, &err) ||
                    !resolveSegments(c.segs, fields, isObject, &err, &reportValue)) {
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

// Text for an [@name] reference: a program-set text wins, else the object's segments are evaluated
// one level deeper. The depth check ends chains, including a self-reference: buildBand starts at
// depth 0, and the call arriving with depth 4 returns empty text.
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
    // Clamping keeps the index inside the row source; with no rows, field lookups give an invalid
    // QVariant, which formats as empty text.
    const int row = rows_ && rows_->rowCount() > 0 ? std::clamp(row_, 0, rows_->rowCount() - 1) : -1;
    ctx.field = [this, row](int col) { return row >= 0 && col >= 0 ? rows_->value(row, col) : QVariant(); };
    ctx.object = [this, depth](const QString& n) { return objectText(n, depth); };
    ctx.sum = [this](int col) { return col >= 0 && size_t(col) < sums_.size() ? sums_[size_t(col)] : 0.0; };
    // count includes the current row; page is the 1-based number of the page being filled, since
    // newPage has already pushed it.
    ctx.count = printed_;
    ctx.page = out_.count();
    ctx.lineNo = row_ + 1;
    return ctx;
}

// Lays one band out. A memo too big for its text prints it smaller; a
// stretching memo grows downwards instead, the memos of its table row grow with
// it, and whatever lies below them moves down by as much.
std::vector<DrawItem> Layout::buildBand(const BandDef& b, double& height)
{
    std::vector<DrawItem> items;
    std::vector<QRectF> original;   // each item's box before growing (lines normalised)
    std::vector<bool> shrinks;
    height = b.height;
    const EvalContext ctx = context(0);
    for (const CompiledObject& c : objects_) {
        const ObjectDef& o = *c.def;
        if (o.band != b.kind)
            continue;
        DrawItem it;
        it.objectName = o.name;
        // Boxes are relative to the band: only the left margin is added here, and place adds the
        // vertical position.
        it.rect = o.rect.translated(t_.margins.left(), 0);
        it.frameWidth = o.frameWidth;
        if (o.kind == ObjectDef::Kind::Line) {
            it.kind = DrawItem::Kind::Line;
            items.push_back(it);
            original.push_back(it.rect.normalized());
            shrinks.push_back(false);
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
        // Recorded before stretching, so grew() measures how far the text pushed the box.
        original.push_back(it.rect);
        if (o.stretch) {
            const double need = textHeightMm(it, it.rect.width());
            if (need > it.rect.height())
                it.rect.setHeight(need);
        }
        shrinks.push_back(o.shrink);
        items.push_back(it);
    }

    constexpr double eps = 0.01;
    auto grew = [&](size_t i) { return items[i].rect.height() - original[i].height(); };
    // The memos of a grown memo's row (same top and bottom) keep the row even.
    for (size_t g = 0; g < items.size(); ++g) {
        // Memos sharing a grown memo's original top and bottom are raised to its height, so a
        // table row stays level.
        if (items[g].kind != DrawItem::Kind::Text || grew(g) <= eps)
            continue;
        for (size_t m = 0; m < items.size(); ++m)
            if (m != g && items[m].kind == DrawItem::Kind::Text &&
                std::fabs(original[m].top() - original[g].top()) < eps &&
                std::fabs(original[m].bottom() - original[g].bottom()) < eps)
                items[m].rect.setHeight(std::max(items[m].rect.height(), items[g].rect.height()));
    }
    for (size_t i = 0; i < items.size(); ++i)
        if (shrinks[i])
            shrinkToFit(items[i]);

    // Moving down: an object starting at or below the bottom of a memo that
    // grew (or moved) moves by as much as that memo's bottom did.
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t c) { return original[a].top() < original[c].top(); });
    std::vector<double> shift(items.size(), 0.0);
    double bandGrowth = 0;
    // Example: memo A spans 0–5 mm and grew 3, memo B spans 5–10, memo C 10–12. B starts at A's
    // bottom and shifts 3; C gets 3 both from A and through shift[B]. bandGrowth ends at 3, so a
    // 12 mm band becomes 15 mm.
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        for (size_t q = 0; q < k; ++q) {
            const size_t j = order[q];
            const double moved = shift[j] + std::max(0.0, grew(j));
            if (moved > eps && original[j].bottom() <= original[i].top() + eps)
                shift[i] = std::max(shift[i], moved);
        }
        items[i].rect.translate(0, shift[i]);
        bandGrowth = std::max(bandGrowth, shift[i] + std::max(0.0, grew(i)));
    }
    height += bandGrowth;
    return items;
}

// The title goes only on the first page; the header goes on later pages, and on the first only
// when printOnFirstPage is set.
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

// Space reserved above the bottom margin; zero on the first page when the footer is not printed
// there.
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
        // Breaks only when the band would pass the footer line and some body band already sits on
        // this page, so a band too tall for an empty page is still placed.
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
    // Set before the first page opens, so title and page header expressions see row 0; with no
    // rows it stays -1.
    row_ = n > 0 ? 0 : -1;
    newPage();
    if (const BandDef* master = t_.band(BandKind::MasterData)) {
        for (int r = 0; r < n && !tooMany_; ++r) {
            row_ = r;
            ++printed_;
            for (size_t c = 0; c < sums_.size(); ++c) {
                bool ok = false;
                // Cells that do not convert to double, such as invalid ones from nulls, are left
                // out of the sum.
                const double v = rows_->value(r, int(c)).toDouble(&ok);
                if (ok)
                    sums_[c] += v;
            }
            place(*master);
            // A forced break after the last row is skipped, so no empty page trails the data.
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
    // The marker left by [TOTALPAGES] is replaced in every item of every page, footers of earlier
    // pages included.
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
    // A fresh Layout per call; its state is used up by a single run.
    return Layout(t, texts, rows).run(error);
}

} // namespace tv::report
