#pragma once
// The report template: page, bands and the objects on them, as read from a
// .frf file (text format, see FORMAT.md).

#include <QColor>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tv::report {

enum class BandKind { ReportTitle, PageHeader, MasterData, Summary, PageFooter };
QString bandKindName(BandKind k);
std::optional<BandKind> bandKindFromName(const QString& name);

struct FontSpec {
    QString family;        // empty = the report's font
    double size = 0;       // points; 0 = the report's size
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct ObjectDef {
    enum class Kind { Memo, Line };
    Kind kind = Kind::Memo;
    QString name;
    BandKind band = BandKind::MasterData;
    QRectF rect;                   // mm, relative to the band's top-left (a line: from top-left to bottom-right)
    QString text;                  // memo text with [expressions]
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    int frame = 0;                 // FrameSide bits
    double frameWidth = 0.2;       // mm
    std::optional<QColor> fill;
    bool wordWrap = true;
    bool stretch = false;          // grows downwards to fit its text, pushing what lies below down
    bool shrink = true;            // a text too big for its box is printed smaller until it fits
    int line = 0;                  // line of the file, for messages
};

struct BandDef {
    BandKind kind = BandKind::MasterData;
    double height = 0;             // mm
    QString dataSet;               // MasterData: name of the bound dataset, empty = the report's one
    bool newPageAfter = false;     // MasterData: each row on its own page
    bool stretch = false;          // kept for older templates: a band always grows with its stretching memos
    bool printOnFirstPage = true;  // PageHeader / PageFooter
    int line = 0;
};

struct ReportTemplate {
    QString title;
    QSizeF pageSize{210, 297};     // mm, already turned for the orientation
    QMarginsF margins{10, 10, 10, 10};
    QString fontFamily = QStringLiteral("WenQuanYi Micro Hei");
    double fontSize = 10;
    QString noDataText;            // shown instead of an empty report; empty = the usual message
    std::vector<BandDef> bands;    // at most one of each kind
    std::vector<ObjectDef> objects;

    const BandDef* band(BandKind k) const;
    ObjectDef* object(const QString& name);            // case-insensitive
    const ObjectDef* object(const QString& name) const;
};

// Parses template text. On failure returns nothing and sets `error` to a
// message naming the line.
std::optional<ReportTemplate> parseTemplate(const QString& text, QString* error);

} // namespace tv::report
