#pragma once
// Prepared pages: what a report looks like once its bands have been laid out
// over the data. One list of pages feeds the preview, the printer, PDF and
// images alike.

#include "platform/report/Template.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

class QPainter;

namespace tv::report {

struct DrawItem {
    enum class Kind { Text, Line };
    Kind kind = Kind::Text;
    QString objectName;
    QRectF rect;                 // mm from the paper's top-left; a line runs topLeft -> bottomRight
    QString text;
    FontSpec font;               // resolved: family and size always set
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    int frame = 0;
    double frameWidth = 0.2;     // mm
    std::optional<QColor> fill;
    bool wordWrap = true;
};

struct PreparedPage {
    std::vector<DrawItem> items;
};

struct PreparedPages {
    QString title;
    QSizeF pageSize{210, 297};   // mm
    std::vector<PreparedPage> pages;

    int count() const { return int(pages.size()); }
    // Every text on a page, top to bottom and left to right, one per line (tests, search).
    QString pageText(int index) const;
};

// Drawing scale: logical units per millimetre while painting (fonts need
// integer pixel sizes, so the unit is small).
constexpr double kUnitsPerMm = 100.0;

QFont fontFor(const FontSpec& f);
// Height in mm the text needs inside a memo of the given width.
double textHeightMm(const DrawItem& item, double widthMm);
// Width and height in mm the text takes inside a memo of the given width,
// wrapped as the memo wraps it (a word too long for the line makes it wider).
QSizeF textSizeMm(const DrawItem& item, double widthMm);
// Whether the whole text lies inside the memo's box (within its padding):
// no line cut at a frame, nothing running past the sides.
bool textFits(const DrawItem& item);
// Makes the font smaller, step by step down to `minPoints`, until the text fits
// its box. Returns whether it fits in the end.
bool shrinkToFit(DrawItem& item, double minPoints = 4.0);

// How bold text is drawn. Native leaves it to the device (PDF and printers
// embolden a font that has no bold face themselves); Drawn emboldens such a font
// by hand, for pictures and the preview, whose drawing would print it regular.
enum class BoldMode { Native, Drawn };

// Paints one page with `pixelsPerMm` device pixels per millimetre; the painter's
// origin is the paper's top-left corner.
void paintPage(QPainter& painter, const PreparedPage& page, double pixelsPerMm, BoldMode bold = BoldMode::Native);
// The page as an image on white paper at `dpi`.
QImage renderPageImage(const PreparedPages& pages, int index, double dpi);

} // namespace tv::report
