#pragma once
#include <QColor>
#include <QString>

namespace tv::widgets {

// A cell style: background and text colour (an invalid colour leaves the
// default). The shared styles the lists colour rows with are owned by the data
// module (DM->StyleCream ...); a grid only points at them.
struct CellStyle {
    QString name;
    QColor background;
    QColor textColor;
};

} // namespace tv::widgets
