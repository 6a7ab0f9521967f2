#pragma once
// A grid's footer as it is painted: the ink under one column compared with the
// same text drawn on its own, so a text cut at the column's edge shows as less
// ink (the glyph cut at the clip edge still leaves ink right at that edge, which
// is why the start of the ink alone cannot tell).
//   const tvtest::FooterInk ink = tvtest::footerInk(*grid, column);
//   EXPECT_EQ(ink.painted, ink.whole);
#include "platform/widgets/GridView.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>

namespace tvtest {

struct FooterInk {
    int painted = 0;   // the width of the ink under the column, in pixels
    int whole = 0;     // the width of the same text's ink drawn without a clip
};

namespace detail {
// Columns of pixels darker than the ground between from and to: the first to the last.
inline int inkSpan(const QImage& shot, QRgb ground, int from, int to)
{
    int first = -1, last = -1;
    for (int x = std::max(0, from); x < std::min(to, shot.width()); ++x)
        for (int y = 1; y < shot.height() - 1; ++y)
            if (qGray(shot.pixel(x, y)) < qGray(ground) - 60) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}
} // namespace detail

inline FooterInk footerInk(tv::widgets::GridView& grid, int column)
{
    FooterInk out;
    auto* footer = grid.findChild<QWidget*>(QStringLiteral("GridFooter"));
    if (!footer || !footer->isVisible())
        return out;
    const QRgb ground = footer->palette().color(QPalette::Window).rgb();
    const QHeaderView* h = grid.horizontalHeader();
    const int from = h->sectionViewportPosition(column);
    out.painted = detail::inkSpan(footer->grab().toImage(), ground, from, from + h->sectionSize(column));

    const QString text = grid.footerText(column);
    const int advance = footer->fontMetrics().horizontalAdvance(text);
    QImage alone(advance + 40, footer->height(), QImage::Format_RGB32);
    alone.fill(ground);
    {
        QPainter p(&alone);
        p.setFont(footer->font());
        p.setPen(footer->palette().color(QPalette::WindowText));
        p.drawText(QRect(20, 1, advance, alone.height() - 2), Qt::AlignVCenter | Qt::AlignRight | Qt::TextDontClip, text);
    }
    out.whole = detail::inkSpan(alone, ground, 0, alone.width());
    return out;
}

} // namespace tvtest
