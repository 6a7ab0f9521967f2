#include "tenancy/shared/BuildingLabels.h"

#include "platform/data/ClientDataSet.h"

#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QMouseEvent>

namespace {
constexpr int kLeft = 17;
constexpr int kGap = 17;
constexpr int kHeight = 16;
constexpr int kLines[] = {3, 20, 39};
} // namespace

TBuildingLabels::TBuildingLabels(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel_ld"));
    setFrameShape(QFrame::StyledPanel);
    setFixedHeight(kLines[2] + kHeight + 3);
    setMinimumWidth(200);
    setBuildings({});
}

QLabel* TBuildingLabels::makeLabel(const QString& name, const QString& text)
{
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPixelSize(12);
    f.setUnderline(true);
    l->setFont(f);
    // Blue as a link; a palette, not a style sheet (one sheet per label is slow on accounts with many buildings).
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    l->setPalette(pal);
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(this);
    l->show();
    return l;
}

void TBuildingLabels::Build(tv::data::ClientDataSet& buildings)
{
    QStringList numbers;
    const int col = buildings.FieldIndex(QStringLiteral("expand4"));
    if (col >= 0)
        for (int r = 0; r < buildings.RecordCount(); ++r)
            numbers << buildings.cellText(r, col);
    setBuildings(numbers);
}

void TBuildingLabels::setBuildings(const QStringList& numbers)
{
    qDeleteAll(labels_);
    labels_.clear();
    numbers_ = numbers;
    labels_ << makeLabel(QStringLiteral("Lab_all"), QStringLiteral("全部楼栋"));
    for (int i = 0; i < numbers.size(); ++i)
        labels_ << makeLabel(QStringLiteral("Lab_%1").arg(i), numbers.at(i));
    placeLabels(width());
}

QLabel* TBuildingLabels::label(const QString& name) const
{
    for (QLabel* l : labels_)
        if (l->objectName() == name)
            return l;
    return nullptr;
}

void TBuildingLabels::click(const QString& text)
{
    emit labelClicked(text);
}

void TBuildingLabels::placeLabels(int panelWidth)
{
    if (labels_.isEmpty())
        return;
    auto widthOf = [](QLabel* l) { return l->fontMetrics().horizontalAdvance(l->text()) + 2; };
    QLabel* all = labels_.first();
    all->setGeometry(kLeft, kLines[0], widthOf(all), kHeight);
    int pos = kLeft + widthOf(all);
    int line = 0;
    for (int i = 1; i < labels_.size(); ++i) {
        QLabel* l = labels_.at(i);
        const int w = widthOf(l);
        pos += kGap;
        int left = pos;
        pos += w;
        if (pos > panelWidth - 30) {
            // The next line; a fourth line is the third again.
            left = kLeft;
            pos = kLeft + w;
            line = line < 2 ? line + 1 : 2;
        }
        l->setGeometry(left, kLines[line], w, kHeight);
    }
}

void TBuildingLabels::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    placeLabels(width());
}

bool TBuildingLabels::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        if (auto* l = qobject_cast<QLabel*>(watched); l && labels_.contains(l)) {
            emit labelClicked(l->text());
            return true;
        }
    }
    return QFrame::eventFilter(watched, e);
}
