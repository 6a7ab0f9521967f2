/*
 * Measures, fits and paints the draw items of prepared pages. Layout works in millimetres while
 * fonts are sized in kUnitsPerMm units per millimetre, so textSizeMm and textFits measure with the
 * same font paintPage draws with. paintPage then scales the painter from that unit to device
 * pixels, giving one layout on screen, printer, PDF and image. shrinkToFit uses textFits to find a
 * smaller font for text that overflows its rectangle.
 */
#include "platform/report/Pages.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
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

// Whether a family has a bold face of its own; without one the bold is
// made up while drawing.
bool hasBoldFace(const QString& family)
{
    // The cache is shared by every caller, so a mutex guards it; each family is asked of
    // QFontDatabase once, and counts as bold when any of its styles is.
    static QMutex mutex;
    static QHash<QString, bool> known;
    QMutexLocker lock(&mutex);
    const auto it = known.constFind(family);
    if (it != known.constEnd())
        return *it;
    bool bold = false;
    for (const QString& style : QFontDatabase::styles(family))
        bold = bold || QFontDatabase::bold(family, style);
    known.insert(family, bold);
    return bold;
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
        // Tops within 0.5 mm count as one line read left to right, so tops of 10.0 and 10.3 mm go
        // by left edge; the stable sort keeps item order for equal places.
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
    // Points become millimetres by 25.4 / 72, so 9 pt is 3.175 mm, then units; a pixel size keeps
    // the font free of device resolution, and the floor of 1 keeps tiny sizes valid.
    font.setPixelSize(std::max(1, int(std::lround(f.size * 25.4 / 72.0 * kUnitsPerMm))));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    // The same metrics on screen, printer and PDF, so a layout measured once fits everywhere.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

QSizeF textSizeMm(const DrawItem& item, double widthMm)
{
    if (item.text.isEmpty())
        return {0, 0};
    const QFontMetricsF fm(fontFor(item.font));
    const double w = std::max(1.0, (widthMm - 2 * kPadX) * kUnitsPerMm);
    // The box is 1e9 units tall so height never limits the text; vertical alignment is dropped
    // because only the size is wanted.
    const QRectF br = fm.boundingRect(QRectF(0, 0, w, 1e9), textFlags(item) & ~int(Qt::AlignVertical_Mask), item.text);
    return {br.width() / kUnitsPerMm + 2 * kPadX, br.height() / kUnitsPerMm + 2 * kPadY};
}

double textHeightMm(const DrawItem& item, double widthMm)
{
    return textSizeMm(item, widthMm).height();
}

bool textFits(const DrawItem& item)
{
    if (item.kind != DrawItem::Kind::Text || item.text.isEmpty())
        return true;
    constexpr double kSlack = 0.05;   // mm: rounding of the metrics
    const QSizeF need = textSizeMm(item, item.rect.width());
    return need.width() <= item.rect.width() + kSlack && need.height() <= item.rect.height() + kSlack;
}

bool shrinkToFit(DrawItem& item, double minPoints)
{
    if (textFits(item))
        return true;
    const double original = item.font.size;
    // Text at lo must fit and at hi overflows; when minPoints is not below the original size, lo
    // starts at that overflowing size and false follows.
    double lo = std::min(minPoints, original), hi = original;
    item.font.size = lo;
    // When even the smallest size overflows, false is returned with the item left at that size.
    if (!textFits(item))
        return false;
    // The largest size that fits, to a twentieth of a point.
    while (hi - lo > 0.05) {
        // With 12 pt overflowing and a 6 pt floor: 9 fits and becomes lo, 10.5 overflows and
        // becomes hi, and the halving goes on.
        const double mid = (lo + hi) / 2;
        item.font.size = mid;
        (textFits(item) ? lo : hi) = mid;
    }
    item.font.size = lo;
    return true;
}

void paintPage(QPainter& p, const PreparedPage& page, double pixelsPerMm, BoldMode bold)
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
            // A line runs from its rectangle's top-left to bottom-right corner, so a zero height
            // or width gives a straight rule.
            p.drawLine(QPointF(it.rect.topLeft() * kUnitsPerMm), QPointF(it.rect.bottomRight() * kUnitsPerMm));
            continue;
        }
        const QRectF r = scaled(it.rect);
        if (it.fill)
            p.fillRect(r, *it.fill);
        if (!it.text.isEmpty()) {
            p.save();
            // Text is clipped to its cell and drawn after the fill; frames come last so neither
            // fill nor text covers them.
            p.setClipRect(r);
            p.setPen(Qt::black);
            const QFont font = fontFor(it.font);
            p.setFont(font);
            const QRectF inner = scaled(innerRect(it.rect));
            p.drawText(inner, textFlags(it), it.text);
            if (bold == BoldMode::Drawn && it.font.bold && !hasBoldFace(it.font.family)) {
                // Strokes a little wider, as a made-up bold face is drawn on paper.
                const double d = font.pixelSize() * 0.035;
                // Three extra passes shifted right, down and diagonally by 3.5 per cent of the
                // pixel size, so a 100-unit font thickens by 3.5 units.
                for (const QPointF off : {QPointF(d, 0), QPointF(0, d), QPointF(d, d)})
                    p.drawText(inner.translated(off), textFlags(it), it.text);
            }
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
    // The size is rounded up to whole pixels: 210 mm at 96 dpi is about 793.7, giving 794.
    QImage img(QSize(int(std::ceil(pages.pageSize.width() * pxPerMm)), int(std::ceil(pages.pageSize.height() * pxPerMm))),
               QImage::Format_RGB32);
    img.setDotsPerMeterX(int(std::lround(pxPerMm * 1000)));
    img.setDotsPerMeterY(int(std::lround(pxPerMm * 1000)));
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, pages.pages[size_t(index)], pxPerMm, BoldMode::Drawn);
    return img;
}

} // namespace tv::report
