#include "platform/report/Pages.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tv::report {

namespace {

constexpr double kPadX = 0.8;   // mm between a memo's frame and its text
constexpr double kPadY = 0.3;

int textFlags(const DrawItem& item)
{
    return int(item.align) | (item.wordWrap ? int(Qt::TextWordWrap) : 0);
}

QRectF innerRect(const QRectF& r)
{
    return r.adjusted(kPadX, kPadY, -kPadX, -kPadY);
}

QRectF scaled(const QRectF& r)
{
    return QRectF(r.x() * kUnitsPerMm, r.y() * kUnitsPerMm, r.width() * kUnitsPerMm, r.height() * kUnitsPerMm);
}

} // namespace

QString PreparedPages::pageText(int index) const
{
    if (index < 0 || index >= count())
        return {};
    std::vector<const DrawItem*> texts;
    for (const DrawItem& it : pages[size_t(index)].items)
        if (it.kind == DrawItem::Kind::Text && !it.text.isEmpty())
            texts.push_back(&it);
    std::stable_sort(texts.begin(), texts.end(), [](const DrawItem* a, const DrawItem* b) {
        if (std::fabs(a->rect.top() - b->rect.top()) > 0.5)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList lines;
    for (const DrawItem* it : texts)
        lines << it->text;
    return lines.join(QLatin1Char('\n'));
}

QFont fontFor(const FontSpec& f)
{
    QFont font(f.family);
    font.setPixelSize(std::max(1, int(std::lround(f.size * 25.4 / 72.0 * kUnitsPerMm))));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    // The same metrics on screen, printer and PDF, so a layout measured once fits everywhere.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

double textHeightMm(const DrawItem& item, double widthMm)
{
    if (item.text.isEmpty())
        return 0;
    const QFontMetricsF fm(fontFor(item.font));
    const double w = std::max(1.0, (widthMm - 2 * kPadX) * kUnitsPerMm);
    const QRectF br = fm.boundingRect(QRectF(0, 0, w, 1e9), textFlags(item) & ~int(Qt::AlignVertical_Mask), item.text);
    return br.height() / kUnitsPerMm + 2 * kPadY;
}

void paintPage(QPainter& p, const PreparedPage& page, double pixelsPerMm)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(pixelsPerMm / kUnitsPerMm, pixelsPerMm / kUnitsPerMm);
    for (const DrawItem& it : page.items) {
        QPen pen(Qt::black);
        pen.setWidthF(std::max(0.05, it.frameWidth) * kUnitsPerMm);
        pen.setCapStyle(Qt::SquareCap);
        if (it.kind == DrawItem::Kind::Line) {
            p.setPen(pen);
            p.drawLine(QPointF(it.rect.topLeft() * kUnitsPerMm), QPointF(it.rect.bottomRight() * kUnitsPerMm));
            continue;
        }
        const QRectF r = scaled(it.rect);
        if (it.fill)
            p.fillRect(r, *it.fill);
        if (!it.text.isEmpty()) {
            p.save();
            p.setClipRect(r);
            p.setPen(Qt::black);
            p.setFont(fontFor(it.font));
            p.drawText(scaled(innerRect(it.rect)), textFlags(it), it.text);
            p.restore();
        }
        if (it.frame) {
            p.setPen(pen);
            if (it.frame & FrameLeft)
                p.drawLine(r.topLeft(), r.bottomLeft());
            if (it.frame & FrameTop)
                p.drawLine(r.topLeft(), r.topRight());
            if (it.frame & FrameRight)
                p.drawLine(r.topRight(), r.bottomRight());
            if (it.frame & FrameBottom)
                p.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
    p.restore();
}

QImage renderPageImage(const PreparedPages& pages, int index, double dpi)
{
    if (index < 0 || index >= pages.count())
        return {};
    const double pxPerMm = dpi / 25.4;
    QImage img(QSize(int(std::ceil(pages.pageSize.width() * pxPerMm)), int(std::ceil(pages.pageSize.height() * pxPerMm))),
               QImage::Format_RGB32);
    img.setDotsPerMeterX(int(std::lround(pxPerMm * 1000)));
    img.setDotsPerMeterY(int(std::lround(pxPerMm * 1000)));
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, pages.pages[size_t(index)], pxPerMm);
    return img;
}

} // namespace tv::report
